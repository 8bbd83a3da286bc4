// plmpack: writes the launcher data block (and the included files after it)
// into a launcher stub, and reads both back. No function here throws; every
// failure is reported through a bool result and an error text.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace plmpack {

using MessageList = std::vector<std::pair<int, std::u16string>>;

// Messages that apply when the user's language matches `code`
// ("de", "de_AT", "no_NO_NY"; an empty code applies always).
struct LanguageSet {
    std::string code;
    MessageList messages;
};

// A file carried after the data block. `name` is where the launcher puts it,
// with at most one directory level ("lib\\a.jar").
struct IncludedFile {
    std::string name;
    std::vector<uint8_t> content;
};

struct LauncherConfig {
    std::vector<std::pair<int, std::string>> entries;  // key id -> narrow value, in write order
    MessageList messages;                               // message id -> UTF-16 text
    std::vector<LanguageSet> languageSets;              // in write order; a later set wins
    std::vector<IncludedFile> includedFiles;            // in write order

    // Replaces the first entry with this key, or appends one.
    void set(int key, std::string value);
    // The first entry with this key, or nullptr.
    const std::string* get(int key) const;
    // Removes every entry with this key.
    void erase(int key);
    void setMessage(int id, std::u16string text);
    const std::u16string* message(int id) const;
    // Adds every message of the built-in English table that is not set yet;
    // messages stay sorted by id.
    void addDefaultMessages();
    // Appends a file and keeps the count (2002) and name list (2003) keys in step.
    void addIncludedFile(std::string name, std::vector<uint8_t> content);
};

bool operator==(const LanguageSet& a, const LanguageSet& b);
bool operator==(const IncludedFile& a, const IncludedFile& b);
bool operator==(const LauncherConfig& a, const LauncherConfig& b);
inline bool operator!=(const LauncherConfig& a, const LauncherConfig& b) { return !(a == b); }

// ---- Block and executable ----

// The data block alone: magic, two reserved ints (both 0), the length and the
// three sections, exactly in the model's order.
std::vector<uint8_t> encodeBlock(const LauncherConfig& config);
// The region after the block: per file an int64 length and the content xor the scramble key.
std::vector<uint8_t> encodeIncludedFiles(const std::vector<IncludedFile>& files);

// File offset where the block belongs: raw data offset + raw data size of the
// last entry of the section table. Fails (never reads out of bounds) when the
// headers do not fit the image.
bool findBlockOffset(const std::vector<uint8_t>& image, uint32_t& offset, std::string& error);

// `out` = the stub cut (or zero-padded) to the block offset, followed by `tail`.
bool appendAfterImage(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& tail,
                      std::vector<uint8_t>& out, std::string& error);

// `out` = stub + encodeBlock(config) + encodeIncludedFiles(config.includedFiles).
bool buildExecutable(const std::vector<uint8_t>& stub, const LauncherConfig& config,
                     std::vector<uint8_t>& out, std::string& error);

// Reads a block that starts at data[0] (at most `size` bytes available).
// `blockSize` receives the block's total size. Never allocates more than the input holds.
bool decodeBlock(const uint8_t* data, size_t size, LauncherConfig& out, size_t& blockSize,
                 std::string& error);

// Reads the block and, when key 2002 says so, the included files that follow it.
bool decodeExecutable(const std::vector<uint8_t>& exe, LauncherConfig& out, std::string& error);

// ---- TOML ----

// Parses the configuration file text. Relative include sources are resolved
// against `baseDir`. The result is canonical: entries and messages sorted by id.
bool configFromToml(const std::string& tomlText, const std::string& baseDir,
                    LauncherConfig& out, std::string& error);

// The TOML form of a configuration; configFromToml of it gives the same
// configuration back (included files are named with `source` = their name
// with '/' separators, so they come back when extracted next to the TOML file).
std::string configToToml(const LauncherConfig& config);

// ---- Text ----

// UTF-8 -> UTF-16; false on invalid UTF-8.
bool utf8ToUtf16(const std::string& in, std::u16string& out);
// UTF-16 -> UTF-8; false when an unpaired surrogate had to be replaced by U+FFFD.
bool utf16ToUtf8(const std::u16string& in, std::string& out);
// Convenience for tests: UTF-8 literal to UTF-16 (invalid input gives U+FFFD).
std::u16string u16(const std::string& utf8);

// ---- Files ----

bool readFile(const std::string& path, std::vector<uint8_t>& out, std::string& error);
// Writes through a temporary file in the same folder and renames it over
// `path`, so a failure never leaves a half-written file behind.
bool writeFile(const std::string& path, const std::vector<uint8_t>& data, std::string& error);

// The whole `plmpack build`: reads TOML and stub, writes the executable.
// On failure nothing is written.
bool buildFromFiles(const std::string& tomlPath, const std::string& stubPath,
                    const std::string& outPath, std::string& error);
// Writes every included file below `dir` (using the name's directory level).
bool extractIncludedFiles(const LauncherConfig& config, const std::string& dir, std::string& error);

}  // namespace plmpack
