#include "base/codepage.h"

#include <windows.h>

unsigned fileApiCodePage() { return AreFileApisANSI() ? CP_ACP : CP_OEMCP; }

bool toFileApiNarrow(const std::wstring& wide, std::string& narrow) {
    narrow.clear();
    if (wide.empty()) return true;
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(fileApiCodePage(), 0, wide.data(), int(wide.size()), nullptr, 0, "?",
                                &usedDefault);
    if (n <= 0) return false;
    narrow.assign(size_t(n), '\0');
    WideCharToMultiByte(fileApiCodePage(), 0, wide.data(), int(wide.size()), &narrow[0], n, "?", &usedDefault);
    return !usedDefault;
}

std::wstring fromFileApiNarrow(const std::string& narrow) {
    std::wstring wide;
    if (narrow.empty()) return wide;
    int n = MultiByteToWideChar(fileApiCodePage(), 0, narrow.data(), int(narrow.size()), nullptr, 0);
    if (n <= 0) return wide;
    wide.assign(size_t(n), L'\0');
    MultiByteToWideChar(fileApiCodePage(), 0, narrow.data(), int(narrow.size()), &wide[0], n);
    return wide;
}
