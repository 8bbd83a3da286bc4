// The stub's PE image: its resources, icons, the version block and the manifest.
// No function here throws; every failure is reported through a bool result and an error text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "format/resource_ids.h"
#include "plmpack/io.h"

namespace plmpack {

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

}  // namespace plmpack
