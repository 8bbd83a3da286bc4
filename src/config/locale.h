// The locale code that selects the language sets of the launcher data block
// and the language and country handed to the JVM.
#pragma once
#include <string>

#include "launcher/command_line.h"

std::string determineLocale(const TokenList& arguments);
void setLocaleParts(const std::string& code);
bool getLocaleLanguage(std::string& language);
bool getLocaleCountry(std::string& country);
