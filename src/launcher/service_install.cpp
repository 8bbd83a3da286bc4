#include "launcher/service_install.h"

#include <windows.h>

#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/config_store.h"
#include "base/errors.h"
#include "base/format.h"
#include "base/log.h"
#include "base/scoped_handle.h"
#include "config/config_text.h"
#include "files/paths.h"
#include "format/config_keys.h"
#include "format/message_ids.h"
#include "launcher/service_config.h"
#include "launcher/service_files.h"

namespace {

constexpr DWORD kStopPollMs = 250;
// What the manager waits beyond the stop timeout before a shut-down goes on.
constexpr DWORD kPreshutdownMarginMs = 5000;
constexpr size_t kPasswordChars = 256;
constexpr size_t kMessageChars = 2000;
// A refusal of the launcher's own, not the system's: the service stays as it was.
constexpr int kRefusedExitCode = 1;
const wchar_t kEventSourceRoot[] = L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";

void writeOut(HANDLE out, const std::wstring& text) {
    DWORD written = 0, mode = 0;
    if (GetConsoleMode(out, &mode)) {
        WriteConsoleW(out, text.data(), DWORD(text.size()), &written, nullptr);
        return;
    }
    const std::string narrow = toCodePage(text, CP_ACP);
    WriteFile(out, narrow.data(), DWORD(narrow.size()), &written, nullptr);
}

void printDone(int messageId, const std::wstring& name) {
    const std::wstring text = substituteMessageArgument(getMessage(messageId), name.c_str());
    logLine(L"%s", text.c_str());
    writeOut(GetStdHandle(STD_OUTPUT_HANDLE), text + L"\n");
}

// The message that says why, and the system's error as the exit code.
int failed(const wchar_t* call, DWORD error, const std::wstring& name) {
    logError(L"%s: error %d", call, int(error));
    if (error == ERROR_ACCESS_DENIED) {
        showMessage(MessageId::service_needs_admin, name.c_str());
        return int(error);
    }
    wchar_t* systemText = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&systemText), 0, nullptr);
    std::wstring reason = systemText ? systemText : L"";
    if (systemText) LocalFree(systemText);
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L' ')) {
        reason.pop_back();
    }
    reason = formatW(kMessageChars, L"%s: %s (%s, error %d)", name.c_str(), reason.c_str(), call, int(error));
    showMessage(MessageId::service_failed, reason.c_str());
    return int(error);
}

// The password of a user account, typed without echo on a console (read as
// a line from redirected input). It lives only in this buffer and the
// manager's call: never logged, never stored.
std::wstring askPassword(const std::wstring& account) {
    writeOut(GetStdHandle(STD_ERROR_HANDLE), substituteMessageArgument(getMessage(MessageId::service_password),
                                                                       account.c_str()));
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring password;
    DWORD mode = 0;
    if (GetConsoleMode(in, &mode)) {
        SetConsoleMode(in, (mode & ~DWORD(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
        std::vector<wchar_t> buffer(kPasswordChars);
        DWORD read = 0;
        if (ReadConsoleW(in, buffer.data(), DWORD(buffer.size() - 1), &read, nullptr)) {
            password.assign(buffer.data(), read);
        }
        SecureZeroMemory(buffer.data(), buffer.size() * sizeof(wchar_t));
        SetConsoleMode(in, mode);
        writeOut(GetStdHandle(STD_ERROR_HANDLE), L"\n");
    } else {
        std::string line;
        char c = 0;
        DWORD got = 0;
        while (line.size() < kPasswordChars && ReadFile(in, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
            line += c;
        }
        password = fromFileApiNarrow(line);
        SecureZeroMemory(&line[0], line.size());
    }
    while (!password.empty() && (password.back() == L'\n' || password.back() == L'\r')) password.pop_back();
    return password;
}

DWORD startType(ServiceStart start) {
    switch (start) {
        case ServiceStart::Manual:
            return SERVICE_DEMAND_START;
        case ServiceStart::Disabled:
            return SERVICE_DISABLED;
        default:
            return SERVICE_AUTO_START;
    }
}

// A setting that the manager may not know (Wine's knows neither the
// delayed start nor the failure-actions flag): logged, not fatal.
bool setNewerConfig(SC_HANDLE service, DWORD level, void* info) {
    if (ChangeServiceConfig2W(service, level, info)) return true;
    if (GetLastError() != ERROR_INVALID_LEVEL) return false;
    logError(L"service configuration level %d not supported", int(level));
    return true;
}

// The failures the manager counts (a crash, and with the flag a stop with
// an exit code other than 0) restart the service count times.
bool setRecovery(SC_HANDLE service, const ServiceSettings& s) {
    const int count = s.restartCount < kMaxServiceRestarts ? s.restartCount : kMaxServiceRestarts;
    std::vector<SC_ACTION> actions(static_cast<size_t>(count));
    for (SC_ACTION& action : actions) {
        action.Type = SC_ACTION_RESTART;
        action.Delay = DWORD(s.restartDelaySeconds) * 1000u;
    }
    SERVICE_FAILURE_ACTIONSW failure = {};
    failure.dwResetPeriod = DWORD(s.restartResetSeconds);
    failure.cActions = DWORD(count);
    failure.lpsaActions = actions.data();
    SERVICE_FAILURE_ACTIONS_FLAG flag = {TRUE};
    return ChangeServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS, &failure) &&
           setNewerConfig(service, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &flag);
}

// The message file of an event source, expanded; false when there is no such source.
bool eventMessageFile(const std::wstring& name, std::wstring& file) {
    wchar_t value[kMessageChars] = {0};
    DWORD bytes = sizeof value;
    const LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, (kEventSourceRoot + name).c_str(), L"EventMessageFile",
                                        RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, value, &bytes);
    if (status == ERROR_FILE_NOT_FOUND) {
        // The key may be there without the value: another program's source all the same.
        ScopedKey key;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kEventSourceRoot + name).c_str(), 0, KEY_READ, key.receive()) !=
            ERROR_SUCCESS) {
            return false;
        }
        file.clear();
        return true;
    }
    file.clear();
    if (status != ERROR_SUCCESS) return true;
    wchar_t expanded[kMessageChars] = {0};
    const DWORD n = ExpandEnvironmentStringsW(value, expanded, kMessageChars);
    file = n > 0 && n <= kMessageChars ? expanded : value;
    return true;
}

// An event source of that name that another program registered.
bool eventSourceOfAnother(const std::wstring& name, const std::wstring& executable, std::wstring& file) {
    return eventMessageFile(name, file) && !(!file.empty() && sameFile(file, executable));
}

// The service's name as an event source, with this executable's message
// table, so that the event log shows its errors as written. Another
// program's source of the same name stays as it is.
void registerEventSource(const std::wstring& name, const std::wstring& executable) {
    std::wstring other;
    if (eventSourceOfAnother(name, executable, other)) {
        logError(L"event source %s belongs to '%s', kept", name.c_str(), other.c_str());
        return;
    }
    ScopedKey key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, (kEventSourceRoot + name).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, key.receive(), nullptr) != ERROR_SUCCESS) {
        logError(L"event source %s not registered", name.c_str());
        return;
    }
    const DWORD types = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
    RegSetValueExW(key.get(), L"EventMessageFile", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(executable.c_str()),
                   DWORD((executable.size() + 1) * sizeof(wchar_t)));
    RegSetValueExW(key.get(), L"TypesSupported", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&types), sizeof types);
}

// What users who are not administrators can change, one line each: a
// warning, or with the key a refusal. True when the install may go on.
bool checkServiceFiles(const ServiceSettings& s) {
    const std::wstring list = filesUsersCanChange();
    if (list.empty()) return true;
    const std::wstring arguments[] = {s.name, list};
    if (getConfigInt(ConfigKey::service_require_protected_folder) != 0) {
        showError(substituteMessageArguments(getMessage(MessageId::service_files_refused), arguments, 2));
        return false;
    }
    writeOut(GetStdHandle(STD_ERROR_HANDLE),
             substituteMessageArguments(getMessage(MessageId::service_files_changeable), arguments, 2) + L"\n");
    return true;
}

int installService(const ServiceSettings& s, const TokenList& arguments) {
    if (!checkServiceFiles(s)) return kRefusedExitCode;
    ScopedService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE));
    if (manager.get() == nullptr) return failed(L"OpenSCManagerW", GetLastError(), s.name);
    const std::wstring executable = getLauncherPathW();
    const std::wstring commandLine =
        serviceCommandLine(executable, std::vector<std::wstring>(arguments.begin() + 2, arguments.end()));
    const std::wstring dependencies = doubleNullList(s.dependencies);
    const std::wstring logon = accountLogonName(s.account);
    std::wstring password;
    if (accountKind(s.account) == AccountKind::User) password = askPassword(logon);
    logLine(L"installing service %s as %s", s.name.c_str(), commandLine.c_str());
    ScopedService service(CreateServiceW(
        manager.get(), s.name.c_str(), s.displayName.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
        startType(s.start), SERVICE_ERROR_NORMAL, commandLine.c_str(), nullptr, nullptr,
        dependencies.empty() ? nullptr : dependencies.c_str(), logon.empty() ? nullptr : logon.c_str(),
        password.empty() ? nullptr : password.c_str()));
    const DWORD error = GetLastError();
    if (!password.empty()) SecureZeroMemory(&password[0], password.size() * sizeof(wchar_t));
    if (service.get() == nullptr) return failed(L"CreateServiceW", error, s.name);

    bool configured = true;
    if (!s.description.empty()) {
        SERVICE_DESCRIPTIONW description = {const_cast<wchar_t*>(s.description.c_str())};
        configured = ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_DESCRIPTION, &description) && configured;
    }
    if (s.start == ServiceStart::Delayed) {
        SERVICE_DELAYED_AUTO_START_INFO delayed = {TRUE};
        configured = setNewerConfig(service.get(), SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &delayed) && configured;
    }
    SERVICE_PRESHUTDOWN_INFO preshutdown = {DWORD(s.stopTimeoutSeconds) * 1000u + kPreshutdownMarginMs};
    if (!ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_PRESHUTDOWN_INFO, &preshutdown)) {
        logError(L"preshutdown timeout not set: error %d", int(GetLastError()));
    }
    if (s.restartCount > 0) configured = setRecovery(service.get(), s) && configured;
    if (!configured) {
        const DWORD configError = GetLastError();
        DeleteService(service.get());
        return failed(L"ChangeServiceConfig2W", configError, s.name);
    }
    registerEventSource(s.name, executable);
    printDone(MessageId::service_installed, s.name);
    return 0;
}

// Asks a running service to stop and waits for it, within its stop timeout
// and a margin.
void stopService(SC_HANDLE service, const ServiceSettings& s) {
    SERVICE_STATUS status = {};
    if (!QueryServiceStatus(service, &status) || status.dwCurrentState == SERVICE_STOPPED) return;
    logLine(L"stopping service %s", s.name.c_str());
    ControlService(service, SERVICE_CONTROL_STOP, &status);
    const ULONGLONG deadline =
        GetTickCount64() + ULONGLONG(s.stopTimeoutSeconds) * 1000u + kPreshutdownMarginMs;
    while (QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED &&
           GetTickCount64() < deadline) {
        Sleep(kStopPollMs);
    }
}

// The command line the manager starts the service with; empty when it cannot be read.
std::wstring registeredCommandLine(SC_HANDLE service) {
    DWORD needed = 0;
    QueryServiceConfigW(service, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed > 0 ? needed : 1);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (needed == 0 || !QueryServiceConfigW(service, config, DWORD(buffer.size()), &needed) ||
        config->lpBinaryPathName == nullptr) {
        return std::wstring();
    }
    return config->lpBinaryPathName;
}

int uninstallService(const ServiceSettings& s) {
    ScopedService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (manager.get() == nullptr) return failed(L"OpenSCManagerW", GetLastError(), s.name);
    ScopedService service(OpenServiceW(manager.get(), s.name.c_str(),
                                       SERVICE_STOP | SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG | DELETE));
    if (service.get() == nullptr) return failed(L"OpenServiceW", GetLastError(), s.name);
    // Only this program's own service: another one of the same name stays.
    const std::wstring& executable = getLauncherPathW();
    const std::wstring program = serviceProgramPath(registeredCommandLine(service.get()));
    if (!sameFile(program, executable)) {
        logError(L"service %s runs '%s', not this program", s.name.c_str(), program.c_str());
        const std::wstring names[] = {s.name, program, executable};
        showError(substituteMessageArguments(getMessage(MessageId::service_not_this_program), names, 3));
        return kRefusedExitCode;
    }
    stopService(service.get(), s);
    if (!DeleteService(service.get())) return failed(L"DeleteService", GetLastError(), s.name);
    std::wstring other;
    if (!eventSourceOfAnother(s.name, executable, other)) {
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, (kEventSourceRoot + s.name).c_str());
    } else {
        logError(L"event source %s belongs to '%s', kept", s.name.c_str(), other.c_str());
    }
    printDone(MessageId::service_removed, s.name);
    return 0;
}

}  // namespace

bool runServiceCommand(const TokenList& arguments, int& exitCode) {
    if (arguments.size() < 2) return false;
    const bool install = arguments[1] == kInstallServiceOption;
    if (!install && arguments[1] != kUninstallServiceOption) return false;
    const ServiceSettings s = readServiceSettings(getLauncherPathW(), getConfigTextW);
    exitCode = install ? installService(s, arguments) : uninstallService(s);
    return true;
}
