// The TOML that `plmpack dump` prints: structured tables where they carry a value exactly, flat keys otherwise.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "toml/toml_reading.h"

namespace plmpack::toml_detail {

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
        case ConfigKey::extraction:
            return value == "1" ? "\"cache\"" : value == "0" ? "\"per_run\"" : "";
        case ConfigKey::startup_cache:
            return value == "0" ? "\"auto\"" : value == "1" ? "\"off\"" : value == "2" ? "\"aot\"" : "";
        case ConfigKey::service_name:
        case ConfigKey::service_display_name:
        case ConfigKey::service_description:
        case ConfigKey::service_account:
        case ConfigKey::service_stop_method:
            return isUtf8(value) ? tomlString(value) : "";
        case ConfigKey::service_start: {
            const char* const words[] = {"auto", "delayed", "manual", "disabled"};
            for (int i = 0; i < 4; ++i)
                if (value == std::to_string(i)) return tomlString(words[i]);
            return "";
        }
        case ConfigKey::service_stop_timeout: {
            int64_t seconds;
            return parseCanonicalInteger(value, seconds) && seconds > 0 ? value : "";
        }
        case ConfigKey::service_dependencies: {
            std::vector<std::string> shown;
            size_t start = 0;
            while (start <= value.size()) {
                const size_t slash = value.find('/', start);
                const std::string name = value.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
                if (name.empty() || !isUtf8(name)) return "";
                shown.push_back(tomlString(name));
                if (slash == std::string::npos) break;
                start = slash + 1;
            }
            return tomlArray(shown);
        }
        case ConfigKey::read_vmoptions_file:
        case ConfigKey::single_instance:
        case ConfigKey::accept_console_option:
        case ConfigKey::jdk_required:
        case ConfigKey::allow_prerelease:
        case ConfigKey::restart_on_crash:
            return value == "1" ? "true" : value == "0" ? "false" : "";
        case ConfigKey::app_user_model_id:
            return tomlString(value);
        case ConfigKey::max_restarts:
        case ConfigKey::max_heap_percent:
        case ConfigKey::initial_heap_percent:
        case ConfigKey::max_heap_min_mb:
        case ConfigKey::max_heap_max_mb:
            return value;  // checked above: a plain decimal number
        case ConfigKey::restart_exit_codes: {
            std::vector<uint32_t> codes;
            detail::decodeExitCodes(value, codes, error);
            if (codes.empty() || detail::encodeExitCodes(codes) != value) return "";
            std::vector<std::string> shown;
            for (uint32_t code : codes) shown.push_back(std::to_string(code));
            return tomlArray(shown);
        }
        case ConfigKey::environment: {
            std::vector<std::pair<std::string, std::string>> variables;
            detail::decodeEnvironment(value, variables, error);
            if (variables.empty()) return "";
            std::string table = "{ ";
            for (size_t i = 0; i < variables.size(); ++i) {
                const std::string& name = variables[i].first;
                const bool bare = std::all_of(name.begin(), name.end(), [](unsigned char c) {
                    return std::isalnum(c) || c == '_' || c == '-';
                });
                table += (i ? ", " : "") + (bare ? name : tomlString(name)) + " = " + tomlString(variables[i].second);
            }
            return table + " }";
        }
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
    {"application", "environment", ConfigKey::environment},
    {"application", "app_user_model_id", ConfigKey::app_user_model_id},
    {"application", "restart_exit_codes", ConfigKey::restart_exit_codes},
    {"application", "restart_on_crash", ConfigKey::restart_on_crash},
    {"application", "max_restarts", ConfigKey::max_restarts},
    {"application", "extraction", ConfigKey::extraction},
    {"java", "min_version", ConfigKey::min_java_version},
    {"java", "max_version", ConfigKey::max_java_version},
    {"java", "search", ConfigKey::jvm_search_sequence},
    {"java", "jdk_required", ConfigKey::jdk_required},
    {"java", "allow_prerelease", ConfigKey::allow_prerelease},
    {"java", "download_url", ConfigKey::download_url},
    {"java", "max_heap_percent", ConfigKey::max_heap_percent},
    {"java", "initial_heap_percent", ConfigKey::initial_heap_percent},
    {"java", "max_heap_min_mb", ConfigKey::max_heap_min_mb},
    {"java", "max_heap_max_mb", ConfigKey::max_heap_max_mb},
    {"java", "startup_cache", ConfigKey::startup_cache},
    {"service", "name", ConfigKey::service_name},
    {"service", "display_name", ConfigKey::service_display_name},
    {"service", "description", ConfigKey::service_description},
    {"service", "start", ConfigKey::service_start},
    {"service", "account", ConfigKey::service_account},
    {"service", "stop_method", ConfigKey::service_stop_method},
    {"service", "stop_timeout", ConfigKey::service_stop_timeout},
    {"service", "dependencies", ConfigKey::service_dependencies},
};

// restart_on_failure = { ... } when its keys read back exactly; empty otherwise.
std::string restartTable(const LauncherConfig& c, std::map<int, int>& count, std::map<int, bool>& shown) {
    const std::pair<const char*, int> fields[] = {{"delay", ConfigKey::service_restart_delay},
                                                  {"count", ConfigKey::service_restart_count},
                                                  {"reset", ConfigKey::service_restart_reset}};
    std::string inner;
    for (const auto& [name, id] : fields) {
        const std::string* value = c.get(id);
        if (!value) continue;
        int64_t number;
        if (count[id] != 1 || !parseCanonicalInteger(*value, number) || number < 0) return "";
        inner += std::string(inner.empty() ? "" : ", ") + name + " = " + *value;
    }
    if (inner.empty() || !c.get(ConfigKey::service_restart_count)) return "";
    for (const auto& field : fields)
        if (c.get(field.second)) shown[field.second] = true;
    return "restart_on_failure = { " + inner + " }\n";
}

// [application], [java] and [service] for the entries they can carry; those ids go into `shown`.
std::string structuredTables(const LauncherConfig& c, std::map<int, bool>& shown) {
    std::map<int, int> count;
    for (const auto& entry : c.entries) ++count[entry.first];
    std::string out;
    const std::string* service = c.get(ConfigKey::service);
    const std::string* kind = c.get(ConfigKey::app_type);
    const bool isService = service && *service == "1" && count[ConfigKey::service] == 1 && kind && *kind == "0" &&
                           count[ConfigKey::app_type] == 1;
    for (const char* table : {"application", "java", "service"}) {
        std::string body;
        for (const StructuredKey& k : structuredKeys) {
            const std::string* value = c.get(k.id);
            if (std::string(k.table) != table || !value || count[k.id] != 1) continue;
            std::string text = structuredValue(k.id, *value);
            if (k.id == ConfigKey::app_type && isService) {
                text = "\"service\"";
                shown[ConfigKey::service] = true;
            }
            if (text.empty()) continue;
            body += std::string(k.key) + " = " + text + "\n";
            shown[k.id] = true;
        }
        if (std::string(table) == "service") body += restartTable(c, count, shown);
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

}  // namespace plmpack::toml_detail

namespace plmpack {

using namespace toml_detail;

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
        // A build computes the same hash again from the same files.
        if (includeKeys && id == ConfigKey::included_files_hash && value == includedFilesHash(c.includedFiles))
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
