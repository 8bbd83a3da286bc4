#include "jvm/download_address.h"

namespace {

bool startsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size()) return false;
        wchar_t c = text[i];
        if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool isDownloadAddress(const std::wstring& address) {
    size_t rest = 0;
    if (startsWithNoCase(address, L"https://")) {
        rest = 8;
    } else if (startsWithNoCase(address, L"http://")) {
        rest = 7;
    } else {
        return false;
    }
    if (rest >= address.size() || address[rest] == L'/') return false;
    // ASCII only: the block's UTF-8 bytes of any other character are 0x80 or
    // above, however they are widened, and a host outside ASCII is written
    // in punycode (the packer does that).
    for (wchar_t c : address) {
        if (c <= L' ' || c == L'"' || c >= 0x7F) return false;
    }
    return true;
}
