#include "base/format.h"

#include <cstdint>

namespace {

void appendLimited(std::wstring& out, size_t maxChars, const wchar_t* text, size_t length) {
    if (out.size() >= maxChars) return;
    size_t room = maxChars - out.size();
    out.append(text, length < room ? length : room);
}

void appendNumber(std::wstring& out, size_t maxChars, uint64_t magnitude, bool negative, unsigned base,
                  bool upper, size_t minDigits) {
    wchar_t digits[32];
    size_t n = 0;
    const wchar_t* set = upper ? L"0123456789ABCDEF" : L"0123456789abcdef";
    do {
        digits[n++] = set[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0 && n < 30);
    while (n < minDigits && n < 30) digits[n++] = L'0';
    if (negative) digits[n++] = L'-';
    wchar_t ordered[32];
    for (size_t i = 0; i < n; ++i) ordered[i] = digits[n - 1 - i];
    appendLimited(out, maxChars, ordered, n);
}

}  // namespace

std::wstring vformatW(size_t maxChars, const wchar_t* format, va_list args) {
    std::wstring out;
    if (format == nullptr) return out;
    for (const wchar_t* p = format; *p != 0; ++p) {
        if (*p != L'%') {
            appendLimited(out, maxChars, p, 1);
            continue;
        }
        ++p;
        if (*p == 0) break;
        if (*p == L'%') {
            appendLimited(out, maxChars, L"%", 1);
            continue;
        }
        // Flags and width are accepted and ignored; precision limits strings.
        while (*p == L'-' || *p == L'+' || *p == L' ' || *p == L'#' || *p == L'0') ++p;
        while (*p >= L'0' && *p <= L'9') ++p;
        long precision = -1;
        if (*p == L'.') {
            ++p;
            if (*p == L'*') {
                precision = va_arg(args, int);
                ++p;
            } else {
                precision = 0;
                while (*p >= L'0' && *p <= L'9') precision = precision * 10 + (*p++ - L'0');
            }
        }
        bool wide64 = false;
        bool isLong = false;
        if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
            wide64 = true;
            p += 3;
        } else if (*p == L'l') {
            ++p;
            if (*p == L'l') {
                wide64 = true;
                ++p;
            } else {
                isLong = true;
            }
        } else if (*p == L'h' || *p == L'z') {
            if (*p == L'z') wide64 = sizeof(size_t) == 8;
            ++p;
        }
        switch (*p) {
            case L'd':
            case L'i': {
                int64_t v = wide64 ? va_arg(args, long long) : (isLong ? va_arg(args, long) : va_arg(args, int));
                uint64_t m = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
                appendNumber(out, maxChars, m, v < 0, 10, false, 1);
                break;
            }
            case L'u':
            case L'x':
            case L'X': {
                uint64_t v = wide64 ? va_arg(args, unsigned long long)
                                    : (isLong ? va_arg(args, unsigned long) : va_arg(args, unsigned int));
                appendNumber(out, maxChars, v, false, *p == L'u' ? 10 : 16, *p == L'X', 1);
                break;
            }
            case L'p': {
                const void* v = va_arg(args, const void*);
                appendNumber(out, maxChars, uint64_t(uintptr_t(v)), false, 16, true, sizeof(void*) * 2);
                break;
            }
            case L'c': {
                wchar_t c = wchar_t(va_arg(args, int));
                appendLimited(out, maxChars, &c, 1);
                break;
            }
            case L's': {
                const wchar_t* s = va_arg(args, const wchar_t*);
                if (s == nullptr) s = L"(null)";
                size_t n = 0;
                while (s[n] != 0 && (precision < 0 || n < size_t(precision))) ++n;
                appendLimited(out, maxChars, s, n);
                break;
            }
            case L'S': {
                const char* s = va_arg(args, const char*);
                if (s == nullptr) s = "(null)";
                for (size_t n = 0; s[n] != 0 && (precision < 0 || n < size_t(precision)); ++n) {
                    wchar_t c = wchar_t(static_cast<unsigned char>(s[n]));
                    appendLimited(out, maxChars, &c, 1);
                }
                break;
            }
            default:
                // Unknown conversion: keep it visible rather than consume an argument.
                appendLimited(out, maxChars, p - 1, 2);
                break;
        }
        if (*p == 0) break;
    }
    return out;
}

std::wstring formatW(size_t maxChars, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring out = vformatW(maxChars, format, args);
    va_end(args);
    return out;
}

std::wstring widenBytes(const char* text) {
    std::wstring out;
    if (text == nullptr) return out;
    for (const char* p = text; *p != 0; ++p) out.push_back(wchar_t(static_cast<unsigned char>(*p)));
    return out;
}

std::wstring widenBytes(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    for (char c : text) out.push_back(wchar_t(static_cast<unsigned char>(c)));
    return out;
}
