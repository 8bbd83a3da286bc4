// [application]: the structured table of what the launcher runs.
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

const std::vector<std::string> applicationKeys = {
    "name", "main_class", "kind", "class_path", "vm_options", "arguments", "working_directory",
    "vmoptions_file", "single_instance", "console_option", "embedded_jars", "runtime_jar", "version",
    "extraction"};

const BoolKey applicationSwitches[] = {{"vmoptions_file", ConfigKey::read_vmoptions_file},
                                       {"single_instance", ConfigKey::single_instance},
                                       {"console_option", ConfigKey::accept_console_option}};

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
            if (kind == "scan" && entry.value.find_first_of("*?") != std::string::npos) {
                error = where(item) + "{ scan = '" + entry.value + "' } in " + what +
                        " takes a folder, not a pattern: { scan = \"lib\" } puts every jar, then every zip "
                        "of lib on the class path";
                return false;
            }
        } else {
            error = where(item) + "each item of " + what + " must be a path or a table such as "
                    "{ env = \"ACME_PLUGINS\", optional = true }, not " + typeName(item);
            return false;
        }
        // "lib/*.jar" as Launch4j and java.exe users write it: a scan of lib.
        bool pattern = false;
        std::string folder;
        if (entry.type == 'A' && !detail::classPathPattern(entry.value, pattern, folder, error)) {
            error = where(item) + what + ": " + error;
            return false;
        }
        if (pattern) {
            entry.type = 'S';
            entry.value = folder;
        }
        entries.push_back(std::move(entry));
    }
    out = detail::encodeClassPath(entries);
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
        } else if (key == "extraction") {
            if (!stringOf(v, what, text, error)) return false;
            if (text != "per_run" && text != "cache") {
                error = where(v) + what + " must be \"per_run\" (the included files go to a temporary folder "
                        "of each run, removed at its end) or \"cache\" (they stay in a per-user folder that "
                        "later starts reuse), not \"" + text + "\"" + detail::didYouMean(text, {"per_run", "cache"});
                return false;
            }
            text = text == "cache" ? "1" : "0";
            id = ConfigKey::extraction;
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
            if (key == "vm_options") {
                for (const std::string& warning : detail::joinedOptionWarnings(items))
                    extras.warnings.push_back(where(v) + what + ": " + warning);
            }
            id = key == "vm_options" ? ConfigKey::vm_options : ConfigKey::main_arguments;
        } else if (key == "working_directory") {
            if (!pathOf(v, what, text, error)) return false;
            id = ConfigKey::working_directory;
        } else if (key == "embedded_jars") {
            if (!readEmbeddedJars(v, baseDir, extras.embedded, error) ||
                !stringArray(v, what, extras.embeddedJars, error))
                return false;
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

}  // namespace plmpack::toml_detail
