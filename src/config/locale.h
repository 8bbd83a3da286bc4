// The locale code that selects the language sets of the launcher data block
// and the language and country handed to the JVM.
#pragma once
#include <string>

#include "base/command_line.h"

// Asks the system for the user-interface language (or, when the command line
// asks for it, the format locale) and looks it up in the built-in table.
std::string determineLocale(const TokenList& arguments);
