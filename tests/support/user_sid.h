// The security identifiers tests compare access lists and owners with, as
// text ("S-1-5-...").
#pragma once
#include <windows.h>

#include <sddl.h>

#include <string>
#include <vector>

#include "support/process_runner.h"

inline std::string sidText(PSID sid) {
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return std::string();
    std::string out = narrow(text);
    LocalFree(text);
    return out;
}

// The user this test process runs as, or empty when the token cannot be read.
inline std::string currentUserSidText() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::string();
    std::vector<unsigned char> buffer(512);
    DWORD size = 0;
    BOOL ok = GetTokenInformation(token, TokenUser, buffer.data(), DWORD(buffer.size()), &size);
    CloseHandle(token);
    return ok ? sidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid) : std::string();
}
