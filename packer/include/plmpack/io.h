// plmpack's lowest layer: UTF-8/UTF-16 conversion and whole-file reading and writing.
// No function here throws; every failure is reported through a bool result and an error text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plmpack {

// ---- Text ----

// UTF-8 -> UTF-16; false on invalid UTF-8.
bool utf8ToUtf16(const std::string& in, std::u16string& out);
// UTF-16 -> UTF-8; false when an unpaired surrogate had to be replaced by U+FFFD.
bool utf16ToUtf8(const std::u16string& in, std::string& out);
// Convenience for tests: UTF-8 literal to UTF-16 (invalid input gives U+FFFD).
std::u16string u16(const std::string& utf8);

// ---- Digest ----

// The SHA-256 digest (32 bytes) of the data.
std::vector<uint8_t> sha256(const std::vector<uint8_t>& data);

// ---- Files ----

bool readFile(const std::string& path, std::vector<uint8_t>& out, std::string& error);
// Writes through a temporary file in the same folder and renames it over
// `path`, so a failure never leaves a half-written file behind.
bool writeFile(const std::string& path, const std::vector<uint8_t>& data, std::string& error);

}  // namespace plmpack
