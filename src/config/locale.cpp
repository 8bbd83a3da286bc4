#include "config/locale.h"

namespace {
std::string localeLanguage;
std::string localeCountry;
bool languageSet = false;
bool countrySet = false;
}  // namespace

std::string determineLocale(const TokenList&) { return "en"; }

void setLocaleParts(const std::string& code) {
    localeLanguage = code.substr(0, 2);
    languageSet = true;
    if (code.size() == 5) {
        localeCountry = code.substr(3, 2);
        countrySet = true;
    }
}

bool getLocaleLanguage(std::string& language) {
    if (!languageSet) return false;
    language = localeLanguage;
    return true;
}

bool getLocaleCountry(std::string& country) {
    if (!countrySet) return false;
    country = localeCountry;
    return true;
}
