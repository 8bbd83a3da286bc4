// Variable expansion with the launcher's own values: the launcher directory,
// launcherTempDir, jvmHome, the temporary root and the process environment.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "files/variable_expansion.h"

// ansiSafe picks the launcher directory and temporary root forms that survive
// a later conversion to the file-API code page (for texts that become narrow).
void expandVariablesW(std::wstring& text, bool ansiSafe, size_t capacity = kExpandTextChars);
void expandVariablesA(std::string& text, size_t capacity = kExpandTextChars);
// Splits a line of items into tokens, then expands each token on its own:
// whatever a value holds (blanks, quotes) stays inside its item.
void tokenizeAndExpandW(const std::wstring& line, bool ansiSafe, size_t capacity, std::vector<std::wstring>& tokens);
