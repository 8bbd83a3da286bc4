#include "base/elevation.h"

#include <windows.h>

#include "base/log.h"
#include "base/scoped_handle.h"
#include "base/user_security.h"

namespace {

ElevationCheck elevationCheck = tokenElevated;
int keptAnswer = -1;  // -1: not asked yet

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
