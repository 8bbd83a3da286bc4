// The configuration values and message texts of the launcher data block,
// filled once at start-up and read through these getters afterwards. An
// absent key reads as empty text or 0; no getter fails.
#pragma once
#include <cstddef>
#include <string>

#include "base/id_table.h"

extern IdTable<std::string> configValues;
extern IdTable<std::wstring> messageTexts;

constexpr size_t kConfigBufferBytes = 6000;

// The value cut to bufferSize - 1 bytes; a cut is logged.
std::string getConfigString(int id, size_t bufferSize = kConfigBufferBytes);
int getConfigInt(int id);
std::string dupConfigString(int id);
// The value widened byte by byte, cut to bufferChars - 1 characters.
std::wstring getConfigStringW(int id, size_t bufferChars = kConfigBufferBytes);
// The message text; an absent or empty text falls back to the configuration
// value of the same id.
std::wstring getMessage(int id);

// Decimal conversion of the C library: leading white space and sign, then
// digits up to the first other character; no digits give 0.
int parseDecimalInt(const std::string& text);
