#include "base/errors.h"
#include "base/limits.h"

std::wstring substituteMessageArgument(const std::wstring& text, const wchar_t* argument) {
    std::wstring out = text;
    size_t at = argument ? out.find(L"{0}") : std::wstring::npos;
    if (at != std::wstring::npos) out.replace(at, 3, argument);
    if (out.size() > kPathChars - 1) out.resize(kPathChars - 1);
    return out;
}
