#include "base/codepage.h"

#include <windows.h>

unsigned fileApiCodePage() { return AreFileApisANSI() ? CP_ACP : CP_OEMCP; }

namespace {

std::wstring fromCodePage(const std::string& narrow, unsigned codePage) {
    std::wstring wide;
    if (narrow.empty()) return wide;
    int n = MultiByteToWideChar(codePage, 0, narrow.data(), int(narrow.size()), nullptr, 0);
    if (n <= 0) return wide;
    wide.assign(size_t(n), L'\0');
    MultiByteToWideChar(codePage, 0, narrow.data(), int(narrow.size()), &wide[0], n);
    return wide;
}

}  // namespace

std::string toCodePage(const std::wstring& wide, unsigned codePage, bool* replaced) {
    std::string narrow;
    if (replaced) *replaced = false;
    if (wide.empty()) return narrow;
    // UTF-8 takes neither a replacement character, the flag nor the best-fit switch.
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    const char* fallback = utf8 ? nullptr : "?";
    BOOL* flag = utf8 ? nullptr : &usedDefault;
    int n = WideCharToMultiByte(codePage, flags, wide.data(), int(wide.size()), nullptr, 0, fallback, flag);
    if (n <= 0) return narrow;
    narrow.assign(size_t(n), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), int(wide.size()), &narrow[0], n, fallback, flag);
    // The round trip also catches what a code page maps without reporting it
    // (a multi-byte code page's own fallbacks, composed forms).
    if (replaced) *replaced = usedDefault != FALSE || fromCodePage(narrow, codePage) != wide;
    return narrow;
}

bool toFileApiNarrow(const std::wstring& wide, std::string& narrow) {
    bool replaced = false;
    narrow = toCodePage(wide, fileApiCodePage(), &replaced);
    return (wide.empty() || !narrow.empty()) && !replaced;
}

std::wstring fromFileApiNarrow(const std::string& narrow) { return fromCodePage(narrow, fileApiCodePage()); }

bool readEnvironmentW(const wchar_t* name, std::wstring& value) {
    value.clear();
    SetLastError(ERROR_SUCCESS);
    DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) return GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    std::wstring buffer(needed, L'\0');
    DWORD n = GetEnvironmentVariableW(name, &buffer[0], needed);
    if (n < needed) value.assign(buffer.data(), n);
    return true;
}

bool readEnvironmentExactA(const char* name, std::string& value, bool* inexact) {
    if (inexact) *inexact = false;
    value.clear();
    std::wstring wideName(name, name + std::char_traits<char>::length(name));
    std::wstring wide;
    if (!readEnvironmentW(wideName.c_str(), wide)) return false;
    if (toFileApiNarrow(wide, value)) return true;
    value.clear();
    if (inexact) *inexact = true;
    return false;
}

std::string exactNarrowList(const std::wstring& list, int* dropped) {
    std::string out;
    bool first = true;
    if (dropped) *dropped = 0;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(L';', start);
        if (end == std::wstring::npos) end = list.size();
        std::string narrow;
        if (toFileApiNarrow(list.substr(start, end - start), narrow)) {
            if (!first) out += ';';
            out += narrow;
            first = false;
        } else if (dropped) {
            ++*dropped;
        }
        start = end + 1;
    }
    return out;
}
