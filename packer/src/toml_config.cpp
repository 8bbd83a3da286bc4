// TOML <-> LauncherConfig. toml++ runs without exceptions here
// (TOML_EXCEPTIONS=0, set for this file only), so parse errors come back as values.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <map>
#include <sstream>

#include <toml++/toml.h>

#include "format/config_keys.h"
#include "format/message_ids.h"
#include "internal.h"
#include "plmpack/plmpack.h"
#include "structured.h"

namespace plmpack {

namespace {

struct KeyInfo {
    const char* name;
    int id;
    ConfigType type;
};

const KeyInfo configKeys[] = {
#define PLMPACK_KEY_INFO(name, id, type) {#name, id, ConfigType::type},
    LAUNCHER_CONFIG_KEYS(PLMPACK_KEY_INFO)
#undef PLMPACK_KEY_INFO
};

struct MessageInfo {
    const char* name;
    int id;
};

const MessageInfo messageNames[] = {
#define PLMPACK_MESSAGE_INFO(name, id, text) {#name, id},
    LAUNCHER_MESSAGES(PLMPACK_MESSAGE_INFO)
#undef PLMPACK_MESSAGE_INFO
};

const KeyInfo* keyByName(const std::string& name) {
    for (const auto& k : configKeys)
        if (name == k.name) return &k;
    return nullptr;
}
const KeyInfo* keyById(int id) {
    for (const auto& k : configKeys)
        if (id == k.id) return &k;
    return nullptr;
}
const MessageInfo* messageByName(const std::string& name) {
    for (const auto& m : messageNames)
        if (name == m.name) return &m;
    return nullptr;
}
const MessageInfo* messageById(int id) {
    for (const auto& m : messageNames)
        if (id == m.id) return &m;
    return nullptr;
}

// A raw id key: optional minus sign and decimal digits, within int32.
bool parseRawId(const std::string& key, int& id) {
    if (key.empty()) return false;
    const char* first = key.data();
    const char* last = key.data() + key.size();
    if (*first != '-' && (*first < '0' || *first > '9')) return false;
    auto result = std::from_chars(first, last, id);
    return result.ec == std::errc() && result.ptr == last;
}

// A value that prints back as exactly the same decimal text.
bool parseCanonicalInteger(const std::string& s, int64_t& value) {
    if (s.empty()) return false;
    auto result = std::from_chars(s.data(), s.data() + s.size(), value);
    return result.ec == std::errc() && result.ptr == s.data() + s.size() &&
           std::to_string(value) == s;
}

std::string where(const toml::node& node) {
    const auto line = node.source().begin.line;
    return line ? "line " + std::to_string(line) + ": " : std::string();
}

std::string typeName(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::string: return "a string";
        case toml::node_type::integer: return "an integer";
        case toml::node_type::boolean: return "a boolean";
        case toml::node_type::floating_point: return "a float";
        case toml::node_type::table: return "a table";
        case toml::node_type::array: return "an array";
        default: return "a date/time";
    }
}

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

// Flat keys whose structured form takes an array.
const std::pair<int, const char*> listKeys[] = {
    {ConfigKey::class_path, "[application] class_path = [...]"},
    {ConfigKey::vm_options, "[application] vm_options = [...]"},
    {ConfigKey::main_arguments, "[application] arguments = [...]"},
    {ConfigKey::jvm_search_sequence, "[java] search = [...]"},
};

bool configValue(const KeyInfo& key, const toml::node& v, std::string& out, std::string& error) {
    const std::string label = std::string("configuration key '") + key.name + "' (" +
                              std::to_string(key.id) + ")";
    switch (key.type) {
        case ConfigType::Bool:
            if (auto b = v.as_boolean()) {
                out = b->get() ? "1" : "0";
                return true;
            }
            if (auto i = v.as_integer()) {
                out = std::to_string(i->get());
                return true;
            }
            error = where(v) + label + " must be true, false or an integer, not " + typeName(v);
            return false;
        case ConfigType::Int:
            if (auto i = v.as_integer()) {
                out = std::to_string(i->get());
                return true;
            }
            error = where(v) + label + " must be an integer, not " + typeName(v);
            return false;
        case ConfigType::Text:
            if (auto s = v.as_string()) {
                out = s->get();
                return true;
            }
            error = where(v) + label + " must be a string, not " + typeName(v);
            if (v.is_array()) {
                for (const auto& [flat, structured] : listKeys)
                    if (key.id == flat) error += std::string(": a list goes into ") + structured;
            }
            return false;
    }
    return false;
}

// Values whose meaning the packer knows are checked, whichever table set
// them; a raw id stays the way to store anything at all.
bool checkKnownValue(int id, const std::string& value, std::string& error) {
    switch (id) {
        case ConfigKey::class_path: {
            std::vector<detail::ClassPathEntry> entries;
            return detail::decodeClassPath(value, entries, error);
        }
        case ConfigKey::jvm_search_sequence: {
            std::vector<detail::SearchEntry> entries;
            return detail::decodeSearch(value, entries, error) &&
                   detail::checkPathText("the search", value, error);
        }
        case ConfigKey::min_java_version:
        case ConfigKey::max_java_version:
            return value.empty() || detail::checkJavaVersion(value, error);
        case ConfigKey::main_class:
            return detail::checkMainClass(value, error);
        case ConfigKey::vm_options:
            return detail::checkVmOptions(detail::splitOptionLine(value), error);
        case ConfigKey::download_url:
            return detail::checkDownloadUrl(value, error);
        case ConfigKey::product_kind:
            if (value == "e" || value == "i") return true;
            error = "product kind '" + value + "' must be \"e\" (an application) or \"i\" (an installer)";
            return false;
        case ConfigKey::error_log_file:
        case ConfigKey::output_log_file:
        case ConfigKey::working_directory:
        case ConfigKey::install_dir:
        case ConfigKey::native_library_dirs:
            return detail::checkPathText("the path", value, error);
        default:
            return true;
    }
}

bool readConfigTable(const toml::node& node, Collector& entries, std::string& error) {
    const toml::table* table = node.as_table();
    if (!table) {
        error = where(node) + "'config' must be a table";
        return false;
    }
    for (auto&& [k, v] : *table) {
        const std::string name(k.str());
        int id;
        std::string value;
        if (parseRawId(name, id)) {
            auto s = v.as_string();
            if (!s) {
                error = where(v) + "raw configuration key \"" + name + "\" must be a string, not " +
                        typeName(v);
                return false;
            }
            value = s->get();
        } else if (const KeyInfo* key = keyByName(name)) {
            id = key->id;
            if (!configValue(*key, v, value, error)) return false;
            if (!checkKnownValue(id, value, error)) {
                error = where(v) + "'" + name + "': " + error;
                return false;
            }
        } else {
            std::vector<std::string> names;
            for (const auto& k : configKeys) names.push_back(k.name);
            error = where(v) + "unknown configuration key '" + name + "'" + detail::didYouMean(name, names);
            return false;
        }
        if (!entries.add(id, "'" + name + "'", std::move(value), &v, error)) return false;
    }
    return true;
}

// Fetches the string fields of one array-of-tables element and rejects any other key.
bool stringFields(const toml::node& node, const char* section,
                  std::initializer_list<std::pair<const char*, std::string*>> fields,
                  std::string& error) {
    const toml::table* table = node.as_table();
    if (!table) {
        error = where(node) + "each '" + section + "' entry must be a table";
        return false;
    }
    for (auto&& [k, v] : *table) {
        bool known = false;
        for (const auto& f : fields) known = known || k.str() == f.first;
        if (!known) {
            error = where(v) + "unknown key '" + std::string(k.str()) + "' in '" + section + "'";
            return false;
        }
    }
    for (const auto& f : fields) {
        const toml::node* v = table->get(f.first);
        if (!v) {
            error = where(node) + "'" + section + "' entry needs '" + f.first + "'";
            return false;
        }
        if (!v->is_string()) {
            error = where(*v) + "'" + f.first + "' in '" + section + "' must be a string, not " +
                    typeName(*v);
            return false;
        }
        *f.second = v->as_string()->get();
    }
    return true;
}

// The elements of an array of tables; an empty array counts as one.
const toml::array* tableArray(const toml::node& node, const char* section, std::string& error) {
    const toml::array* array = node.as_array();
    if (!array || (!array->empty() && !array->is_array_of_tables())) {
        error = where(node) + "'" + section + "' must be an array of tables ([[" + section + "]])";
        return nullptr;
    }
    return array;
}

bool readMessageTable(const toml::node& node, const std::string& section, bool allowDefaults,
                      MessageList& out, bool* defaults, std::string& error) {
    const toml::table* table = node.as_table();
    if (!table) {
        error = where(node) + "'" + section + "' must be a table";
        return false;
    }
    Collector collected("message");
    for (auto&& [k, v] : *table) {
        const std::string name(k.str());
        if (allowDefaults && name == "defaults") {
            if (!v.is_boolean()) {
                error = where(v) + "'defaults' in '" + section + "' must be true or false";
                return false;
            }
            *defaults = v.as_boolean()->get();
            continue;
        }
        int id;
        if (const MessageInfo* m = messageByName(name)) {
            id = m->id;
        } else if (!parseRawId(name, id)) {
            error = where(v) + "unknown message '" + name + "' in '" + section + "'";
            return false;
        }
        auto s = v.as_string();
        if (!s) {
            error = where(v) + "message '" + name + "' must be a string, not " + typeName(v);
            return false;
        }
        if (!collected.add(id, "'" + name + "'", s->get(), &v, error)) return false;
    }
    for (auto& [id, text] : collected.sorted()) {
        std::u16string wide;
        utf8ToUtf16(text, wide);  // toml++ has checked the UTF-8 already
        out.emplace_back(id, std::move(wide));
    }
    return true;
}

bool readLanguageSets(const toml::node& node, std::vector<LanguageSet>& out, std::string& error) {
    const toml::array* array = tableArray(node, "language_set", error);
    if (!array) return false;
    for (const toml::node& element : *array) {
        const toml::table& table = *element.as_table();
        for (auto&& [k, v] : table) {
            if (k.str() != "code" && k.str() != "messages") {
                error = where(v) + "unknown key '" + std::string(k.str()) + "' in 'language_set'";
                return false;
            }
        }
        LanguageSet set;
        const toml::node* code = table.get("code");
        if (!code || !code->is_string()) {
            error = where(element) + "each 'language_set' needs a string 'code' (\"\" applies always)";
            return false;
        }
        set.code = code->as_string()->get();
        if (const toml::node* messages = table.get("messages")) {
            if (!readMessageTable(*messages, "language_set '" + set.code + "' messages", false,
                                  set.messages, nullptr, error))
                return false;
        }
        out.push_back(std::move(set));
    }
    return true;
}

bool readIncludes(const toml::node& node, const std::string& baseDir,
                  std::vector<IncludedFile>& out, std::string& error) {
    const toml::array* array = tableArray(node, "include", error);
    if (!array) return false;
    for (const toml::node& element : *array) {
        std::string source, name;
        if (!stringFields(element, "include", {{"source", &source}, {"name", &name}}, error))
            return false;
        if (!detail::checkIncludedName(name, error)) {
            error = where(element) + error;
            return false;
        }
        for (const auto& f : out) {
            if (f.name == name) {
                error = where(element) + "included file name '" + name + "' is used twice";
                return false;
            }
        }
        IncludedFile file{name, {}};
        if (!readFile(detail::joinPath(baseDir, source), file.content, error)) {
            error = where(element) + "include '" + name + "': " + error;
            return false;
        }
        out.push_back(std::move(file));
    }
    return true;
}

struct LevelName {
    const char* name;
    ExecutionLevel level;
};
const LevelName executionLevels[] = {
    {"asInvoker", ExecutionLevel::asInvoker},
    {"highestAvailable", ExecutionLevel::highestAvailable},
    {"requireAdministrator", ExecutionLevel::requireAdministrator},
};

// Splash images the runtime's splash library can show.
bool isSplashImage(const std::vector<uint8_t>& d) {
    static const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (d.size() >= 8 && std::equal(png, png + 8, d.begin())) return true;
    if (d.size() >= 6 && (std::string(d.begin(), d.begin() + 6) == "GIF87a" ||
                          std::string(d.begin(), d.begin() + 6) == "GIF89a"))
        return true;
    return d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF;
}

bool resourceFile(const toml::node& v, const char* key, const std::string& baseDir,
                  std::vector<uint8_t>& out, std::string& error) {
    auto s = v.as_string();
    if (!s) {
        error = where(v) + "'" + key + "' in 'resources' must be a string (a file path), not " + typeName(v);
        return false;
    }
    const std::string path = s->get();
    if (!readFile(detail::joinPath(baseDir, path), out, error)) {
        error = where(v) + "resources " + key + ": " + error;
        return false;
    }
    return true;
}

bool readVersionTable(const toml::node& node, VersionInfo& out, std::string& error) {
    const toml::table* table = node.as_table();
    if (!table) {
        error = where(node) + "'resources.version' must be a table";
        return false;
    }
    VersionInfo info;
    const std::pair<const char*, std::string*> fields[] = {
        {"file_version", &info.fileVersion},   {"product_version", &info.productVersion},
        {"company", &info.company},            {"description", &info.description},
        {"copyright", &info.copyright},        {"original_filename", &info.originalFilename},
        {"product_name", &info.productName},
    };
    for (auto&& [k, v] : *table) {
        std::string* target = nullptr;
        for (const auto& f : fields)
            if (k.str() == f.first) target = f.second;
        if (!target) {
            error = where(v) + "unknown key '" + std::string(k.str()) +
                    "' in 'resources.version' (expected file_version, product_version, company, "
                    "description, copyright, original_filename, product_name)";
            return false;
        }
        auto s = v.as_string();
        if (!s) {
            error = where(v) + "'" + std::string(k.str()) + "' in 'resources.version' must be a string, not " +
                    typeName(v);
            return false;
        }
        *target = s->get();
        uint64_t number;
        if ((target == &info.fileVersion || target == &info.productVersion) &&
            !parseVersionNumber(*target, number)) {
            error = where(v) + "'" + std::string(k.str()) + "' = \"" + *target +
                    "\" must be one to four numbers 0-65535 separated by dots (\"1.2.3.4\")";
            return false;
        }
    }
    out = std::move(info);
    return true;
}

bool readResourcesTable(const toml::node& node, const std::string& baseDir, ResourceSettings& out,
                        std::string& error) {
    const toml::table* table = node.as_table();
    if (!table) {
        error = where(node) + "'resources' must be a table";
        return false;
    }
    ResourceSettings settings;
    for (auto&& [k, v] : *table) {
        const std::string key(k.str());
        if (key == "icon") {
            std::vector<uint8_t> ico;
            std::vector<IconImage> images;
            if (!resourceFile(v, "icon", baseDir, ico, error)) return false;
            if (!parseIcon(ico, images, error)) {
                error = where(v) + "resources icon '" + v.as_string()->get() + "': " + error;
                return false;
            }
            settings.icon = std::move(ico);
        } else if (key == "splash") {
            std::vector<uint8_t> image;
            if (!resourceFile(v, "splash", baseDir, image, error)) return false;
            if (!isSplashImage(image)) {
                error = where(v) + "resources splash '" + v.as_string()->get() +
                        "' is not a PNG, GIF or JPEG image";
                return false;
            }
            settings.splash = std::move(image);
        } else if (key == "execution_level") {
            auto s = v.as_string();
            for (const auto& l : executionLevels)
                if (s && s->get() == l.name) settings.executionLevel = l.level;
            if (!settings.executionLevel) {
                error = where(v) + "'execution_level' in 'resources' must be \"asInvoker\", "
                        "\"highestAvailable\" or \"requireAdministrator\"";
                return false;
            }
        } else if (key == "dpi_aware") {
            if (auto b = v.as_boolean()) {
                settings.dpiAwareness = b->get() ? DpiAwareness::system : DpiAwareness::unaware;
            } else if (auto s = v.as_string(); s && s->get() == "permonitorv2") {
                settings.dpiAwareness = DpiAwareness::perMonitorV2;
            } else {
                error = where(v) + "'dpi_aware' in 'resources' must be true, false or \"permonitorv2\"";
                return false;
            }
        } else if (key == "version") {
            VersionInfo info;
            if (!readVersionTable(v, info, error)) return false;
            settings.version = std::move(info);
        } else {
            error = where(v) + "unknown key '" + key +
                    "' in 'resources' (expected icon, splash, execution_level, dpi_aware, version)";
            return false;
        }
    }
    out = std::move(settings);
    return true;
}

// ---- The structured tables: [application] and [java] ----

// What the structured tables ask for beyond block entries.
struct StructuredExtras {
    bool application = false;            // an [application] table was given
    std::optional<bool> runtimeJarOn;    // runtime_jar = true/false
    std::string runtimeJarPath;          // runtime_jar = "path" (relative to baseDir)
    std::string version;                 // [application] version
    std::vector<IncludedFile> embedded;  // embedded_jars
};

const std::vector<std::string> applicationKeys = {
    "name", "main_class", "kind", "class_path", "vm_options", "arguments", "working_directory",
    "vmoptions_file", "single_instance", "console_option", "embedded_jars", "runtime_jar", "version"};
const std::vector<std::string> javaKeys = {"min_version", "max_version", "search", "jdk_required",
                                           "allow_prerelease", "download_url"};
const std::vector<std::string> sectionNames = {"application", "java", "config", "version_options",
                                               "messages", "language_set", "include", "resources"};

struct BoolKey {
    const char* name;
    int id;
};
const BoolKey applicationSwitches[] = {{"vmoptions_file", ConfigKey::read_vmoptions_file},
                                       {"single_instance", ConfigKey::single_instance},
                                       {"console_option", ConfigKey::accept_console_option}};
const BoolKey javaSwitches[] = {{"jdk_required", ConfigKey::jdk_required},
                                {"allow_prerelease", ConfigKey::allow_prerelease}};

std::string quoted(const std::string& table, const std::string& key) {
    return "'" + key + "' in [" + table + "]";
}

bool stringOf(const toml::node& v, const std::string& what, std::string& out, std::string& error) {
    if (auto s = v.as_string()) {
        out = s->get();
        return true;
    }
    error = where(v) + what + " must be a string, not " + typeName(v);
    return false;
}

bool boolOf(const toml::node& v, const std::string& what, bool& out, std::string& error) {
    if (auto b = v.as_boolean()) {
        out = b->get();
        return true;
    }
    error = where(v) + what + " must be true or false, not " + typeName(v);
    return false;
}

template <size_t N>
const BoolKey* findSwitch(const BoolKey (&switches)[N], const std::string& key) {
    for (const BoolKey& b : switches) {
        if (key == b.name) return &b;
    }
    return nullptr;
}

// A switch of a structured table, written as the block's "1" or "0".
bool readSwitch(const BoolKey& key, const toml::node& v, const std::string& what, std::string& text, int& id,
                std::string& error) {
    bool on;
    if (!boolOf(v, what, on, error)) return false;
    text = on ? "1" : "0";
    id = key.id;
    return true;
}

bool pathOf(const toml::node& v, const std::string& what, std::string& out, std::string& error) {
    if (!stringOf(v, what, out, error)) return false;
    if (out.empty()) {
        error = where(v) + what + " is empty";
        return false;
    }
    if (!detail::checkPathText(what, out, error)) {
        error = where(v) + error;
        return false;
    }
    return true;
}

bool stringArray(const toml::node& v, const std::string& what, std::vector<std::string>& out,
                 std::string& error) {
    const toml::array* array = v.as_array();
    if (!array) {
        error = where(v) + what + " must be an array of strings, such as [\"-Xmx512m\", \"-Dx=1\"]";
        if (v.is_string()) error += ": one item per option, so that blanks inside an item stay in it";
        return false;
    }
    for (const toml::node& item : *array) {
        std::string text;
        if (!stringOf(item, "each item of " + what, text, error)) return false;
        if (!detail::checkPathText("'" + text + "' in " + what, text, error)) {
            error = where(item) + error;
            return false;
        }
        out.push_back(std::move(text));
    }
    return true;
}

// The one key of an inline table that names what it is ("path", "env", ...),
// with an optional `optional` switch beside it.
bool tableEntry(const toml::node& item, const std::string& what,
                const std::vector<std::string>& kinds, std::string& kind, std::string& value,
                bool* optional, std::string& error) {
    const toml::table* table = item.as_table();
    std::string expected;
    for (const auto& k : kinds) expected += (expected.empty() ? "" : ", ") + k;
    for (auto&& [k, v] : *table) {
        const std::string key(k.str());
        if (optional && key == "optional") {
            if (!boolOf(v, "'optional' in " + what, *optional, error)) return false;
            continue;
        }
        if (std::find(kinds.begin(), kinds.end(), key) == kinds.end()) {
            std::vector<std::string> known = kinds;
            if (optional) known.push_back("optional");
            error = where(v) + "unknown key '" + key + "' in " + what + " (expected one of " +
                    expected + (optional ? ", and optional" : "") + ")" + detail::didYouMean(key, known);
            return false;
        }
        if (!kind.empty()) {
            error = where(v) + what + " names both '" + kind + "' and '" + key + "': one entry each";
            return false;
        }
        kind = key;
        if (!pathOf(v, "'" + key + "' in " + what, value, error)) return false;
        if (value.find(';') != std::string::npos) {
            error = where(v) + "'" + value + "' in " + what + " holds ';': give each entry its own item";
            return false;
        }
    }
    if (kind.empty()) {
        error = where(item) + what + " needs one of " + expected;
        return false;
    }
    return true;
}

bool readClassPath(const toml::node& v, std::string& out, std::string& error) {
    const toml::array* array = v.as_array();
    const std::string what = quoted("application", "class_path");
    if (!array) {
        error = where(v) + what + " must be an array, such as [\"acme.jar\", \"lib/util.jar\"]";
        return false;
    }
    std::vector<detail::ClassPathEntry> entries;
    for (const toml::node& item : *array) {
        detail::ClassPathEntry entry;
        if (item.is_string()) {
            if (!pathOf(item, "each item of " + what, entry.value, error)) return false;
            if (entry.value.find(';') != std::string::npos) {
                error = where(item) + "'" + entry.value + "' in " + what +
                        " holds ';': give each file its own item";
                return false;
            }
        } else if (item.is_table()) {
            std::string kind;
            bool optional = false;
            if (!tableEntry(item, "an item of " + what, {"path", "env", "scan"}, kind, entry.value,
                            &optional, error))
                return false;
            entry.type = kind == "env" ? 'E' : kind == "scan" ? 'S' : 'A';
            entry.required = !optional;
        } else {
            error = where(item) + "each item of " + what + " must be a path or a table such as "
                    "{ env = \"ACME_PLUGINS\", optional = true }, not " + typeName(item);
            return false;
        }
        entries.push_back(std::move(entry));
    }
    out = detail::encodeClassPath(entries);
    return true;
}

struct SearchWord {
    const char* word;
    char letter;
};
const SearchWord searchWords[] = {{"vendors", 'V'}, {"registry", 'Y'}, {"path", 'S'}};

bool readSearch(const toml::node& v, std::string& out, std::string& error) {
    const toml::array* array = v.as_array();
    const std::string what = quoted("java", "search");
    if (!array) {
        error = where(v) + what + " must be an array, such as [{ bundled = \"jre\" }, { env = "
                "\"JAVA_HOME\" }, \"vendors\", \"registry\"]";
        return false;
    }
    std::vector<detail::SearchEntry> entries;
    for (const toml::node& item : *array) {
        if (auto s = item.as_string()) {
            const std::string word = s->get();
            char letter = 0;
            std::vector<std::string> words;
            for (const auto& w : searchWords) {
                words.push_back(w.word);
                if (word == w.word) letter = w.letter;
            }
            if (!letter) {
                error = where(item) + "search entry '" + word + "' is not one of \"vendors\", "
                        "\"registry\", \"path\"" + detail::didYouMean(word, words) +
                        "; a folder is { bundled = '" + word + "' } (beside the executable) or "
                        "{ folder = '" + word + "' }, a variable { env = '" + word + "' }";
                return false;
            }
            entries.push_back({letter, ""});
        } else if (item.is_table()) {
            std::string kind, value;
            if (!tableEntry(item, "an entry of " + what, {"bundled", "folder", "env"}, kind, value,
                            nullptr, error))
                return false;
            if (kind == "bundled") entries.push_back({'B', detail::bundledFolder(value)});
            if (kind == "folder") entries.push_back({'A', value});
            if (kind == "env") entries.push_back({'E', value});
        } else {
            error = where(item) + "each entry of " + what + " must be a string or a table, not " +
                    typeName(item);
            return false;
        }
    }
    out = detail::encodeSearch(entries);
    return true;
}

bool readEmbeddedJars(const toml::node& v, const std::string& baseDir,
                      std::vector<IncludedFile>& out, std::string& error) {
    std::vector<std::string> paths;
    const std::string what = quoted("application", "embedded_jars");
    if (!stringArray(v, what, paths, error)) return false;
    const toml::array& array = *v.as_array();
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        const std::string name = path.substr(path.find_last_of("/\\") + 1);
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const bool archive = lower.size() > 4 && (lower.compare(lower.size() - 4, 4, ".jar") == 0 ||
                                                  lower.compare(lower.size() - 4, 4, ".zip") == 0);
        if (!archive) {
            error = where(*array.get(i)) + "'" + path + "' in " + what + " is not a .jar or .zip "
                    "file; other files can be carried with [[include]]";
            return false;
        }
        IncludedFile file{name, {}};
        if (!detail::checkIncludedName(name, error) ||
            !readFile(detail::joinPath(baseDir, path), file.content, error)) {
            error = where(*array.get(i)) + what + ": " + error;
            return false;
        }
        out.push_back(std::move(file));
    }
    return true;
}

bool readApplicationTable(const toml::node& node, const std::string& baseDir, Collector& entries,
                          StructuredExtras& extras, std::string& error) {
    const toml::table* table = node.as_table();
    if (!table) {
        error = where(node) + "'application' must be a table";
        return false;
    }
    extras.application = true;
    for (auto&& [k, v] : *table) {
        const std::string key(k.str());
        const std::string what = quoted("application", key);
        const std::string label = "'" + key + "' in [application]";
        std::string text;
        int id = 0;
        if (key == "name") {
            if (!stringOf(v, what, text, error)) return false;
            id = ConfigKey::app_name;
        } else if (key == "main_class") {
            if (!stringOf(v, what, text, error)) return false;
            if (!detail::checkMainClass(text, error)) {
                error = where(v) + error;
                return false;
            }
            id = ConfigKey::main_class;
        } else if (key == "kind") {
            if (!stringOf(v, what, text, error)) return false;
            if (text != "gui" && text != "console") {
                error = where(v) + what + " must be \"gui\" (a windowed program: errors in dialogs) "
                        "or \"console\" (a command-line program: errors on standard error), not \"" +
                        text + "\"" + detail::didYouMean(text, {"gui", "console"});
                return false;
            }
            text = text == "gui" ? "1" : "0";
            id = ConfigKey::app_type;
        } else if (key == "class_path") {
            if (!readClassPath(v, text, error)) return false;
            if (text.empty()) continue;
            id = ConfigKey::class_path;
        } else if (key == "vm_options" || key == "arguments") {
            std::vector<std::string> items;
            if (!stringArray(v, what, items, error)) return false;
            if (!detail::joinOptionLine(items, text, error) ||
                (key == "vm_options" && !detail::checkVmOptions(items, error))) {
                error = where(v) + what + ": " + error;
                return false;
            }
            id = key == "vm_options" ? ConfigKey::vm_options : ConfigKey::main_arguments;
        } else if (key == "working_directory") {
            if (!pathOf(v, what, text, error)) return false;
            id = ConfigKey::working_directory;
        } else if (key == "embedded_jars") {
            if (!readEmbeddedJars(v, baseDir, extras.embedded, error)) return false;
            continue;
        } else if (key == "runtime_jar") {
            if (v.is_boolean()) {
                extras.runtimeJarOn = v.as_boolean()->get();
            } else if (v.is_string()) {
                if (!pathOf(v, what, extras.runtimeJarPath, error)) return false;
                extras.runtimeJarOn = true;
            } else {
                error = where(v) + what + " must be true, false or the path of twlruntime.jar, not " +
                        typeName(v);
                return false;
            }
            continue;
        } else if (key == "version") {
            uint64_t number;
            if (!stringOf(v, what, extras.version, error)) return false;
            if (!parseVersionNumber(extras.version, number)) {
                error = where(v) + what + " = \"" + extras.version +
                        "\" must be one to four numbers 0-65535 separated by dots (\"1.2.3\")";
                return false;
            }
            continue;
        } else {
            const BoolKey* b = findSwitch(applicationSwitches, key);
            if (b) {
                if (!readSwitch(*b, v, what, text, id, error)) return false;
            } else {
                error = where(v) + "unknown key '" + key + "' in [application]" +
                        detail::didYouMean(key, applicationKeys);
                return false;
            }
        }
        if (!entries.add(id, label, std::move(text), &v, error)) return false;
    }
    return true;
}

bool readJavaTable(const toml::node& node, Collector& entries, std::string& error) {
    const toml::table* table = node.as_table();
    if (!table) {
        error = where(node) + "'java' must be a table";
        return false;
    }
    for (auto&& [k, v] : *table) {
        const std::string key(k.str());
        const std::string what = quoted("java", key);
        const std::string label = "'" + key + "' in [java]";
        std::string text;
        int id = 0;
        if (key == "min_version" || key == "max_version") {
            // 11 written as a number means the same as "11".
            if (auto i = v.as_integer()) {
                text = std::to_string(i->get());
            } else if (!stringOf(v, what, text, error)) {
                return false;
            }
            if (!detail::checkJavaVersion(text, error)) {
                error = where(v) + what + ": " + error;
                return false;
            }
            text = detail::asReportedJavaVersion(text);
            id = key == "min_version" ? ConfigKey::min_java_version : ConfigKey::max_java_version;
        } else if (key == "search") {
            if (!readSearch(v, text, error)) return false;
            id = ConfigKey::jvm_search_sequence;
        } else if (key == "download_url") {
            if (!stringOf(v, what, text, error)) return false;
            if (!detail::checkDownloadUrl(text, error)) {
                error = where(v) + error;
                return false;
            }
            id = ConfigKey::download_url;
        } else {
            const BoolKey* b = findSwitch(javaSwitches, key);
            if (b) {
                if (!readSwitch(*b, v, what, text, id, error)) return false;
            } else {
                error = where(v) + "unknown key '" + key + "' in [java]" + detail::didYouMean(key, javaKeys);
                return false;
            }
        }
        if (!entries.add(id, label, std::move(text), &v, error)) return false;
    }
    return true;
}

// The launcher shows the 64-bit variants of three messages; a text given only
// for the plain id would never be seen, so it stands for both.
const std::pair<int, int> shownVariants[] = {
    {MessageId::no_jvm, MessageId::no_jvm_bitness},
    {MessageId::env_jvm_invalid, MessageId::env_jvm_invalid_64},
    {MessageId::jvm_damaged, MessageId::jvm_damaged_64},
};

void mirrorShownVariants(MessageList& messages) {
    for (const auto& [plain, shown] : shownVariants) {
        const std::u16string* text = nullptr;
        bool hasShown = false;
        for (const auto& m : messages) {
            if (m.first == plain) text = &m.second;
            hasShown = hasShown || m.first == shown;
        }
        if (text && !hasShown) messages.emplace_back(shown, *text);
    }
    std::stable_sort(messages.begin(), messages.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

bool nonZero(const Collector& entries, int id) {
    const std::string* v = entries.value(id);
    return v && std::strtol(v->c_str(), nullptr, 10) != 0;
}

// Switches that do nothing without another setting.
struct SwitchNeed {
    int key;
    int needs;
    const char* fix;
};
const SwitchNeed switchNeeds[] = {
    {ConfigKey::error_log_enabled, ConfigKey::error_log_file, "set error_log_file too"},
    {ConfigKey::output_log_enabled, ConfigKey::output_log_file, "set output_log_file too"},
    {ConfigKey::activate_running_instance, ConfigKey::single_instance,
     "it works only with single_instance = true"},
    {ConfigKey::global_instance, ConfigKey::single_instance, "it works only with single_instance = true"},
};

// An included file that the launcher puts on the class path: a jar or zip
// directly in its temporary folder or in its "user" folder.
bool onClassPath(const IncludedFile& file) {
    std::string name = file.name;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name.rfind("user\\", 0) == 0) name = name.substr(5);
    const bool archive = name.size() > 4 && (name.compare(name.size() - 4, 4, ".jar") == 0 ||
                                             name.compare(name.size() - 4, 4, ".zip") == 0);
    return archive && name.find('\\') == std::string::npos;
}

std::string fileStem(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// An [application] carries the product runtime unless runtime_jar says otherwise.
bool addRuntimeJar(const TomlOptions& options, const std::string& baseDir, StructuredExtras& extras,
                   std::string& error) {
    if (!extras.application || !extras.runtimeJarOn.value_or(true)) return true;
    IncludedFile runtime{"twlruntime.jar", {}};
    const std::string path = extras.runtimeJarPath.empty() ? options.runtimeJar
                                                           : detail::joinPath(baseDir, extras.runtimeJarPath);
    if (path.empty() || !readFile(path, runtime.content, error)) {
        error = "the product runtime " + (path.empty() ? std::string("twlruntime.jar") : "'" + path + "'") +
                " cannot be read" + (path.empty() ? "" : " (" + error + ")") +
                ": give its path with [application] runtime_jar = 'PATH', or runtime_jar = false "
                "when the class path names it";
        return false;
    }
    extras.embedded.push_back(std::move(runtime));
    return true;
}

// Defaults and completeness of a configuration that `plmpack build` turns into a launcher.
bool completeForBuild(const toml::table& root, const TomlOptions& options, Collector& entries,
                      const StructuredExtras& extras, LauncherConfig& config, std::string& error) {
    if (root.empty()) {
        error = "the configuration is empty: a launcher needs at least\n"
                "  [application]\n  main_class = \"com.example.Main\"\n  class_path = [\"app.jar\"]\n"
                "(see docs/packer.md)";
        return false;
    }
    if (!entries.value(ConfigKey::app_type) &&
        !entries.add(ConfigKey::app_type, "the default kind", "1", nullptr, error))
        return false;
    if (!entries.value(ConfigKey::product_kind) &&
        !entries.add(ConfigKey::product_kind, "the default product kind", "e", nullptr, error))
        return false;
    if (!entries.value(ConfigKey::jvm_search_sequence) &&
        !entries.add(ConfigKey::jvm_search_sequence, "the default search", detail::kDefaultSearch, nullptr, error))
        return false;
    const std::string name = entries.value(ConfigKey::app_name) ? *entries.value(ConfigKey::app_name)
                                                                : fileStem(options.outputName);
    if (!entries.value(ConfigKey::app_name) && !name.empty() &&
        !entries.add(ConfigKey::app_name, "the default name", name, nullptr, error))
        return false;

    // The splash image is shown only with both switches on; a switch set
    // off on purpose stays off.
    const bool splashOff = (entries.value(ConfigKey::splash) && !nonZero(entries, ConfigKey::splash)) ||
                           (entries.value(ConfigKey::splash_native) && !nonZero(entries, ConfigKey::splash_native));
    if (config.resources.splash && !splashOff) {
        for (int id : {ConfigKey::splash, ConfigKey::splash_native})
            if (!entries.value(id) && !entries.add(id, "the splash image", "1", nullptr, error)) return false;
    }
    for (const SwitchNeed& s : switchNeeds) {
        if (nonZero(entries, s.key) &&
            (!entries.value(s.needs) || entries.value(s.needs)->empty() ||
             (keyById(s.needs)->type == ConfigType::Bool && !nonZero(entries, s.needs)))) {
            error = entries.lineOf(s.key) + entries.label(s.key) + " does nothing on its own: " + s.fix;
            return false;
        }
    }

    const std::string* mainClass = entries.value(ConfigKey::main_class);
    if (!mainClass || mainClass->empty()) {
        error = "no main class: add main_class = \"com.example.Main\" to [application]";
        return false;
    }
    bool classPath = entries.value(ConfigKey::class_path) && !entries.value(ConfigKey::class_path)->empty();
    for (const IncludedFile& f : config.includedFiles)
        classPath = classPath || (onClassPath(f) && f.name != "twlruntime.jar");
    if (!classPath) {
        error = "the class path is empty: add class_path = [\"app.jar\"] (jars beside the executable) "
                "or embedded_jars = [\"build/app.jar\"] (jars carried inside it) to [application]";
        return false;
    }

    // A version block asked for names the application; without one, the
    // build replaces the stub's own (see buildFromFiles).
    if (config.resources.version || !extras.version.empty()) {
        VersionInfo info = config.resources.version.value_or(VersionInfo{});
        detail::fillVersionDefaults(info, name, extras.version, options.outputName);
        config.resources.version = std::move(info);
    }
    return true;
}

bool checkRange(const Collector& entries, std::string& error) {
    const std::string* min = entries.value(ConfigKey::min_java_version);
    const std::string* max = entries.value(ConfigKey::max_java_version);
    if (!min || !max || detail::versionRangeUsable(*min, *max)) return true;
    error = entries.lineOf(ConfigKey::max_java_version) + "the maximum Java version " + *max +
            " is below the minimum " + *min + ": no runtime could ever be used";
    return false;
}

// A file saved as UTF-16 reaches the parser as bytes with zeros between them.
bool checkEncoding(const std::string& text, std::string& error) {
    const bool bom = text.size() >= 2 && ((uint8_t(text[0]) == 0xFF && uint8_t(text[1]) == 0xFE) ||
                                          (uint8_t(text[0]) == 0xFE && uint8_t(text[1]) == 0xFF));
    if (bom || text.find('\0') != std::string::npos) {
        error = "the file is UTF-16 (or holds zero bytes); save it as UTF-8 (in Notepad: Save as, "
                "Encoding UTF-8)";
        return false;
    }
    return true;
}

bool fromToml(const std::string& text, const std::string& baseDir, const TomlOptions& options,
              LauncherConfig& out, std::string& error) {
    if (!checkEncoding(text, error)) return false;
    toml::parse_result parsed = toml::parse(std::string_view(text));
    if (!parsed) {
        const auto& e = parsed.error();
        error = "line " + std::to_string(e.source().begin.line) + ": " +
                std::string(e.description());
        // A Windows path in a basic string: "C:\temp" is an unknown escape,
        // "C:\Users" an unfinished \U escape.
        if (error.find("escape sequence") != std::string::npos ||
            error.find("unicode scalar") != std::string::npos)
            error += ": in a basic string \"...\" a backslash starts an escape; write a Windows "
                     "path as a literal string 'C:\\dir' or double each backslash \"C:\\\\dir\"";
        return false;
    }
    const toml::table& root = parsed.table();

    Collector entries("configuration key");
    LauncherConfig config;
    StructuredExtras extras;
    bool defaults = true;
    for (auto&& [k, v] : root) {
        const std::string section(k.str());
        if (section == "application") {
            if (!readApplicationTable(v, baseDir, entries, extras, error)) return false;
        } else if (section == "java") {
            if (!readJavaTable(v, entries, error)) return false;
        } else if (section == "config") {
            if (!readConfigTable(v, entries, error)) return false;
        } else if (section == "version_options") {
            const toml::array* array = tableArray(v, "version_options", error);
            if (!array) return false;
            const std::string label = "'version_options'";
            if (!entries.add(ConfigKey::version_option_count, label, std::to_string(array->size()),
                             &v, error))
                return false;
            int i = 0;
            for (const toml::node& element : *array) {
                std::string prefix, options;
                if (!stringFields(element, "version_options",
                                  {{"prefix", &prefix}, {"options", &options}}, error))
                    return false;
                if (!entries.add(ConfigKey::version_option_prefix_base + 2 * i, label,
                                 std::move(prefix), &element, error) ||
                    !entries.add(ConfigKey::version_option_line_base + 2 * i, label,
                                 std::move(options), &element, error))
                    return false;
                ++i;
            }
        } else if (section == "messages") {
            if (!readMessageTable(v, "messages", true, config.messages, &defaults, error))
                return false;
        } else if (section == "language_set") {
            if (!readLanguageSets(v, config.languageSets, error)) return false;
        } else if (section == "include") {
            if (!readIncludes(v, baseDir, config.includedFiles, error)) return false;
        } else if (section == "resources") {
            if (!readResourcesTable(v, baseDir, config.resources, error)) return false;
        } else if (!v.is_table() && !v.is_array_of_tables()) {
            // A key above every header: the usual slip is a forgotten [application].
            const auto in = [&](const std::vector<std::string>& names) {
                return std::find(names.begin(), names.end(), section) != names.end();
            };
            const char* header = in(applicationKeys) ? "[application]" : in(javaKeys) ? "[java]" : nullptr;
            error = where(v) + "key '" + section + "' stands before any section header" +
                    (header ? std::string(": put it below ") + header
                            : std::string(": keys belong below a header such as [application] or [java]"));
            return false;
        } else {
            error = where(v) + "unknown section '" + section +
                    "' (expected application, java, config, version_options, messages, language_set, "
                    "include, resources)" + detail::didYouMean(section, sectionNames);
            return false;
        }
    }
    if (config.resources.version && config.resources.version->fileVersion.empty()) {
        if (extras.version.empty()) {
            error = "'resources.version' needs 'file_version' (or [application] version)";
            return false;
        }
        config.resources.version->fileVersion = extras.version;
    }
    mirrorShownVariants(config.messages);
    for (LanguageSet& set : config.languageSets) mirrorShownVariants(set.messages);
    if (!checkRange(entries, error)) return false;
    if (options.build && !addRuntimeJar(options, baseDir, extras, error)) return false;
    for (IncludedFile& file : extras.embedded) {
        for (const auto& f : config.includedFiles) {
            if (f.name == file.name) {
                error = "included file name '" + file.name + "' is used twice (embedded_jars, "
                        "runtime_jar or [[include]])";
                return false;
            }
        }
        config.includedFiles.push_back(std::move(file));
    }
    if (!config.includedFiles.empty()) {
        const std::string names = detail::joinIncludedNames(config.includedFiles);
        if (!entries.add(ConfigKey::included_file_count, "'include'",
                         std::to_string(config.includedFiles.size()), nullptr, error) ||
            !entries.add(ConfigKey::included_file_names, "'include'", names, nullptr, error))
            return false;
    }
    if (options.build && !completeForBuild(root, options, entries, extras, config, error)) return false;
    config.entries = entries.sorted();
    if (defaults) config.addDefaultMessages();
    out = std::move(config);
    return true;
}

// ---- Writing ----

// Returns false when the bytes were not UTF-8 and had to be shown as Latin-1.
bool appendString(std::string& out, const std::string& value) {
    std::u16string check;
    std::string text = value;
    bool exact = utf8ToUtf16(value, check);
    if (!exact) {
        text.clear();
        for (unsigned char c : value) {
            if (c < 0x80) {
                text.push_back(static_cast<char>(c));
            } else {
                text.push_back(static_cast<char>(0xC0 | (c >> 6)));
                text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
    }
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    static const char hex[] = "0123456789ABCDEF";
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return exact;
}

void appendLine(std::string& out, const std::string& key, const std::string& value) {
    out += key + " = ";
    if (!appendString(out, value)) out += "  # warning: not UTF-8, shown as Latin-1";
    out += '\n';
}

void appendMessages(std::string& out, const MessageList& messages, const LauncherConfig* defaults) {
    std::map<int, bool> seen;
    for (const auto& [id, text] : messages) {
        if (seen[id]) {
            out += "# warning: message " + std::to_string(id) + " appears again and is left out\n";
            continue;
        }
        seen[id] = true;
        if (defaults) {
            const std::u16string* d = defaults->message(id);
            if (d && *d == text) continue;
        }
        const MessageInfo* m = messageById(id);
        std::string utf8;
        const bool exact = utf16ToUtf8(text, utf8);
        out += m ? std::string(m->name) : "\"" + std::to_string(id) + "\"";
        out += " = ";
        appendString(out, utf8);
        if (!exact) out += "  # warning: unpaired surrogate replaced";
        out += '\n';
    }
}

// ---- The structured form in the dump ----

std::string tomlString(const std::string& value) {
    std::string out;
    appendString(out, value);
    return out;
}

std::string tomlArray(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
    return out + "]";
}

bool isUtf8(const std::string& value) {
    std::u16string check;
    return utf8ToUtf16(value, check);
}

// The structured TOML value of one block entry, or "" where the structured
// form cannot carry it exactly (reading the value back gives the same text).
std::string structuredValue(int id, const std::string& value) {
    std::string error;
    if (!isUtf8(value) || !checkKnownValue(id, value, error)) return "";
    auto path = [&](const std::string& p) {
        return !p.empty() && p.find(';') == std::string::npos && detail::checkPathText("", p, error);
    };
    switch (id) {
        case ConfigKey::app_name:
        case ConfigKey::main_class:
        case ConfigKey::download_url:
            return tomlString(value);
        case ConfigKey::working_directory:
            return path(value) ? tomlString(value) : "";
        case ConfigKey::min_java_version:
        case ConfigKey::max_java_version:
            return value.empty() ? "" : tomlString(value);
        case ConfigKey::app_type:
            return value == "1" ? "\"gui\"" : value == "0" ? "\"console\"" : "";
        case ConfigKey::read_vmoptions_file:
        case ConfigKey::single_instance:
        case ConfigKey::accept_console_option:
        case ConfigKey::jdk_required:
        case ConfigKey::allow_prerelease:
            return value == "1" ? "true" : value == "0" ? "false" : "";
        case ConfigKey::vm_options:
        case ConfigKey::main_arguments: {
            const std::vector<std::string> items = detail::splitOptionLine(value);
            std::string line;
            if (!detail::joinOptionLine(items, line, error) || line != value) return "";
            std::vector<std::string> shown;
            for (const auto& item : items) {
                if (!detail::checkPathText("", item, error)) return "";
                shown.push_back(tomlString(item));
            }
            return tomlArray(shown);
        }
        case ConfigKey::class_path: {
            std::vector<detail::ClassPathEntry> entries;
            detail::decodeClassPath(value, entries, error);
            if (entries.empty() || detail::encodeClassPath(entries) != value) return "";
            std::vector<std::string> shown;
            for (const auto& e : entries) {
                if (e.type == 'D' || !path(e.value)) return "";
                const char* kind = e.type == 'E' ? "env" : e.type == 'S' ? "scan" : "path";
                if (e.type == 'A' && e.required)
                    shown.push_back(tomlString(e.value));
                else
                    shown.push_back(std::string("{ ") + kind + " = " + tomlString(e.value) +
                                    (e.required ? "" : ", optional = true") + " }");
            }
            return tomlArray(shown);
        }
        case ConfigKey::jvm_search_sequence: {
            std::vector<detail::SearchEntry> entries;
            detail::decodeSearch(value, entries, error);
            if (detail::encodeSearch(entries) != value) return "";
            std::vector<std::string> shown;
            for (const auto& e : entries) {
                std::string item;
                for (const auto& w : searchWords)
                    if (e.type == w.letter && e.value.empty()) item = std::string("\"") + w.word + "\"";
                if (e.type == 'B' && path(e.value)) {
                    const std::string folder = e.value.rfind(".\\", 0) == 0 && e.value.size() > 2 &&
                                                       e.value[2] != '.'
                                                   ? e.value.substr(2)
                                                   : e.value;
                    if (detail::bundledFolder(folder) == e.value) item = "{ bundled = " + tomlString(folder) + " }";
                }
                if (e.type == 'A' && path(e.value)) item = "{ folder = " + tomlString(e.value) + " }";
                if (e.type == 'E' && path(e.value)) item = "{ env = " + tomlString(e.value) + " }";
                if (item.empty()) return "";
                shown.push_back(item);
            }
            return tomlArray(shown);
        }
        default:
            return "";
    }
}

struct StructuredKey {
    const char* table;
    const char* key;
    int id;
};
// In the order the dump prints them.
const StructuredKey structuredKeys[] = {
    {"application", "name", ConfigKey::app_name},
    {"application", "kind", ConfigKey::app_type},
    {"application", "main_class", ConfigKey::main_class},
    {"application", "class_path", ConfigKey::class_path},
    {"application", "vm_options", ConfigKey::vm_options},
    {"application", "arguments", ConfigKey::main_arguments},
    {"application", "working_directory", ConfigKey::working_directory},
    {"application", "vmoptions_file", ConfigKey::read_vmoptions_file},
    {"application", "single_instance", ConfigKey::single_instance},
    {"application", "console_option", ConfigKey::accept_console_option},
    {"java", "min_version", ConfigKey::min_java_version},
    {"java", "max_version", ConfigKey::max_java_version},
    {"java", "search", ConfigKey::jvm_search_sequence},
    {"java", "jdk_required", ConfigKey::jdk_required},
    {"java", "allow_prerelease", ConfigKey::allow_prerelease},
    {"java", "download_url", ConfigKey::download_url},
};

// [application] and [java] for the entries they can carry; those ids go into `shown`.
std::string structuredTables(const LauncherConfig& c, std::map<int, bool>& shown) {
    std::map<int, int> count;
    for (const auto& entry : c.entries) ++count[entry.first];
    std::string out;
    for (const char* table : {"application", "java"}) {
        std::string body;
        for (const StructuredKey& k : structuredKeys) {
            const std::string* value = c.get(k.id);
            if (std::string(k.table) != table || !value || count[k.id] != 1) continue;
            const std::string text = structuredValue(k.id, *value);
            if (text.empty()) continue;
            body += std::string(k.key) + " = " + text + "\n";
            shown[k.id] = true;
        }
        // The included files are listed below as [[include]]; a rebuild must not add the runtime again.
        if (std::string(table) == "application" && !body.empty())
            body += "runtime_jar = false\n";
        if (!body.empty()) out += "\n[" + std::string(table) + "]\n" + body;
    }
    return out;
}

// Keys 10200.. are shown as [[version_options]] only when they form a
// complete list; anything else stays visible as plain keys.
int versionOptionCount(const LauncherConfig& c) {
    const std::string* countText = c.get(ConfigKey::version_option_count);
    int64_t count;
    if (!countText || !parseCanonicalInteger(*countText, count) || count < 1 || count > 100000)
        return 0;
    for (int64_t i = 0; i < 2 * count; ++i)
        if (!c.get(ConfigKey::version_option_prefix_base + static_cast<int>(i))) return 0;
    return static_cast<int>(count);
}

bool includeKeysMatch(const LauncherConfig& c) {
    if (c.includedFiles.empty()) return false;
    const std::string names = detail::joinIncludedNames(c.includedFiles);
    const std::string* count = c.get(ConfigKey::included_file_count);
    const std::string* list = c.get(ConfigKey::included_file_names);
    return count && *count == std::to_string(c.includedFiles.size()) && list && *list == names;
}

}  // namespace

bool configFromToml(const std::string& tomlText, const std::string& baseDir, LauncherConfig& out,
                    std::string& error) {
    return configFromToml(tomlText, baseDir, TomlOptions{}, out, error);
}

bool configFromToml(const std::string& tomlText, const std::string& baseDir, const TomlOptions& options,
                    LauncherConfig& out, std::string& error) {
    try {
        return fromToml(tomlText, baseDir, options, out, error);
    } catch (const std::exception& e) {
        error = std::string("cannot read configuration: ") + e.what();
    } catch (...) {
        error = "cannot read configuration";
    }
    return false;
}

std::string configToToml(const LauncherConfig& c) {
    std::string out = "# plmpack configuration\n";
    const int versionCount = versionOptionCount(c);
    const bool includeKeys = includeKeysMatch(c);

    std::map<int, bool> seen;
    out += structuredTables(c, seen);
    std::string body;
    std::map<int, bool> repeated;
    for (const auto& [id, value] : c.entries) {
        if (repeated[id]) {
            body += "# warning: key " + std::to_string(id) + " appears again and is left out\n";
            continue;
        }
        repeated[id] = true;
        if (seen[id]) continue;
        if (versionCount && id >= ConfigKey::version_option_count &&
            id <= ConfigKey::version_option_count + 2 * versionCount)
            continue;
        if (includeKeys &&
            (id == ConfigKey::included_file_count || id == ConfigKey::included_file_names))
            continue;
        const KeyInfo* key = keyById(id);
        std::string invalid;
        if (key && !checkKnownValue(id, value, invalid)) key = nullptr;  // the reader would refuse the name
        int64_t number;
        if (key && key->type == ConfigType::Bool && (value == "1" || value == "0")) {
            body += std::string(key->name) + " = " + (value == "1" ? "true" : "false") + "\n";
        } else if (key && key->type != ConfigType::Text && parseCanonicalInteger(value, number)) {
            body += std::string(key->name) + " = " + value + "\n";
        } else if (key && key->type == ConfigType::Text) {
            appendLine(body, key->name, value);
        } else {
            appendLine(body, "\"" + std::to_string(id) + "\"", value);
        }
    }
    if (!body.empty()) out += "\n[config]\n" + body;

    for (int i = 0; i < versionCount; ++i) {
        out += "\n[[version_options]]\n";
        appendLine(out, "prefix", *c.get(ConfigKey::version_option_prefix_base + 2 * i));
        appendLine(out, "options", *c.get(ConfigKey::version_option_line_base + 2 * i));
    }

    // Leave out the default texts when all of them are there; otherwise say
    // so and list every message, so that a rebuild gives the same list.
    bool allDefaults = true;
    for (const auto& m : messageNames) allDefaults = allDefaults && c.message(m.id);
    body.clear();
    if (!allDefaults) body += "defaults = false\n";
    LauncherConfig defaults;
    defaults.entries = c.entries;
    defaults.addDefaultMessages();
    appendMessages(body, c.messages, allDefaults ? &defaults : nullptr);
    if (!body.empty()) out += "\n[messages]\n" + body;

    for (const auto& set : c.languageSets) {
        out += "\n[[language_set]]\n";
        appendLine(out, "code", set.code);
        if (!set.messages.empty()) {
            out += "[language_set.messages]\n";
            appendMessages(out, set.messages, nullptr);
        }
    }

    for (const auto& file : c.includedFiles) {
        out += "\n[[include]]\n";
        appendLine(out, "name", file.name);
        std::string source = file.name;
        std::replace(source.begin(), source.end(), '\\', '/');
        appendLine(out, "source", source);
        out += "# " + std::to_string(file.content.size()) + " bytes\n";
    }
    return out;
}

}  // namespace plmpack
