#include "base/elevation.h"

#include <windows.h>

#include <vector>

#include "base/log.h"
#include "base/scoped_handle.h"

namespace {

ElevationCheck elevationCheck = tokenElevated;
int keptAnswer = -1;  // -1: not asked yet

}  // namespace

bool tokenElevated() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    ScopedHandle token(raw);
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    if (GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
        elevation.TokenIsElevated != 0) {
        return true;
    }
    DWORD needed = 0;
    GetTokenInformation(token.get(), TokenIntegrityLevel, nullptr, 0, &needed);
    if (needed == 0) return false;
    std::vector<BYTE> buffer(needed);
    if (!GetTokenInformation(token.get(), TokenIntegrityLevel, buffer.data(), needed, &needed)) return false;
    PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
    if (!IsValidSid(sid) || *GetSidSubAuthorityCount(sid) == 0) return false;
    const DWORD level = *GetSidSubAuthority(sid, DWORD(*GetSidSubAuthorityCount(sid) - 1));
    // The limited half of a split token is the unelevated one, whatever
    // label it carries (Windows gives it medium, the emulator keeps high).
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    if (GetTokenInformation(token.get(), TokenElevationType, &type, sizeof type, &size) &&
        type == TokenElevationTypeLimited) {
        return false;
    }
    return level > SECURITY_MANDATORY_MEDIUM_RID;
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
        if (keptAnswer) logLine(L"elevated: per-user runtime sources are skipped");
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
