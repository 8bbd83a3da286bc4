#include "launcher/service_config.h"

#include "base/config_store.h"
#include "format/config_keys.h"

namespace {

bool equalsIgnoringCase(const std::wstring& a, const wchar_t* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        wchar_t x = a[i] >= L'A' && a[i] <= L'Z' ? wchar_t(a[i] + 32) : a[i];
        wchar_t y = b[i] >= L'A' && b[i] <= L'Z' ? wchar_t(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    return i == a.size() && !b[i];
}

std::wstring executableBaseName(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/:");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (name.size() > 4 && equalsIgnoringCase(name.substr(name.size() - 4), L".exe")) name.resize(name.size() - 4);
    return name;
}

}  // namespace

ServiceSettings readServiceSettings(const std::wstring& executablePath, ConfigTextReader reader) {
    auto text = [reader](int id) { return reader(id, kConfigBufferBytes); };
    ServiceSettings s;
    s.name = text(ConfigKey::service_name);
    if (s.name.empty()) s.name = executableBaseName(executablePath);
    s.displayName = text(ConfigKey::service_display_name);
    if (s.displayName.empty()) s.displayName = text(ConfigKey::app_name);
    if (s.displayName.empty()) s.displayName = s.name;
    s.description = text(ConfigKey::service_description);
    const int start = getConfigInt(ConfigKey::service_start);
    if (start >= int(ServiceStart::Auto) && start <= int(ServiceStart::Disabled)) s.start = ServiceStart(start);
    s.account = text(ConfigKey::service_account);
    s.stopMethod = getConfigString(ConfigKey::service_stop_method);
    const int timeout = getConfigInt(ConfigKey::service_stop_timeout);
    if (timeout > 0) s.stopTimeoutSeconds = timeout;
    std::wstring name;
    for (wchar_t c : text(ConfigKey::service_dependencies) + wchar_t(kDependencySeparator)) {
        if (c != wchar_t(kDependencySeparator)) {
            name += c;
        } else if (!name.empty()) {
            s.dependencies.push_back(name);
            name.clear();
        }
    }
    s.restartCount = getConfigInt(ConfigKey::service_restart_count);
    if (s.restartCount < 0) s.restartCount = 0;
    s.restartDelaySeconds = getConfigInt(ConfigKey::service_restart_delay);
    s.restartResetSeconds = getConfigInt(ConfigKey::service_restart_reset);
    return s;
}

AccountKind accountKind(const std::wstring& account) {
    if (account.empty() || equalsIgnoringCase(account, L"LocalSystem") ||
        equalsIgnoringCase(account, L".\\LocalSystem")) {
        return AccountKind::LocalSystem;
    }
    if (equalsIgnoringCase(account, L"NT AUTHORITY\\LocalService") ||
        equalsIgnoringCase(account, L"NT AUTHORITY\\NetworkService")) {
        return AccountKind::BuiltIn;
    }
    return AccountKind::User;
}

std::wstring accountLogonName(const std::wstring& account) {
    switch (accountKind(account)) {
        case AccountKind::LocalSystem:
            return std::wstring();
        case AccountKind::BuiltIn:
            return account;
        case AccountKind::User:
            break;
    }
    if (account.find_first_of(L"\\@") != std::wstring::npos) return account;
    return L".\\" + account;
}

std::wstring quoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \"'") == std::wstring::npos) return argument;
    // The tokenizer joins one quoted piece and knows no escapes: a text
    // with double quotes goes in single ones.
    const wchar_t quote = argument.find(L'"') == std::wstring::npos ? L'"' : L'\'';
    return quote + argument + quote;
}

std::wstring serviceCommandLine(const std::wstring& executablePath, const std::vector<std::wstring>& arguments) {
    std::wstring line = L"\"" + executablePath + L"\"";
    for (const std::wstring& argument : arguments) line += L" " + quoteArgument(argument);
    return line;
}

std::wstring serviceProgramPath(const std::wstring& commandLine) {
    if (!commandLine.empty() && commandLine[0] == L'"') {
        const size_t end = commandLine.find(L'"', 1);
        return commandLine.substr(1, end == std::wstring::npos ? std::wstring::npos : end - 1);
    }
    for (size_t at = 0; at + 4 <= commandLine.size(); ++at) {
        if (equalsIgnoringCase(commandLine.substr(at, 4), L".exe") &&
            (at + 4 == commandLine.size() || commandLine[at + 4] == L' ')) {
            return commandLine.substr(0, at + 4);
        }
    }
    return commandLine.substr(0, commandLine.find(L' '));
}

std::wstring doubleNullList(const std::vector<std::wstring>& names) {
    std::wstring list;
    for (const std::wstring& name : names) {
        list += name;
        list += L'\0';
    }
    if (!list.empty()) list += L'\0';
    return list;
}

ServiceStatusValues ServiceStatusTracker::next(unsigned long state, int exitCode) {
    ServiceStatusValues v;
    v.state = state;
    const bool pending = state == ServiceValue::startPending || state == ServiceValue::stopPending;
    checkPoint_ = pending ? (state == lastState_ ? checkPoint_ + 1 : 1) : 0;
    lastState_ = state;
    v.checkPoint = checkPoint_;
    v.waitHint = pending ? kPendingWaitHintMs : 0;
    if (state == ServiceValue::running) {
        v.controlsAccepted = ServiceValue::acceptStop | ServiceValue::acceptShutdown | ServiceValue::acceptPreshutdown;
    }
    if (state == ServiceValue::stopped && exitCode != 0) {
        v.win32ExitCode = ServiceValue::serviceSpecificError;
        v.serviceSpecificExitCode = (unsigned long)(exitCode);
    }
    return v;
}
