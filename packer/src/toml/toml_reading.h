// What the readers and the writer of the configuration file share: names,
// the collector of block entries, and each table's reader. Internal to toml/.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <toml++/toml.h>

#include "block/included_names.h"
#include "block/structured_values.h"
#include "format/config_keys.h"
#include "format/message_ids.h"
#include "image/version_defaults.h"
#include "io/files.h"
#include "plmpack/toml.h"

namespace plmpack::toml_detail {

struct KeyInfo {
    const char* name;
    int id;
    ConfigType type;
};

struct MessageInfo {
    const char* name;
    int id;
};

inline const KeyInfo configKeys[] = {
#define PLMPACK_KEY_INFO(name, id, type) {#name, id, ConfigType::type},
    LAUNCHER_CONFIG_KEYS(PLMPACK_KEY_INFO)
#undef PLMPACK_KEY_INFO
};

inline const MessageInfo messageNames[] = {
#define PLMPACK_MESSAGE_INFO(name, id, text) {#name, id},
    LAUNCHER_MESSAGES(PLMPACK_MESSAGE_INFO)
#undef PLMPACK_MESSAGE_INFO
};

std::string where(const toml::node& node);

struct SearchWord {
    const char* word;
    char letter;
};
inline const SearchWord searchWords[] = {{"vendors", 'V'}, {"registry", 'Y'}, {"path", 'S'}};

// Collects values by id and refuses a second value for the same id.
class Collector {
public:
    explicit Collector(std::string what) : what_(std::move(what)) {}

    bool add(int id, std::string label, std::string value, const toml::node* node,
             std::string& error) {
        auto it = labels_.find(id);
        if (it != labels_.end()) {
            error = (node ? where(*node) : std::string()) + what_ + " " + std::to_string(id) +
                    " is set twice (" + it->second + " and " + label + ")";
            return false;
        }
        labels_.emplace(id, std::move(label));
        values_.emplace_back(id, std::move(value));
        if (node && node->source().begin.line) lines_[id] = static_cast<int>(node->source().begin.line);
        return true;
    }

    const std::string* value(int id) const {
        for (const auto& v : values_)
            if (v.first == id) return &v.second;
        return nullptr;
    }
    // "line N: " of the value's line, or "".
    std::string lineOf(int id) const {
        auto it = lines_.find(id);
        return it == lines_.end() ? std::string() : "line " + std::to_string(it->second) + ": ";
    }
    const std::string& label(int id) const { return labels_.at(id); }
    // A value the build extends after reading it (the class path of --class-path-dir).
    void replace(int id, std::string value) {
        for (auto& v : values_)
            if (v.first == id) v.second = std::move(value);
    }

    // Sorted by id: the packer's canonical order, so rebuilding a dump is exact.
    std::vector<std::pair<int, std::string>> sorted() const {
        auto v = values_;
        std::stable_sort(v.begin(), v.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        return v;
    }

private:
    std::string what_;
    std::map<int, std::string> labels_;
    std::map<int, int> lines_;
    std::vector<std::pair<int, std::string>> values_;
};

// What the structured tables ask for beyond block entries.
struct StructuredExtras {
    bool application = false;            // an [application] table was given
    std::optional<bool> runtimeJarOn;    // runtime_jar = true/false
    std::string runtimeJarPath;          // runtime_jar = "path" (relative to baseDir)
    std::string version;                 // [application] version
    std::vector<IncludedFile> embedded;  // embedded_jars
    std::vector<std::string> embeddedJars;  // their paths as written, in order
    std::vector<std::string> warnings;   // what is written, but most likely not meant
    bool service = false;                // a [service] table was given
    size_t serviceLine = 0;              // its line
};

extern const std::vector<std::string> applicationKeys;
extern const std::vector<std::string> javaKeys;
extern const std::vector<std::string> serviceKeys;
extern const std::vector<std::string> sectionNames;

struct BoolKey {
    const char* name;
    int id;
};

template <size_t N>
const BoolKey* findSwitch(const BoolKey (&switches)[N], const std::string& key) {
    for (const BoolKey& b : switches) {
        if (key == b.name) return &b;
    }
    return nullptr;
}

// toml_nodes.cpp
const KeyInfo* keyByName(const std::string& name);
const KeyInfo* keyById(int id);
const MessageInfo* messageByName(const std::string& name);
const MessageInfo* messageById(int id);
bool parseRawId(const std::string& key, int& id);
bool parseCanonicalInteger(const std::string& s, int64_t& value);
std::string where(const toml::node& node);
std::string typeName(const toml::node& node);
bool stringFields(const toml::node& node, const char* section,
                  std::initializer_list<std::pair<const char*, std::string*>> fields,
                  std::string& error);
const toml::array* tableArray(const toml::node& node, const char* section, std::string& error);
// config_table.cpp
bool configValue(const KeyInfo& key, const toml::node& v, std::string& out, std::string& error);
bool checkKnownValue(int id, const std::string& value, std::string& error);
bool readConfigTable(const toml::node& node, Collector& entries, std::string& error);
// message_tables.cpp
bool readMessageTable(const toml::node& node, const std::string& section, bool allowDefaults,
                      MessageList& out, bool* defaults, std::string& error);
void mirrorShownVariants(MessageList& messages);
// language_sets.cpp
bool readLanguageSets(const toml::node& node, std::vector<LanguageSet>& out, std::string& error);
// include_tables.cpp
bool readIncludes(const toml::node& node, const std::string& baseDir,
                  std::vector<IncludedFile>& out, std::string& error);
// resources_table.cpp
bool isSplashImage(const std::vector<uint8_t>& d);
bool resourceFile(const toml::node& v, const char* key, const std::string& baseDir,
                  std::vector<uint8_t>& out, std::string& error);
bool readVersionTable(const toml::node& node, VersionInfo& out, std::string& error);
bool readResourcesTable(const toml::node& node, const std::string& baseDir, ResourceSettings& out,
                        std::string& error);
// structured_fields.cpp
std::string quoted(const std::string& table, const std::string& key);
bool stringOf(const toml::node& v, const std::string& what, std::string& out, std::string& error);
bool boolOf(const toml::node& v, const std::string& what, bool& out, std::string& error);
bool readSwitch(const BoolKey& key, const toml::node& v, const std::string& what, std::string& text, int& id,
                std::string& error);
bool pathOf(const toml::node& v, const std::string& what, std::string& out, std::string& error);
// An integer within [min, max], as its decimal text.
bool integerOf(const toml::node& v, const std::string& what, int64_t min, int64_t max, std::string& out,
               std::string& error);
bool stringArray(const toml::node& v, const std::string& what, std::vector<std::string>& out,
                 std::string& error);
bool tableEntry(const toml::node& item, const std::string& what,
                const std::vector<std::string>& kinds, std::string& kind, std::string& value,
                bool* optional, std::string& error);
// application_table.cpp
bool readClassPath(const toml::node& v, std::string& out, std::string& error);
bool readEmbeddedJars(const toml::node& v, const std::string& baseDir,
                      std::vector<IncludedFile>& out, std::string& error);
bool readApplicationTable(const toml::node& node, const std::string& baseDir, Collector& entries,
                          StructuredExtras& extras, std::string& error);
// java_table.cpp
bool readSearch(const toml::node& v, std::string& out, std::string& error);
bool readJavaTable(const toml::node& node, Collector& entries, std::string& error);
// service_table.cpp
bool readServiceTable(const toml::node& node, Collector& entries, StructuredExtras& extras, std::string& error);
bool checkService(const Collector& entries, const StructuredExtras& extras, std::string& error);
// A service's name (and each dependency's): what the service manager takes
// as a name, and a key of the event log; the error says what it must be.
bool checkServiceName(const std::string& name, std::string& error);
// build_defaults.cpp
bool nonZero(const Collector& entries, int id);
bool onClassPath(const IncludedFile& file);
std::string fileStem(const std::string& name);
bool addRuntimeJar(const TomlOptions& options, const std::string& baseDir, StructuredExtras& extras,
                   std::string& error);
bool completeForBuild(const toml::table& root, const TomlOptions& options, Collector& entries,
                      const StructuredExtras& extras, LauncherConfig& config, std::string& error);
// encoding_check.cpp
bool checkEncoding(const std::string& text, std::string& error);
// toml_reader.cpp
bool checkRange(const Collector& entries, std::string& error);
bool fromToml(const std::string& text, const std::string& baseDir, const TomlOptions& options,
              LauncherConfig& out, std::string& error);
// toml_writer.cpp
bool appendString(std::string& out, const std::string& value);
void appendLine(std::string& out, const std::string& key, const std::string& value);
void appendMessages(std::string& out, const MessageList& messages, const LauncherConfig* defaults);
std::string tomlString(const std::string& value);
std::string tomlArray(const std::vector<std::string>& items);
bool isUtf8(const std::string& value);
std::string structuredValue(int id, const std::string& value);
std::string structuredTables(const LauncherConfig& c, std::map<int, bool>& shown);
int versionOptionCount(const LauncherConfig& c);
bool includeKeysMatch(const LauncherConfig& c);

}  // namespace plmpack::toml_detail
