#include "launcher/service_host.h"

#include "base/command_line.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/process_end.h"
#include "base/scoped_handle.h"
#include "config/config_text.h"
#include "files/paths.h"
#include "javacalls/jvm_globals.h"
#include "launch/java_vm_launcher.h"
#include "launch/service_stop.h"
#include "launcher/service_config.h"

ReportEventFunction reportEventFunction = &ReportEventW;

namespace {

constexpr DWORD kAttachPollMs = 100;
constexpr int kTimeoutExitCode = 1;

ServiceSettings settings;
ApplicationBody applicationBody = nullptr;
int finalExitCode = 0;

// Set by the service manager's controls and by the console's events; the
// watcher thread takes it from there.
HANDLE stopRequested = nullptr;

// The status: one place decides each report's values; the lock keeps the
// service thread, the watcher and the end in one order.
SRWLOCK statusLock = SRWLOCK_INIT;
SERVICE_STATUS_HANDLE statusHandle = nullptr;
ServiceStatusTracker tracker;
unsigned long currentState = ServiceValue::startPending;
bool endReported = false;

bool isPending(unsigned long state) {
    return state == ServiceValue::startPending || state == ServiceValue::stopPending;
}

// With the lock held. Nothing follows the end, and RUNNING follows only
// START_PENDING (a stop may have come first).
void reportLocked(unsigned long state, int exitCode) {
    if (endReported || (state == ServiceValue::running && currentState != ServiceValue::startPending)) return;
    if (state != currentState) logLine(L"service state %d", int(state));
    currentState = state;
    endReported = state == ServiceValue::stopped;
    const ServiceStatusValues v = tracker.next(state, exitCode);
    if (statusHandle == nullptr) return;
    SERVICE_STATUS status = {};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = v.state;
    status.dwControlsAccepted = v.controlsAccepted;
    status.dwWin32ExitCode = v.win32ExitCode;
    status.dwServiceSpecificExitCode = v.serviceSpecificExitCode;
    status.dwCheckPoint = v.checkPoint;
    status.dwWaitHint = v.waitHint;
    if (!SetServiceStatus(statusHandle, &status)) logError(L"SetServiceStatus: error %d", int(GetLastError()));
}

void reportStatus(unsigned long state, int exitCode) {
    AcquireSRWLockExclusive(&statusLock);
    reportLocked(state, exitCode);
    ReleaseSRWLockExclusive(&statusLock);
}

// A pending state again, with the next checkpoint, so that the manager sees
// the work go on.
void reportPendingAgain() {
    AcquireSRWLockExclusive(&statusLock);
    if (isPending(currentState)) reportLocked(currentState, 0);
    ReleaseSRWLockExclusive(&statusLock);
}

DWORD WINAPI controlHandler(DWORD control, DWORD, void*, void*) {
    switch (control) {
        case SERVICE_CONTROL_STOP:
        case SERVICE_CONTROL_SHUTDOWN:
        case SERVICE_CONTROL_PRESHUTDOWN:
            SetEvent(stopRequested);
            return NO_ERROR;
        case SERVICE_CONTROL_INTERROGATE:
            return NO_ERROR;
        default:
            return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

// Ctrl+C and closing the console take the service's stop path, and so does
// the shut-down event that the JVM's own handler would turn into an exit
// without the stop method. Ctrl+Break stays the JVM's (a thread dump); a
// service outlives the log-off of a user.
BOOL WINAPI consoleHandler(DWORD event) {
    if (event == CTRL_BREAK_EVENT) return FALSE;
    if (event == CTRL_LOGOFF_EVENT && statusHandle != nullptr) return TRUE;
    SetEvent(stopRequested);
    if (event == CTRL_C_EVENT) return TRUE;
    // The system ends the process when this returns: the stop path ends it.
    Sleep(INFINITE);
    return TRUE;
}

DWORD WINAPI callStop(void*) {
    JNIEnv* env = nullptr;
    while ((env = attachDaemonThread()) == nullptr) Sleep(kAttachPollMs);
    callStopMethod(env, settings.stopMethod);
    return 0;
}

// The start-up is reported as pending until main runs; a stop request
// starts the stop method and gives the JVM the stop timeout to end.
DWORD WINAPI watchService(void*) {
    while (WaitForSingleObject(stopRequested, kPendingReportMs) == WAIT_TIMEOUT) reportPendingAgain();
    logLine(L"service stop requested");
    reportStatus(ServiceValue::stopPending, 0);
    ScopedHandle caller(CreateThread(nullptr, 0, callStop, nullptr, 0, nullptr));
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(settings.stopTimeoutSeconds) * 1000u;
    for (ULONGLONG now = GetTickCount64(); now < deadline; now = GetTickCount64()) {
        const ULONGLONG left = deadline - now;
        Sleep(DWORD(left < kPendingReportMs ? left : kPendingReportMs));
        reportPendingAgain();
    }
    logError(L"service did not stop within %d seconds", settings.stopTimeoutSeconds);
    exitLauncher(kTimeoutExitCode);
}

void mainEntered() {
    reportStatus(ServiceValue::running, 0);
    // After the JVM's own handler, so that this one is asked first.
    SetConsoleCtrlHandler(consoleHandler, TRUE);
}

void runApplication() {
    addEndHook(EndStage::Report, reportServiceEnd);
    setMainEnteredHook(mainEntered);
    ScopedHandle watcher(CreateThread(nullptr, 0, watchService, nullptr, 0, nullptr));
    applicationBody();
    finalExitCode = runEndHooks(EndReason::MainReturned, 0);
}

void WINAPI serviceMain(DWORD argc, LPWSTR* argv) {
    statusHandle = RegisterServiceCtrlHandlerExW(settings.name.c_str(), controlHandler, nullptr);
    if (statusHandle == nullptr) {
        logError(L"RegisterServiceCtrlHandlerExW: error %d", int(GetLastError()));
        return;
    }
    // No desktop: errors go to the event log, never to a dialog.
    setErrorReporter(reportServiceError);
    reportStatus(ServiceValue::startPending, 0);
    // The start's own arguments (sc start NAME a b) follow the configured ones.
    for (DWORD i = 1; i < argc; ++i) launcherArguments.push_back(argv[i]);
    runApplication();
}

}  // namespace

void reportServiceEnd(EndReason, int& exitCode) { reportStatus(ServiceValue::stopped, exitCode); }

void reportServiceError(const std::wstring& text) {
    logError(L"%s", text.c_str());
    ScopedEventSource source(RegisterEventSourceW(nullptr, settings.name.c_str()));
    if (!source.valid()) return;
    LPCWSTR strings[] = {text.c_str()};
    if (!reportEventFunction(source.get(), EVENTLOG_ERROR_TYPE, 0, kServiceErrorEvent, nullptr, 1, 0, strings, nullptr)) {
        logError(L"ReportEventW: error %d", int(GetLastError()));
    }
}

int runService(ApplicationBody body, ServiceDispatcher dispatcher) {
    settings = readServiceSettings(getLauncherPathW(), getConfigTextW);
    applicationBody = body;
    stopRequested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SERVICE_TABLE_ENTRYW table[] = {{const_cast<wchar_t*>(settings.name.c_str()), serviceMain}, {nullptr, nullptr}};
    logLine(L"service %s: connecting to the service manager", settings.name.c_str());
    if (dispatcher(table)) return finalExitCode;
    const DWORD error = GetLastError();
    if (error != ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) {
        logError(L"StartServiceCtrlDispatcherW: error %d", int(error));
        return 1;
    }
    logLine(L"not started by the service manager: running in the foreground");
    runApplication();
    return finalExitCode;
}
