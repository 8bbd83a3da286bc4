#include "base/errors.h"
#include "base/limits.h"

std::wstring substituteMessageArgument(const std::wstring& text, const wchar_t* argument) {
    std::wstring out = text;
    size_t at = argument ? out.find(L"{0}") : std::wstring::npos;
    if (at != std::wstring::npos) out.replace(at, 3, argument);
    if (out.size() > kPathChars - 1) out.resize(kPathChars - 1);
    return out;
}

std::wstring substituteMessageArguments(const std::wstring& text, const std::wstring* arguments, size_t count) {
    std::wstring out;
    unsigned used = 0;  // one bit per argument already placed
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t index = i + 2 < text.size() && text[i] == L'{' && text[i + 2] == L'}' ? size_t(text[i + 1] - L'0') : 10;
        if (index < count && index < 10 && (used & (1u << index)) == 0) {
            used |= 1u << index;
            out += arguments[index];
            i += 2;
        } else {
            out += text[i];
        }
    }
    if (out.size() > kPathChars - 1) out.resize(kPathChars - 1);
    return out;
}
