#include "text.h"

#include <cstdio>

namespace testjvm {
namespace {

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += char16_t(c);
    } else {
        c -= 0x10000;
        out += char16_t(0xD800 + (c >> 10));
        out += char16_t(0xDC00 + (c & 0x3FF));
    }
}

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Calls visit(code point, lone) for each code point; lone marks an unpaired surrogate.
template <typename Visit>
void walkUtf16(const std::u16string& text, Visit visit) {
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (isHigh(c) && i + 1 < text.size() && isLow(text[i + 1])) {
            visit(char32_t(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00)), false);
            ++i;
        } else {
            visit(char32_t(c), isHigh(c) || isLow(c));
        }
    }
}

}  // namespace

std::u16string fromUtf8(const std::string& text) {
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char b = p[i];
        size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) ok = isContinuation(p[i + k]);
        if (!ok) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (size_t k = 1; k < len; ++k) c = (c << 6) | (p[i + k] & 0x3F);
        appendUtf16(out, c);
        i += len;
    }
    return out;
}

std::string toUtf8(const std::u16string& text) {
    std::string out;
    walkUtf16(text, [&](char32_t c, bool lone) { appendUtf8(out, lone ? 0xFFFD : c); });
    return out;
}

std::u16string fromModifiedUtf8(const char* bytes) {
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    while (*p) {
        unsigned char b = p[0];
        if ((b >> 5) == 6 && isContinuation(p[1])) {
            out += char16_t(((b & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if ((b >> 4) == 14 && isContinuation(p[1]) && isContinuation(p[2])) {
            out += char16_t(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            out += char16_t(b);
            p += 1;
        }
    }
    return out;
}

std::string quote(const std::u16string& text) {
    std::string out = "\"";
    walkUtf16(text, [&](char32_t c, bool lone) {
        char escape[8];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (lone || c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(c));
            out += escape;
        } else {
            appendUtf8(out, c);
        }
    });
    return out + "\"";
}

std::string quote(const std::string& utf8) { return quote(fromUtf8(utf8)); }

}  // namespace testjvm
