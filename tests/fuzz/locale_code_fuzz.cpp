// Locale code lookup for every language identifier, the locale parts taken
// from any code, and the format-locale switch over arbitrary tokens.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "config/locale.h"
#include "config/locale_code.h"
#include "fuzz_input.h"

namespace {

bool inTable(const std::string& code) {
    for (size_t i = 0; i < lcidTableSize; ++i) {
        if (code == lcidTable[i].code) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint16_t id = uint16_t(input.byte() | (input.byte() << 8));
    const std::string code = localeCodeForLanguage(id);
    FUZZ_CHECK(code == "en" || inTable(code));
    FUZZ_CHECK(code.size() >= 2);

    // Any code, also one that no table row holds.
    const std::string anyCode = input.text();
    for (const std::string& c : {code, anyCode}) {
        setLocaleParts(c);
        std::string language, country;
        FUZZ_CHECK(getLocaleLanguage(language));
        FUZZ_CHECK(language == c.substr(0, 2));
        if (getLocaleCountry(country)) FUZZ_CHECK(c.size() == 5 && country == c.substr(3, 2));
    }

    TokenList tokens;
    while (!input.empty()) tokens.push_back(widenForFuzz(input.text()));
    const bool requested = formatAsDefaultRequested(tokens);
    if (requested) {
        const std::wstring* last = nullptr;
        const std::wstring prefix = L"-Dsun.locale.formatasdefault=";
        for (const auto& t : tokens) {
            if (t.compare(0, prefix.size(), prefix) == 0) last = &t;
        }
        FUZZ_CHECK(last != nullptr && *last == prefix + L"true");
    }
    return 0;
}
