#include "config/locale.h"

#include <windows.h>

#include "base/log.h"
#include "config/locale_code.h"

namespace {
using UiLanguageQuery = LANGID(WINAPI*)();
}

std::string determineLocale(const TokenList& arguments) {
    // Only the language identifier, the low 16 bits, counts.
    uint16_t language = uint16_t(GetUserDefaultLCID() & 0xFFFF);
    const bool formatAsDefault = formatAsDefaultRequested(arguments);
    logLine(L"sun.locale.formatasdefault is %S", formatAsDefault ? "true" : "false");
    if (!formatAsDefault) {
        if (HMODULE kernel = LoadLibraryA("Kernel32.DLL")) {
            auto query = reinterpret_cast<UiLanguageQuery>(
                reinterpret_cast<void*>(GetProcAddress(kernel, "GetUserDefaultUILanguage")));
            if (query) language = query();
        }
    }
    const std::string code = localeCodeForLanguage(language);
    logLine(L"language/country is %S", code.c_str());
    return code;
}
