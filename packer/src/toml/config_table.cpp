// The flat [config] table: keys by name or raw id, and the checks of known values.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "toml/toml_reading.h"

namespace plmpack::toml_detail {

// Flat keys whose structured form takes an array.
const std::pair<int, const char*> listKeys[] = {
    {ConfigKey::class_path, "[application] class_path = [...]"},
    {ConfigKey::vm_options, "[application] vm_options = [...]"},
    {ConfigKey::main_arguments, "[application] arguments = [...]"},
    {ConfigKey::jvm_search_sequence, "[java] search = [...]"},
    {ConfigKey::restart_exit_codes, "[application] restart_exit_codes = [...]"},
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
        case ConfigKey::startup_cache:
            if (value == "0" || value == "1" || value == "2") return true;
            error = "must be 0 (auto), 1 (off) or 2 (aot), not " + value;
            return false;
        case ConfigKey::vm_options:
            return detail::checkVmOptions(detail::splitOptionLine(value), error);
        case ConfigKey::download_url:
            return detail::checkDownloadUrl(value, error);
        case ConfigKey::product_kind:
            if (value == "e" || value == "i") return true;
            error = "product kind '" + value + "' must be \"e\" (an application) or \"i\" (an installer)";
            return false;
        case ConfigKey::environment: {
            std::vector<std::pair<std::string, std::string>> variables;
            return detail::decodeEnvironment(value, variables, error);
        }
        case ConfigKey::restart_exit_codes: {
            std::vector<uint32_t> codes;
            return detail::decodeExitCodes(value, codes, error);
        }
        case ConfigKey::max_heap_percent:
        case ConfigKey::initial_heap_percent:
            return detail::checkIntegerText("a heap share in percent", value, 1, 100, error);
        case ConfigKey::max_heap_min_mb:
        case ConfigKey::max_heap_max_mb:
            return detail::checkIntegerText("a heap size in MB", value, 1, INT32_MAX, error);
        case ConfigKey::max_restarts:
            return detail::checkIntegerText("max_restarts", value, 0, detail::kMaxRestartsLimit, error);
        case ConfigKey::app_user_model_id:
            return detail::checkAppUserModelId(value, error);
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

}  // namespace plmpack::toml_detail
