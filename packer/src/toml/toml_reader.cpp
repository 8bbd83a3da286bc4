// A configuration file's tables, each to its reader, into a LauncherConfig. toml++ runs
// without exceptions (TOML_EXCEPTIONS=0), so parse errors come back as values.
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toml/toml_reading.h"

namespace plmpack::toml_detail {

const std::vector<std::string> sectionNames = {"application", "java",    "config",  "version_options", "messages",
                                               "language_set", "include", "resources", "service"};

bool checkRange(const Collector& entries, std::string& error) {
    const std::string* min = entries.value(ConfigKey::min_java_version);
    const std::string* max = entries.value(ConfigKey::max_java_version);
    if (!min || !max || detail::versionRangeUsable(*min, *max)) return true;
    error = entries.lineOf(ConfigKey::max_java_version) + "the maximum Java version " + *max +
            " is below the minimum " + *min + ": no runtime could ever be used";
    return false;
}

namespace {

// [[version_options]]: key 10200 counts them, each gives a prefix and its options.
bool readVersionOptions(const toml::node& v, Collector& entries, std::string& error) {
    const toml::array* array = tableArray(v, "version_options", error);
    if (!array) return false;
    const std::string label = "'version_options'";
    if (!entries.add(ConfigKey::version_option_count, label, std::to_string(array->size()), &v, error))
        return false;
    int i = 0;
    for (const toml::node& element : *array) {
        std::string prefix, options;
        if (!stringFields(element, "version_options", {{"prefix", &prefix}, {"options", &options}}, error))
            return false;
        if (!entries.add(ConfigKey::version_option_prefix_base + 2 * i, label, std::move(prefix), &element, error) ||
            !entries.add(ConfigKey::version_option_line_base + 2 * i, label, std::move(options), &element, error))
            return false;
        ++i;
    }
    return true;
}

// A key above every header: the usual slip is a forgotten [application].
std::string keyBeforeHeader(const std::string& key, const toml::node& v) {
    const char* header = rowByName("application", key) ? "[application]"
                         : rowByName("java", key)      ? "[java]"
                         : rowByName("service", key)   ? "[service]"
                                                       : nullptr;
    return where(v) + "key '" + key + "' stands before any section header" +
           (header ? std::string(": put it below ") + header
                   : std::string(": keys belong below a header such as [application] or [java]"));
}

std::string parseError(const toml::parse_error& e) {
    std::string error = "line " + std::to_string(e.source().begin.line) + ": " + std::string(e.description());
    // A Windows path in a basic string: "C:\temp" is an unknown escape,
    // "C:\Users" an unfinished \U escape.
    if (error.find("escape sequence") != std::string::npos || error.find("unicode scalar") != std::string::npos)
        error += ": in a basic string \"...\" a backslash starts an escape; write a Windows "
                 "path as a literal string 'C:\\dir' or double each backslash \"C:\\\\dir\"";
    return error;
}

}  // namespace

// The embedded jars join the [[include]] files, and keys 2002 and 2003 list them all.
bool addIncludedFiles(TomlReading& r, std::string& error) {
    StructuredExtras& extras = r.extras;
    Collector& entries = r.entries;
    LauncherConfig& config = r.config;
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
    if (config.includedFiles.empty()) return true;
    const std::string names = detail::joinIncludedNames(config.includedFiles);
    return entries.add(ConfigKey::included_file_count, "'include'", std::to_string(config.includedFiles.size()),
                       nullptr, error) &&
           entries.add(ConfigKey::included_file_names, "'include'", names, nullptr, error);
}

bool readConfiguration(const std::string& text, const std::string& baseDir, TomlReading& r, std::string& error) {
    if (!checkEncoding(text, error)) return false;
    toml::parse_result parsed = toml::parse(std::string_view(text));
    if (!parsed) {
        error = parseError(parsed.error());
        return false;
    }
    r.root = std::move(parsed.table());
    Collector& entries = r.entries;
    LauncherConfig& config = r.config;
    StructuredExtras& extras = r.extras;
    for (auto&& [k, v] : r.root) {
        const std::string section(k.str());
        if (section == "application" || section == "java" || section == "service") {
            if (!readKeyTable(section, v, baseDir, entries, extras, error)) return false;
        } else if (section == "config") {
            if (!readConfigTable(v, entries, error)) return false;
        } else if (section == "version_options") {
            if (!readVersionOptions(v, entries, error)) return false;
        } else if (section == "messages") {
            if (!readMessageTable(v, "messages", true, config.messages, &r.defaults, error))
                return false;
        } else if (section == "language_set") {
            if (!readLanguageSets(v, config.languageSets, error)) return false;
        } else if (section == "include") {
            if (!readIncludes(v, baseDir, config.includedFiles, error)) return false;
        } else if (section == "resources") {
            if (!readResourcesTable(v, baseDir, config.resources, error)) return false;
        } else if (!v.is_table() && !v.is_array_of_tables()) {
            error = keyBeforeHeader(section, v);
            return false;
        } else {
            error = where(v) + "unknown section '" + section +
                    "' (expected application, java, config, version_options, messages, language_set, "
                    "include, resources, service)" + detail::didYouMean(section, sectionNames);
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
    return checkRange(entries, error) && checkService(entries, extras, error);
}

void finishConfiguration(TomlReading& r, const TomlOptions& options, LauncherConfig& out) {
    r.config.entries = r.entries.sorted();
    if (r.defaults) r.config.addDefaultMessages();
    if (options.warnings) *options.warnings = std::move(r.extras.warnings);
    out = std::move(r.config);
}

}  // namespace plmpack::toml_detail

namespace plmpack {

using namespace toml_detail;

bool configFromToml(const std::string& tomlText, const std::string& baseDir, LauncherConfig& out,
                    std::string& error) {
    return configFromToml(tomlText, baseDir, TomlOptions{}, out, error);
}

bool configFromToml(const std::string& tomlText, const std::string& baseDir, const TomlOptions& options,
                    LauncherConfig& out, std::string& error) {
    try {
        TomlReading r;
        if (!readConfiguration(tomlText, baseDir, r, error) || !addIncludedFiles(r, error)) return false;
        finishConfiguration(r, options, out);
        return true;
    } catch (const std::exception& e) {
        error = std::string("cannot read configuration: ") + e.what();
    } catch (...) {
        error = "cannot read configuration";
    }
    return false;
}

}  // namespace plmpack
