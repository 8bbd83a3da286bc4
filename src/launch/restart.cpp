#include "launch/restart.h"

#include <windows.h>

#include <jni.h>

#include <cwchar>
#include <string>
#include <vector>

#include "base/config_store.h"
#include "base/log.h"
#include "base/process_end.h"
#include "base/scoped_handle.h"
#include "files/paths.h"
#include "format/config_keys.h"
#include "instance/single_instance.h"
#include "launch/restart_policy.h"

namespace {

RestartPolicy policy;
// The environment block the launcher started with, without the count: each
// entry with its terminator (the block's final one is added per start).
std::wstring startEnvironment;

constexpr int kCountNameChars = int(sizeof kRestartCountVariable / sizeof(wchar_t)) - 1;

// Up to seven digits (a longer value counts as 0); anything else ends the number.
int restartCountOfThisStart() {
    wchar_t value[8] = {0};
    int count = 0;
    if (GetEnvironmentVariableW(kRestartCountVariable, value, 8) >= 8) return 0;
    for (const wchar_t* c = value; *c >= L'0' && *c <= L'9'; ++c) count = count * 10 + (*c - L'0');
    return count;
}

// The launcher sets the name in exactly this form.
bool isCountEntry(const wchar_t* entry) {
    return wcsncmp(entry, kRestartCountVariable, kCountNameChars) == 0 && entry[kCountNameChars] == L'=';
}

void keepStartEnvironment() {
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) return;
    for (const wchar_t* entry = block; *entry != 0; entry += wcslen(entry) + 1) {
        if (!isCountEntry(entry)) startEnvironment.append(entry, wcslen(entry) + 1);
    }
    FreeEnvironmentStringsW(block);
}

HANDLE inheritedStandardHandle(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    return handle;
}

// Starts this executable again with the command line of this start and waits
// for it; false when it could not be started.
bool startAgain(int count, DWORD& exitCode) {
    std::wstring environment = startEnvironment + kRestartCountVariable + L"=";
    for (char digit : std::to_string(count)) environment.push_back(wchar_t(digit));
    environment.append(2, L'\0');
    std::wstring commandLine = GetCommandLineW();
    commandLine.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritedStandardHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = inheritedStandardHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = inheritedStandardHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(getLauncherPathW().c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT, &environment[0], nullptr, &startup, &started)) {
        logError(L"restart failed %d", int(GetLastError()));
        return false;
    }
    ScopedHandle process(started.hProcess);
    ScopedHandle thread(started.hThread);
    WaitForSingleObject(process.get(), INFINITE);
    return GetExitCodeProcess(process.get(), &exitCode) != 0;
}

void restartOnEnd(EndReason reason, int& exitCode) {
    // An end the launcher decided itself (an error, a hand-over) is not the
    // program's to restart.
    if (reason == EndReason::LauncherExit) return;
    RestartWindow window;
    for (int count = 1; restartWanted(policy, uint32_t(exitCode)); ++count) {
        if (!window.allow(GetTickCount64(), policy.maxRestarts)) {
            logLine(L"restart limit %d", policy.maxRestarts);
            return;
        }
        if (count == 1) releaseSingleInstance();
        logLine(L"restart %d after exit code %d", count, exitCode);
        DWORD code = 0;
        if (!startAgain(count, code)) return;
        exitCode = int(code);
    }
}

// The JVM calls this on its fatal error, before it ends the process itself.
void JNICALL abortHook() {
    logLine(L"JVM fatal error");
    ExitProcess(UINT(runEndHooks(EndReason::JvmFatalError, int(kJvmFatalErrorExitCode))));
}

}  // namespace

void prepareRestart() {
    policy.exitCodes = getConfigString(ConfigKey::restart_exit_codes);
    policy.onCrash = getConfigInt(ConfigKey::restart_on_crash) != 0;
    if (!policy.configured()) return;
    // Absent, the key means the default, not 0.
    if (configValues.find(ConfigKey::max_restarts)) policy.maxRestarts = getConfigInt(ConfigKey::max_restarts);
    const int count = restartCountOfThisStart();
    if (count > 0) {
        // The launcher that started this one decides about the next restart.
        logLine(L"restart count %d", count);
        return;
    }
    keepStartEnvironment();
    SetEnvironmentVariableW(kRestartCountVariable, L"0");
    addEndHook(EndStage::Restart, restartOnEnd);
}

void* jvmAbortHook() { return policy.onCrash ? reinterpret_cast<void*>(&abortHook) : nullptr; }
