#include "base/elevation.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

#include "base/codepage.h"
#include "base/log.h"
#include "base/scoped_handle.h"
#include "base/user_security.h"

namespace {

ElevationCheck elevationCheck = tokenElevated;
int keptAnswer = -1;  // -1: not asked yet
std::wstring skippedSources;

void noteSkipped(const std::wstring& source) {
    if (skippedSources.find(source) != std::wstring::npos) return;
    if (!skippedSources.empty()) skippedSources += L", ";
    skippedSources += source;
}

constexpr wchar_t kMachineEnvironmentKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// A value of the machine's environment, unexpanded; false when it is not set.
bool machineValue(const std::wstring& name, std::wstring& value) {
    DWORD bytes = 0;
    const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kMachineEnvironmentKey, name.c_str(), flags, nullptr, nullptr, &bytes) !=
            ERROR_SUCCESS ||
        bytes < sizeof(wchar_t)) {
        return false;
    }
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1);
    bytes = DWORD(buffer.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kMachineEnvironmentKey, name.c_str(), flags, nullptr, buffer.data(),
                     &bytes) != ERROR_SUCCESS) {
        return false;
    }
    value.assign(buffer.data());
    return !value.empty();
}

}  // namespace

bool tokenElevated() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    ScopedHandle token(raw);
    TOKEN_ELEVATION elevation = {};
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD size = 0;
    if (GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
        elevation.TokenIsElevated != 0) {
        return true;
    }
    // The limited half of a split token is the unelevated one, whatever
    // label it carries (Windows gives it medium, the emulator keeps high).
    if (GetTokenInformation(token.get(), TokenElevationType, &type, sizeof type, &size) &&
        type == TokenElevationTypeLimited) {
        return false;
    }
    return processIntegrityLevel() > SECURITY_MANDATORY_MEDIUM_RID;
}

// The test hook: PLUMA_ASSUME_ELEVATED=yes makes the launcher behave as an
// elevated one. Harmless to leave in: it can only take sources away.
bool assumedElevated() {
    wchar_t value[4] = {};
    const DWORD n = GetEnvironmentVariableW(L"PLUMA_ASSUME_ELEVATED", value, 4);
    return n == 3 && lstrcmpiW(value, L"yes") == 0;
}

bool processElevated() {
    if (keptAnswer < 0) {
        keptAnswer = assumedElevated() || elevationCheck() ? 1 : 0;
    }
    return keptAnswer != 0;
}

void setElevationCheck(ElevationCheck check) {
    elevationCheck = check ? check : tokenElevated;
    keptAnswer = -1;
}

bool skipPerUserSource(const char* source) {
    if (!processElevated()) return false;
    logLine(L"elevated: skipping %S", source);
    return true;
}

bool skipPerUserRuntimeSource(const char* source) {
    if (!skipPerUserSource(source)) return false;
    noteSkipped(fromFileApiNarrow(source));
    return true;
}

std::wstring skippedRuntimeSources() { return skippedSources; }

bool readTrustedVariableA(const char* name, std::string& value, bool* inexact) {
    if (inexact) *inexact = false;
    if (!processElevated()) return readEnvironmentExactA(name, value, inexact);
    value.clear();
    const std::wstring wideName = fromFileApiNarrow(name);
    std::wstring own;
    const bool userValue = readEnvironmentW(wideName.c_str(), own) && !own.empty();
    std::wstring machine;
    const bool machineHas = machineValue(wideName, machine);
    // A user's own value that is not the machine's is left out, and said so.
    if (userValue && (!machineHas || own != machine)) skipPerUserRuntimeSource(("the user's " + std::string(name)).c_str());
    // A %reference% would be expanded from the process, which the user can set.
    if (!machineHas || machine.find(L'%') != std::wstring::npos) return false;
    logLine(L"elevated: machine %S", name);
    if (!toFileApiNarrow(machine, value)) {
        if (inexact) *inexact = true;
        value.clear();
        return false;
    }
    return true;
}

void removeUserJvmOptionVariables() {
    if (!processElevated()) return;
    for (const wchar_t* name : {L"JAVA_TOOL_OPTIONS", L"_JAVA_OPTIONS", L"JDK_JAVA_OPTIONS"}) {
        if (GetEnvironmentVariableW(name, nullptr, 0) == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) continue;
        SetEnvironmentVariableW(name, nullptr);
        // The C runtime keeps its own copy, which the JVM may read.
        _wputenv((std::wstring(name) + L"=").c_str());
        logLine(L"elevated: removed %s", name);
    }
}
