#include "launch/jvm_text.h"

#include <windows.h>

#include <vector>

#include "base/codepage.h"
#include "base/limits.h"
#include "base/log.h"
#include "base/text.h"
#include "files/paths.h"
#include "launch/exact_properties.h"

namespace {

// The JVM decodes option strings and file names in the ANSI code page.
bool toJvmNarrow(const std::wstring& wide, std::string& narrow) {
    bool replaced = false;
    narrow = toCodePage(wide, CP_ACP, &replaced);
    return (wide.empty() || !narrow.empty()) && !replaced;
}

std::string pathForJvm(const std::wstring& path) {
    std::string narrow;
    if (toJvmNarrow(path, narrow)) return narrow;
    const std::wstring full = resolvePathW(path, false);
    std::vector<wchar_t> buffer(kPathChars);
    DWORD n = GetShortPathNameW(full.c_str(), buffer.data(), DWORD(buffer.size()));
    std::string shortForm;
    if (n > 0 && n < buffer.size() && toJvmNarrow(std::wstring(buffer.data(), n), shortForm)) {
        logLine(L"path %s in short form %S", path.c_str(), shortForm.c_str());
        return shortForm;
    }
    logError(L"path %s: the code page cannot hold it and it has no short form", path.c_str());
    return narrow;
}

}  // namespace

bool jvmLineText(VmOptionLineKind kind, const std::wstring& rest, VmOptionSet& options, std::string& narrow) {
    if (kind != VmOptionLineKind::Option) {
        narrow = pathListForJvm(rest);
        return true;
    }
    if (toJvmNarrow(rest, narrow)) {
        if (startsWith(rest, L"-D") && dropExactProperty(options.exactProperties, toCodePage(rest, CP_UTF8))) {
            logLine(L"option %s replaces the runtime's property of that name", rest.c_str());
        }
        return true;
    }
    if (appendExactProperty(options.exactProperties, toCodePage(rest, CP_UTF8))) {
        logLine(L"option %s: the code page cannot hold it, the runtime sets the property", rest.c_str());
        return false;
    }
    logError(L"option %s: the code page cannot hold it", rest.c_str());
    return true;
}

std::string pathListForJvm(const std::wstring& list) {
    std::string joined;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(L';', start);
        if (end == std::wstring::npos) end = list.size();
        if (start > 0) joined += ';';
        if (end > start) joined += pathForJvm(list.substr(start, end - start));
        start = end + 1;
    }
    return joined;
}
