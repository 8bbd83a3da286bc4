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

extern const std::vector<std::string> sectionNames;

// ---- The key table (key_table.cpp): every key of [application], [java] and
// [service], and every [config] key whose value the packer checks. ----

struct KeyRow;

// What a reader of one structured key works with.
struct Reading {
    const KeyRow& row;
    std::string what;   // "'key' in [table]", for messages
    std::string label;  // the same, for "set twice"
    Collector& entries;
    StructuredExtras& extras;
    const std::string& baseDir;
    bool store = true;  // false: the key adds no entry of its own (an empty list)
};

// Reads one structured value into the block entry's text.
using ReadFn = bool (*)(const toml::node& v, Reading& r, std::string& text, std::string& error);
// Checks a block entry's text, whichever table gave it.
using CheckFn = bool (*)(const KeyRow& row, const std::string& value, std::string& error);
// The structured TOML value of a block entry's text, or "" where it cannot be written.
using DumpFn = std::string (*)(const KeyRow& row, const std::string& value);

// One word of an enumeration and the block text it stands for.
struct Word {
    const char* word;
    const char* value;
};

struct KeyRow {
    const char* table;   // "application", "java", "service"; nullptr: a [config] key only
    const char* name;    // its name in that table
    int id;              // its block entry; 0 when the value goes elsewhere (embedded_jars, ...)
    ReadFn read;         // how the structured table reads it
    CheckFn check;       // how its value is checked in any table (nullptr: as its type only)
    DumpFn dump;         // how dump writes it (nullptr: flat in [config])
    const char* schema;  // its schema entry: type ("string", "boolean", "integer", "array",
                         // "object", "enum", or "a|b" for either)
    int64_t min = 0;     // integers: the range
    int64_t max = 0;
    std::vector<Word> words = {};  // enumerations: the words, in the order messages name them
    const char* meaning = "";      // what the words mean, for the message of a word outside them
    const char* defaultValue = nullptr;  // the schema's default, as JSON (nullptr: none)
    const char* rangeLabel = "";   // integers: the value's name in the message of [config]'s check
};

const std::vector<KeyRow>& keyTable();
const KeyRow* rowById(int id);
const KeyRow* rowByName(const std::string& table, const std::string& name);
std::vector<std::string> keyNames(const std::string& table);
bool readKeyTable(const std::string& table, const toml::node& node, const std::string& baseDir, Collector& entries,
                  StructuredExtras& extras, std::string& error);
// The structured TOML value of one entry, or "" when reading it back would not give the same text.
std::string structuredValue(const KeyRow& row, const std::string& value);

// The shared forms of reading, checking and writing.
bool readText(const toml::node& v, Reading& r, std::string& text, std::string& error);
bool readPath(const toml::node& v, Reading& r, std::string& text, std::string& error);
bool readSwitch(const toml::node& v, Reading& r, std::string& text, std::string& error);
bool readInteger(const toml::node& v, Reading& r, std::string& text, std::string& error);
bool readWord(const toml::node& v, Reading& r, std::string& text, std::string& error);
bool checkRangeText(const KeyRow& row, const std::string& value, std::string& error);
bool checkPath(const KeyRow& row, const std::string& value, std::string& error);
std::string dumpText(const KeyRow& row, const std::string& value);
std::string dumpPath(const KeyRow& row, const std::string& value);
std::string dumpSwitch(const KeyRow& row, const std::string& value);
std::string dumpInteger(const KeyRow& row, const std::string& value);
std::string dumpWord(const KeyRow& row, const std::string& value);
// A path the structured tables can carry: not empty, no ';', no control character.
bool dumpablePath(const std::string& p);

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
bool pathOf(const toml::node& v, const std::string& what, std::string& out, std::string& error);
// An integer within [min, max], as its decimal text.
bool integerOf(const toml::node& v, const std::string& what, int64_t min, int64_t max, std::string& out,
               std::string& error);
bool stringArray(const toml::node& v, const std::string& what, std::vector<std::string>& out,
                 std::string& error);
bool tableEntry(const toml::node& item, const std::string& what,
                const std::vector<std::string>& kinds, std::string& kind, std::string& value,
                bool* optional, std::string& error);
// application_table.cpp: the keys of [application] with a form of their own
bool readClassPath(const toml::node& v, Reading& r, std::string& out, std::string& error);
bool readEmbeddedJars(const toml::node& v, Reading& r, std::string& text, std::string& error);
bool readRuntimeJar(const toml::node& v, Reading& r, std::string& text, std::string& error);
bool readVersion(const toml::node& v, Reading& r, std::string& text, std::string& error);
bool readKind(const toml::node& v, Reading& r, std::string& text, std::string& error);
bool readMainClass(const toml::node& v, Reading& r, std::string& text, std::string& error);
bool readOptionLine(const toml::node& v, Reading& r, std::string& text, std::string& error);
bool readEnvironment(const toml::node& v, Reading& r, std::string& text, std::string& error);
bool readExitCodes(const toml::node& v, Reading& r, std::string& text, std::string& error);
bool readAppUserModelId(const toml::node& v, Reading& r, std::string& text, std::string& error);
bool knownClassPath(const KeyRow& row, const std::string& value, std::string& error);
bool knownMainClass(const KeyRow& row, const std::string& value, std::string& error);
bool knownVmOptions(const KeyRow& row, const std::string& value, std::string& error);
bool knownEnvironment(const KeyRow& row, const std::string& value, std::string& error);
bool knownExitCodes(const KeyRow& row, const std::string& value, std::string& error);
bool knownAppUserModelId(const KeyRow& row, const std::string& value, std::string& error);
bool knownProductKind(const KeyRow& row, const std::string& value, std::string& error);
std::string dumpClassPath(const KeyRow& row, const std::string& value);
std::string dumpOptionLine(const KeyRow& row, const std::string& value);
std::string dumpEnvironment(const KeyRow& row, const std::string& value);
std::string dumpExitCodes(const KeyRow& row, const std::string& value);
// java_table.cpp: the keys of [java] with a form of their own
bool readJavaVersion(const toml::node& v, Reading& r, std::string& text, std::string& error);
bool readSearch(const toml::node& v, Reading& r, std::string& out, std::string& error);
bool readDownloadUrl(const toml::node& v, Reading& r, std::string& text, std::string& error);
bool knownJavaVersion(const KeyRow& row, const std::string& value, std::string& error);
bool knownSearch(const KeyRow& row, const std::string& value, std::string& error);
bool knownStartupCache(const KeyRow& row, const std::string& value, std::string& error);
bool knownDownloadUrl(const KeyRow& row, const std::string& value, std::string& error);
std::string dumpJavaVersion(const KeyRow& row, const std::string& value);
std::string dumpSearch(const KeyRow& row, const std::string& value);
// service_table.cpp: the keys of [service] with a form of their own
bool readServiceName(const toml::node& v, Reading& r, std::string& text, std::string& error);
bool readDisplayName(const toml::node& v, Reading& r, std::string& text, std::string& error);
bool readStopMethod(const toml::node& v, Reading& r, std::string& text, std::string& error);
bool readStopTimeout(const toml::node& v, Reading& r, std::string& text, std::string& error);
bool readDependencies(const toml::node& v, Reading& r, std::string& text, std::string& error);
bool readRestart(const toml::node& v, Reading& r, std::string& text, std::string& error);
std::string dumpStopTimeout(const KeyRow& row, const std::string& value);
std::string dumpDependencies(const KeyRow& row, const std::string& value);
std::string restartTable(const LauncherConfig& c, std::map<int, int>& count, std::map<int, bool>& shown);
bool checkService(const Collector& entries, const StructuredExtras& extras, std::string& error);
// A service's name (and each dependency's): what the service manager takes
// as a name, and a key of the event log; the error says what it must be.
bool checkServiceName(const std::string& name, std::string& error);
// The same check of [service] name for the flat key service_name.
bool knownServiceName(const KeyRow& row, const std::string& value, std::string& error);
// encoding_check.cpp
bool checkEncoding(const std::string& text, std::string& error);
// toml_reader.cpp
bool checkRange(const Collector& entries, std::string& error);
// What reading a configuration file collects before it is a LauncherConfig;
// a build (build/build_defaults.cpp) adds its defaults in between.
struct TomlReading {
    toml::table root;
    Collector entries{"configuration key"};
    LauncherConfig config;
    StructuredExtras extras;
    bool defaults = true;  // [messages] defaults
};
// Every table into `r`, with the checks across tables.
bool readConfiguration(const std::string& text, const std::string& baseDir, TomlReading& r, std::string& error);
// The embedded jars join the included files; keys 2002 and 2003 name them.
bool addIncludedFiles(TomlReading& r, std::string& error);
// The entries in the packer's canonical order, the default messages, the warnings.
void finishConfiguration(TomlReading& r, const TomlOptions& options, LauncherConfig& out);
// toml_writer.cpp
bool appendString(std::string& out, const std::string& value);
void appendLine(std::string& out, const std::string& key, const std::string& value);
void appendMessages(std::string& out, const MessageList& messages, const LauncherConfig* defaults);
std::string tomlString(const std::string& value);
std::string tomlArray(const std::vector<std::string>& items);
bool isUtf8(const std::string& value);
std::string structuredTables(const LauncherConfig& c, std::map<int, bool>& shown);
int versionOptionCount(const LauncherConfig& c);
bool includeKeysMatch(const LauncherConfig& c);

}  // namespace plmpack::toml_detail
