// TOML <-> LauncherConfig. toml++ runs without exceptions here
// (TOML_EXCEPTIONS=0, set for this file only), so parse errors come back as values.
#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>

#include <toml++/toml.h>

#include "format/config_keys.h"
#include "format/message_ids.h"
#include "internal.h"
#include "plmpack/plmpack.h"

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
        return true;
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
    std::vector<std::pair<int, std::string>> values_;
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
            return false;
    }
    return false;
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
        } else {
            error = where(v) + "unknown configuration key '" + name + "'";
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
    if (info.fileVersion.empty()) {
        error = where(node) + "'resources.version' needs 'file_version'";
        return false;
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

bool fromToml(const std::string& text, const std::string& baseDir, LauncherConfig& out,
              std::string& error) {
    toml::parse_result parsed = toml::parse(std::string_view(text));
    if (!parsed) {
        const auto& e = parsed.error();
        error = "line " + std::to_string(e.source().begin.line) + ": " +
                std::string(e.description());
        return false;
    }
    const toml::table& root = parsed.table();

    Collector entries("configuration key");
    LauncherConfig config;
    bool defaults = true;
    for (auto&& [k, v] : root) {
        const std::string section(k.str());
        if (section == "config") {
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
        } else {
            error = where(v) + "unknown section '" + section +
                    "' (expected config, version_options, messages, language_set, include, resources)";
            return false;
        }
    }
    if (!config.includedFiles.empty()) {
        std::string names;
        for (size_t i = 0; i < config.includedFiles.size(); ++i)
            names += (i ? ";" : "") + config.includedFiles[i].name;
        if (!entries.add(ConfigKey::included_file_count, "'include'",
                         std::to_string(config.includedFiles.size()), nullptr, error) ||
            !entries.add(ConfigKey::included_file_names, "'include'", names, nullptr, error))
            return false;
    }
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

void appendMessages(std::string& out, const MessageList& messages, bool skipDefaults) {
    std::map<int, bool> seen;
    for (const auto& [id, text] : messages) {
        if (seen[id]) {
            out += "# warning: message " + std::to_string(id) + " appears again and is left out\n";
            continue;
        }
        seen[id] = true;
        if (skipDefaults) {
            LauncherConfig defaults;
            defaults.addDefaultMessages();
            const std::u16string* d = defaults.message(id);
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
    std::string names;
    for (size_t i = 0; i < c.includedFiles.size(); ++i)
        names += (i ? ";" : "") + c.includedFiles[i].name;
    const std::string* count = c.get(ConfigKey::included_file_count);
    const std::string* list = c.get(ConfigKey::included_file_names);
    return count && *count == std::to_string(c.includedFiles.size()) && list && *list == names;
}

}  // namespace

bool configFromToml(const std::string& tomlText, const std::string& baseDir, LauncherConfig& out,
                    std::string& error) {
    try {
        return fromToml(tomlText, baseDir, out, error);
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

    std::string body;
    std::map<int, bool> seen;
    for (const auto& [id, value] : c.entries) {
        if (seen[id]) {
            body += "# warning: key " + std::to_string(id) + " appears again and is left out\n";
            continue;
        }
        seen[id] = true;
        if (versionCount && id >= ConfigKey::version_option_count &&
            id <= ConfigKey::version_option_count + 2 * versionCount)
            continue;
        if (includeKeys &&
            (id == ConfigKey::included_file_count || id == ConfigKey::included_file_names))
            continue;
        const KeyInfo* key = keyById(id);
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
    appendMessages(body, c.messages, allDefaults);
    if (!body.empty()) out += "\n[messages]\n" + body;

    for (const auto& set : c.languageSets) {
        out += "\n[[language_set]]\n";
        appendLine(out, "code", set.code);
        if (!set.messages.empty()) {
            out += "[language_set.messages]\n";
            appendMessages(out, set.messages, false);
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
