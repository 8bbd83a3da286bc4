// Whether this process runs with more rights than the user's other
// processes: an elevated token (an administrator in Admin Approval Mode) or
// an integrity level above medium. Such a process shares the user's HKCU,
// profile and environment with them, which they can write, so what comes
// from there must not choose the code it runs.
#pragma once
#include <string>

// The answer of the check in use, taken once and kept; also true when the
// environment says PLUMA_ASSUME_ELEVATED=yes (the test hook, which can only
// take sources away).
bool processElevated();
// The platform's answer: TokenElevation, or the mandatory label above medium.
bool tokenElevated();
// Replaces the check (tests); null restores the platform's. Clears the kept answer.
using ElevationCheck = bool (*)();
void setElevationCheck(ElevationCheck check);
// True, with the log line "elevated: skipping <source>", when the process is
// elevated: the per-user runtime sources call it before they look.
bool skipPerUserSource(const char* source);
// skipPerUserSource for a source of the Java runtime: the source is also
// kept for the message that says why no runtime was found.
bool skipPerUserRuntimeSource(const char* source);
// The runtime sources skipped so far, joined by ", "; empty when none was.
std::wstring skippedRuntimeSources();

// A variable that may choose the code the launcher runs (a Java home, a
// class path): the process's, or when elevated the machine's
// (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment); a
// machine value holding a %reference% is not taken (the process would
// expand it). A user's own value not taken that way counts as a skipped
// runtime source. False when unset, or without an exact narrow form
// (inexact then set).
bool readTrustedVariableA(const char* name, std::string& value, bool* inexact = nullptr);

// An elevated launcher removes the variables the JVM reads options from
// (JAVA_TOOL_OPTIONS, _JAVA_OPTIONS, JDK_JAVA_OPTIONS), which the user's
// other processes can set, before it creates the JVM; each is logged.
void removeUserJvmOptionVariables();
