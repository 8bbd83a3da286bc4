// The launcher configuration and the data block: encoding, decoding, writing into a stub.
// No function here throws; every failure is reported through a bool result and an error text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plmpack/image.h"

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
    ResourceSettings resources;  // written by buildExecutable; not part of the block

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
// The content hash of the included files (key 3301, which names the launcher's
// extraction cache folder): the SHA-256 of their name list (key 2003), a zero
// byte and their region, as 64 lower-case hexadecimal digits.
std::string includedFilesHash(const std::vector<IncludedFile>& files);

// File offset where the block belongs: raw data offset + raw data size of the
// last entry of the section table. Fails (never reads out of bounds) when the
// headers do not fit the image.
bool findBlockOffset(const std::vector<uint8_t>& image, uint32_t& offset, std::string& error);

// `out` = the stub cut (or zero-padded) to the block offset, followed by `tail`.
bool appendAfterImage(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& tail,
                      std::vector<uint8_t>& out, std::string& error);

// `out` = stub (with config.resources written into its resource section)
// + encodeBlock(config) + encodeIncludedFiles(config.includedFiles). The
// stub's signature entry, which cannot survive the change, is cleared and the
// image checksum is set for the whole file.
bool buildExecutable(const std::vector<uint8_t>& stub, const LauncherConfig& config,
                     std::vector<uint8_t>& out, std::string& error);

// Reads a block that starts at data[0] (at most `size` bytes available).
// `blockSize` receives the block's total size. Never allocates more than the input holds.
bool decodeBlock(const uint8_t* data, size_t size, LauncherConfig& out, size_t& blockSize,
                 std::string& error);

// Reads the block and, when key 2002 says so, the included files that follow it.
bool decodeExecutable(const std::vector<uint8_t>& exe, LauncherConfig& out, std::string& error);

}  // namespace plmpack
