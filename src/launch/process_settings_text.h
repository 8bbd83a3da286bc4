// The text rules of what the launcher sets in its own process for the
// application: the configured environment variables and the taskbar identity.
// No system calls: the call that sets the identity is passed in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Hands each "NAME=value" line of the text to handle(name, value), in order
// (the name ends at the first "="); lines without a name are skipped. A
// template rather than a list of pairs, whose code the stub would carry.
template <typename Handle>
void forEachEnvironmentSetting(const std::wstring& text, const Handle& handle) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        const size_t equals = text.find(L'=', start);
        if (equals > start && equals < end) {
            handle(text.substr(start, equals - start), text.substr(equals + 1, end - equals - 1));
        }
        start = end + 1;
    }
}

// Calls set with the identity when one is configured and returns whether the
// call succeeded; set returns a 32-bit HRESULT (negative: failed).
template <typename Set>
bool applyAppUserModelIdWith(const std::wstring& id, const Set& set, int32_t& result) {
    result = 0;
    if (id.empty()) return false;
    result = int32_t(set(id.c_str()));
    return result >= 0;
}
