// A service executable at run time: under the service manager (the
// dispatcher, the control handler, every status report) or, started from a
// prompt, in the console. Either way one stop path: the stop method on a
// thread attached to the JVM, the stop timeout, the shutdown hooks.
#pragma once
#include <windows.h>

#include <string>

#include "base/process_end.h"

// The start-up steps after the data block (the search, the JVM, main);
// returns once main returned and the JVM was destroyed.
using ApplicationBody = void (*)();
using ServiceDispatcher = BOOL(WINAPI*)(const SERVICE_TABLE_ENTRYW* table);

// The service manager's dispatcher (service_dispatcher.cpp); the probe that
// tests the foreground path links one that cannot connect, as outside the
// manager on Windows (Wine's connects anyway).
extern const ServiceDispatcher serviceDispatcher;

// Connects to the service manager through the dispatcher and runs the body
// as the service's work; when the dispatcher cannot connect (started from a
// prompt) runs it in the foreground, where Ctrl+C and closing the console
// stop it. Returns the exit code the process ends with.
int runService(ApplicationBody body, ServiceDispatcher dispatcher);

// At the end of the run, whatever its reason: reports SERVICE_STOPPED with
// the exit code, 0 as no error, n as the service-specific error n. Only the
// first end is reported.
void reportServiceEnd(EndReason reason, int& exitCode);

// An error of the service: to the diagnostic log and to the event log, with
// the service's name as the source. The event-log call is a seam for the
// unit test (Wine keeps no event log).
using ReportEventFunction = BOOL(WINAPI*)(HANDLE source, WORD type, WORD category, DWORD eventId, PSID user,
                                          WORD stringCount, DWORD dataSize, LPCWSTR* strings, LPVOID data);
extern ReportEventFunction reportEventFunction;
void reportServiceError(const std::wstring& text);
// The event id of every error (the executable's message table has it as "%1").
constexpr DWORD kServiceErrorEvent = 1;
