// The TOML that `plmpack dump` prints: structured tables where they carry a value exactly, flat keys otherwise.
#include <algorithm>
#include <cstdint>
#include <map>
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
        for (const KeyRow& k : keyTable()) {
            const std::string* value = k.id ? c.get(k.id) : nullptr;
            if (!k.table || std::string(k.table) != table || !value || count[k.id] != 1) continue;
            std::string text = structuredValue(k, *value);
            if (k.id == ConfigKey::app_type && isService) {
                text = "\"service\"";
                shown[ConfigKey::service] = true;
            }
            if (text.empty()) continue;
            body += std::string(k.name) + " = " + text + "\n";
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
