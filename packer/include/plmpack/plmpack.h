// plmpack: writes the launcher data block (and the included files after it)
// into a launcher stub, and reads both back. No function here throws; every
// failure is reported through a bool result and an error text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "format/resource_ids.h"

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

// ---- Resources the packer writes into the stub ----

enum class ExecutionLevel { asInvoker, highestAvailable, requireAdministrator };
enum class DpiAwareness { unaware, system, perMonitorV2 };

// The version block's contents. Texts are UTF-8; an empty text is left out.
struct VersionInfo {
    std::string fileVersion;     // "1.2.3.4": one to four numbers 0..65535
    std::string productVersion;  // empty: the file version
    std::string company;
    std::string description;
    std::string copyright;
    std::string originalFilename;  // also gives InternalName (without its extension)
    std::string productName;
};

// What the packer puts into the stub's resources; whatever is not set keeps
// the stub's own resource.
struct ResourceSettings {
    std::optional<std::vector<uint8_t>> icon;    // an .ico file's bytes
    std::optional<std::vector<uint8_t>> splash;  // image bytes, stored unchanged
    // Either one set writes a new manifest (the other one then takes its default).
    std::optional<ExecutionLevel> executionLevel;
    std::optional<DpiAwareness> dpiAwareness;
    std::optional<VersionInfo> version;

    bool empty() const {
        return !icon && !splash && !executionLevel && !dpiAwareness && !version;
    }
};

bool operator==(const VersionInfo& a, const VersionInfo& b);
bool operator==(const ResourceSettings& a, const ResourceSettings& b);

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

// ---- Resources of an executable ----

// A resource type or name: a number, or a string when `name` is not empty.
struct ResourceId {
    uint32_t number = 0;
    std::u16string name;
};

struct Resource {
    ResourceId type;
    ResourceId name;
    uint16_t language = 0;
    uint32_t codePage = 0;
    std::vector<uint8_t> data;
};

bool operator==(const ResourceId& a, const ResourceId& b);
// Directory order: names first (by their upper-case form), then numbers.
bool operator<(const ResourceId& a, const ResourceId& b);
bool operator==(const Resource& a, const Resource& b);

namespace ResourceType {
constexpr uint32_t icon = 3;
constexpr uint32_t rcdata = 10;
constexpr uint32_t groupIcon = 14;
constexpr uint32_t version = 16;
constexpr uint32_t manifest = 24;
}  // namespace ResourceType
// The splash image the launcher hands to the runtime's splash library.
constexpr uint32_t splashResourceId = kSplashImageResource;
// The language of a resource the stub does not have yet (English, United States).
constexpr uint16_t defaultResourceLanguage = 1033;

// Sorts into directory order: type, name, language.
void sortResources(std::vector<Resource>& resources);

// A resource directory (tables, data entries, names, data) for a section at `rva`.
std::vector<uint8_t> encodeResourceDirectory(std::vector<Resource> resources, uint32_t rva);

// The resources of an executable, in directory order (none: an empty list).
// Fails on a damaged directory, never reading out of bounds.
bool readResources(const std::vector<uint8_t>& exe, std::vector<Resource>& out, std::string& error);

// The stub's image (every section's raw data, nothing after it) with
// `resources` as its resource section. A last section ".rsrc" that holds the
// resource directory is rewritten in place; otherwise a new last section
// ".rsrc" takes the resources, and an old ".rsrc" stays where it was, unused
// and renamed ".oldrsrc", so that the block still follows the last section's
// raw data.
bool writeResources(const std::vector<uint8_t>& stub, const std::vector<Resource>& resources,
                    std::vector<uint8_t>& out, std::string& error);

// Changes `resources` as the settings ask: the first icon group (or group 1)
// with its images, version block 1, manifest 1, RT_RCDATA 10000. A replaced
// resource keeps the language it had; its other languages are dropped.
// `machine` is the image's machine field (for the manifest's architecture).
bool applyResourceSettings(const ResourceSettings& settings, uint16_t machine,
                           std::vector<Resource>& resources, std::string& error);

struct IconImage {
    uint8_t width = 0;  // 0 means 256
    uint8_t height = 0;
    uint8_t colorCount = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    std::vector<uint8_t> data;  // a DIB without file header, or a PNG
};
// The images of an .ico file.
bool parseIcon(const std::vector<uint8_t>& ico, std::vector<IconImage>& out, std::string& error);

// "1.2.3.4" -> 0x0001000200030004; missing parts are 0.
bool parseVersionNumber(const std::string& text, uint64_t& out);
bool encodeVersionInfo(const VersionInfo& info, std::vector<uint8_t>& out, std::string& error);

// A version block as read back: the fixed numbers and the strings of its
// string tables (UTF-8), with the table's key ("040904B0").
struct VersionBlock {
    uint64_t fileVersion = 0;
    uint64_t productVersion = 0;
    uint32_t fileOs = 0;
    uint32_t fileType = 0;
    std::vector<std::pair<std::string, std::string>> strings;  // in file order
    std::string stringTable;
    std::vector<uint32_t> translations;  // language | code page << 16
    const std::string* string(const std::string& key) const;
};
bool decodeVersionInfo(const std::vector<uint8_t>& data, VersionBlock& out, std::string& error);

// The application manifest: the stub's common-controls dependency and
// supported systems, with this execution level and DPI awareness.
std::string manifestText(ExecutionLevel level, DpiAwareness dpi, uint16_t machine);

// ---- Inspection ----

// Where the parts of a packed executable lie.
struct ExecutableLayout {
    uint32_t blockOffset = 0;       // the end of the image
    uint64_t blockSize = 0;
    uint64_t includedFilesEnd = 0;  // first byte after the last included file
    uint64_t fileSize = 0;
    bool signature = false;         // the signature entry of the headers is set
    uint32_t certificateOffset = 0;
    uint32_t certificateSize = 0;
};

struct Inspection {
    LauncherConfig config;           // the block and the included files
    std::vector<Resource> resources;
    ExecutableLayout layout;
};

// Reads everything a packed executable carries; fails when the block or the
// included files cannot be read, or the resource directory is damaged.
bool inspectExecutable(const std::vector<uint8_t>& exe, Inspection& out, std::string& error);
// The checks of `plmpack verify` beyond inspectExecutable: included names the
// launcher can write, and a signature (if any) that ends the file and covers
// everything before it.
bool verifyInspection(const std::vector<uint8_t>& exe, const Inspection& inspection,
                      std::string& error);
// Layout and resources as TOML comment lines, for `plmpack dump`.
std::string describeExecutable(const Inspection& inspection);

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
