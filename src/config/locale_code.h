// The built-in table from Windows language identifiers to locale codes and
// the rules that choose a code from it; no system calls here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/command_line.h"

// The longest code, "no_NO_NY", and its terminator.
constexpr size_t kLcidCodeChars = 9;

struct LcidRow {
    uint16_t id;       // below 0x400: a primary language alone
    // "de", "de_AT", "no_NO_NY", held in the row: no pointer and no
    // relocation per row in the shipped stub.
    char code[kLcidCodeChars];
};

extern const LcidRow lcidTable[];
extern const size_t lcidTableSize;

// The code of the row with this identifier, else of the row of its primary
// language (the low 10 bits), else "en".
std::string localeCodeForLanguage(uint16_t languageId);

// The command-line token that asks for the format locale; the JVM options and
// main's arguments leave it out.
constexpr wchar_t kFormatAsDefaultOption[] = L"-Dsun.locale.formatasdefault=";

// The last token that sets sun.locale.formatasdefault decides; only the exact
// value "true" asks for the format locale.
bool formatAsDefaultRequested(const TokenList& arguments);

// The language, and for a five-character code the country; kept for the JVM options.
void setLocaleParts(const std::string& code);
bool getLocaleLanguage(std::string& language);
bool getLocaleCountry(std::string& country);
