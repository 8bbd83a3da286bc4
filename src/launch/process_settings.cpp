#include "launch/process_settings.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "base/config_store.h"
#include "base/log.h"
#include "config/config_text.h"
#include "files/expand_variables.h"
#include "format/config_keys.h"
#include "launch/process_settings_text.h"
#include "launch/vm_args.h"

namespace {

// %NAME% references of the environment, as the system expands them; an
// unknown name stays as it is.
std::wstring expandEnvironmentReferences(const std::wstring& text) {
    std::wstring expanded(kEnvironmentValueChars, L'\0');
    const DWORD n = ExpandEnvironmentStringsW(text.c_str(), &expanded[0], DWORD(expanded.size()));
    if (n == 0 || n > expanded.size()) return text;
    expanded.resize(n - 1);
    return expanded;
}

void setEnvironmentVariable(const std::wstring& name, std::wstring value) {
    expandVariablesW(value, false, kEnvironmentValueChars);
    value = expandEnvironmentReferences(value);
    if (!SetEnvironmentVariableW(name.c_str(), value.c_str())) {
        logError(L"environment %s: %d", name.c_str(), int(GetLastError()));
        return;
    }
    // The block is what System.getenv and child processes read; the launcher
    // reads no variable through the C runtime's copy afterwards.
    logLine(L"environment %s=%s", name.c_str(), value.c_str());
}

}  // namespace

void applyConfiguredEnvironment() {
    forEachEnvironmentSetting(getConfigTextW(ConfigKey::environment, kConfigBufferBytes), setEnvironmentVariable);
}

void applyAppUserModelId() {
    const std::wstring id = getConfigTextW(ConfigKey::app_user_model_id, kConfigBufferBytes);
    if (id.empty()) return;
    // Loaded only when configured: no other start pays for the library.
    using SetId = HRESULT(WINAPI*)(PCWSTR);
    HMODULE shell = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    auto set = shell ? reinterpret_cast<SetId>(reinterpret_cast<void*>(
                           GetProcAddress(shell, "SetCurrentProcessExplicitAppUserModelID")))
                     : nullptr;
    int32_t result = -1;
    if (set != nullptr) applyAppUserModelIdWith(id, set, result);
    logLine(L"AppUserModelID %s: 0x%x", id.c_str(), unsigned(result));
}
