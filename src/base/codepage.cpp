#include "base/codepage.h"

#include <windows.h>

unsigned fileApiCodePage() { return AreFileApisANSI() ? CP_ACP : CP_OEMCP; }

std::string toCodePage(const std::wstring& wide, unsigned codePage, bool* replaced) {
    std::string narrow;
    if (replaced) *replaced = false;
    if (wide.empty()) return narrow;
    // UTF-8 takes neither a replacement character nor the flag.
    const bool utf8 = codePage == CP_UTF8;
    BOOL usedDefault = FALSE;
    const char* fallback = utf8 ? nullptr : "?";
    BOOL* flag = utf8 ? nullptr : &usedDefault;
    int n = WideCharToMultiByte(codePage, 0, wide.data(), int(wide.size()), nullptr, 0, fallback, flag);
    if (n <= 0) return narrow;
    narrow.assign(size_t(n), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), int(wide.size()), &narrow[0], n, fallback, flag);
    if (replaced) *replaced = usedDefault != FALSE;
    return narrow;
}

bool toFileApiNarrow(const std::wstring& wide, std::string& narrow) {
    bool replaced = false;
    narrow = toCodePage(wide, fileApiCodePage(), &replaced);
    return (wide.empty() || !narrow.empty()) && !replaced;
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
