#include "launch/restart.h"

#include <windows.h>

#include <jni.h>

#include <cstdlib>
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

// The count of this start: 0 for the first launcher of a run.
int restartCount = 0;

constexpr int kCountNameChars = int(sizeof kRestartCountVariable / sizeof(wchar_t)) - 1;
constexpr DWORD kBindingChars = 64;

uint64_t startTimeOf(HANDLE process) {
    FILETIME created = {}, exited = {}, kernel = {}, user = {};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (uint64_t(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// The process that started this one, as the system recorded it.
DWORD parentProcessId() {
    struct BasicInformation {
        LONG_PTR exitStatus;
        void* pebBaseAddress;
        ULONG_PTR affinityMask;
        LONG_PTR basePriority;
        ULONG_PTR uniqueProcessId;
        ULONG_PTR inheritedFromUniqueProcessId;
    } info = {};
    using Query = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto query = ntdll ? reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationProcess")))
                       : nullptr;
    ULONG length = 0;
    const int processBasicInformation = 0;
    if (query == nullptr || query(GetCurrentProcess(), processBasicInformation, &info, sizeof info, &length) != 0) {
        return 0;
    }
    return DWORD(info.inheritedFromUniqueProcessId);
}

// The count a restarting launcher bound to itself: only the process that
// started this one, still running since the time it names, counts; a
// value inherited from anywhere else is no restart.
int restartCountOfThisStart() {
    wchar_t value[kBindingChars] = {0};
    const DWORD n = GetEnvironmentVariableW(kRestartCountVariable, value, kBindingChars);
    if (n == 0) return 0;
    RestartBinding binding;
    if (n >= kBindingChars || !parseRestartBinding(value, binding) || binding.parentId != parentProcessId()) {
        logLine(L"restart count '%s' not from the launcher that started this one, ignored", n < kBindingChars ? value : L"");
        return 0;
    }
    ScopedHandle parent(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, binding.parentId));
    if (!parent.valid() || startTimeOf(parent.get()) != binding.parentStartTime) {
        logLine(L"restart count '%s' not from the launcher that started this one, ignored", value);
        return 0;
    }
    return binding.count;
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

// The three standard handles at most, each once.
struct StandardHandles {
    HANDLE list[3] = {};
    size_t count = 0;
};

HANDLE inheritedStandardHandle(DWORD which, StandardHandles& inherited) {
    HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        bool listed = false;
        for (size_t i = 0; i < inherited.count; ++i) listed = listed || inherited.list[i] == handle;
        if (!listed) inherited.list[inherited.count++] = handle;
    }
    return handle;
}

// The new start inherits the standard handles alone, not the handles the
// application made inheritable; false when the list cannot be made.
class InheritedHandles {
public:
    bool set(STARTUPINFOEXW& startup, StandardHandles& handles) {
        SIZE_T size = sizeof buffer_;
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_);
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return false;
        initialised_ = true;
        if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.list,
                                       handles.count * sizeof(HANDLE), nullptr, nullptr)) {
            return false;
        }
        startup.lpAttributeList = list;
        return true;
    }
    ~InheritedHandles() {
        if (initialised_) DeleteProcThreadAttributeList(reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_));
    }

private:
    // One attribute's list: its size on x64 with room to spare.
    alignas(8) BYTE buffer_[128] = {};
    bool initialised_ = false;
};

// Starts this executable again with the command line of this start and waits
// for it; false when it could not be started.
bool startAgain(int count, DWORD& exitCode) {
    RestartBinding binding;
    binding.count = count;
    binding.parentId = GetCurrentProcessId();
    binding.parentStartTime = startTimeOf(GetCurrentProcess());
    std::wstring environment = startEnvironment + kRestartCountVariable + L"=" + restartBindingText(binding);
    environment.append(2, L'\0');
    std::wstring commandLine = GetCommandLineW();
    commandLine.push_back(0);
    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup.StartupInfo;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    StandardHandles handles;
    startup.StartupInfo.hStdInput = inheritedStandardHandle(STD_INPUT_HANDLE, handles);
    startup.StartupInfo.hStdOutput = inheritedStandardHandle(STD_OUTPUT_HANDLE, handles);
    startup.StartupInfo.hStdError = inheritedStandardHandle(STD_ERROR_HANDLE, handles);
    InheritedHandles inherited;
    DWORD flags = CREATE_UNICODE_ENVIRONMENT;
    if (handles.count > 0 && inherited.set(startup, handles)) {
        startup.StartupInfo.cb = sizeof startup;
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    } else if (handles.count > 0) {
        logError(L"restart: no handle list %d, every inheritable handle is inherited", int(GetLastError()));
    }
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(getLauncherPathW().c_str(), &commandLine[0], nullptr, nullptr, handles.count == 0 ? FALSE : TRUE,
                        flags, &environment[0], nullptr, &startup.StartupInfo, &started)) {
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
    if (!policy.configured()) {
        // Not this application's count: it must not reach its children either.
        hideRestartCount();
        return;
    }
    // Absent, the key means the default, not 0.
    if (configValues.find(ConfigKey::max_restarts)) policy.maxRestarts = getConfigInt(ConfigKey::max_restarts);
    restartCount = restartCountOfThisStart();
    // Until the JVM is created the plain count stands in the environment,
    // for the options that name it.
    std::wstring count;
    for (char digit : std::to_string(restartCount)) count += wchar_t(digit);
    SetEnvironmentVariableW(kRestartCountVariable, count.c_str());
    if (restartCount > 0) {
        // The launcher that started this one decides about the next restart.
        logLine(L"restart count %d", restartCount);
        return;
    }
    keepStartEnvironment();
    addEndHook(EndStage::Restart, restartOnEnd);
}

std::string restartCountProperty() {
    if (!policy.configured()) return std::string();
    return "-D" + std::string(kRestartCountProperty) + "=" + std::to_string(restartCount);
}

void hideRestartCount() {
    if (GetEnvironmentVariableW(kRestartCountVariable, nullptr, 0) == 0) return;
    SetEnvironmentVariableW(kRestartCountVariable, nullptr);
    // The C runtime keeps its own copy of the environment.
    _wputenv((std::wstring(kRestartCountVariable) + L"=").c_str());
}

void* jvmAbortHook() { return policy.onCrash ? reinterpret_cast<void*>(&abortHook) : nullptr; }
