// The key table: for every key of the structured tables, and every [config]
// key whose value the packer checks, how it is read, checked, dumped and
// described in the schema. The readers of [application], [java] and
// [service], checkKnownValue, dump and the schema check all go by it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "format/product.h"
#include "toml/toml_reading.h"

namespace plmpack::toml_detail {

namespace {

constexpr int64_t kMaxStopTimeoutSeconds = 3600;

KeyRow text(const char* table, const char* name, int id, ReadFn read = readText, CheckFn check = nullptr,
            const char* defaultValue = nullptr) {
    return {table, name, id, read, check, dumpText, "string", 0, 0, {}, "", defaultValue};
}

KeyRow path(const char* table, const char* name, int id) {
    return {table, name, id, readPath, checkPath, dumpPath, "string"};
}

KeyRow onOff(const char* table, const char* name, int id) {
    return {table, name, id, readSwitch, nullptr, dumpSwitch, "boolean", 0, 0, {}, "", "false"};
}

KeyRow integer(const char* table, const char* name, int id, int64_t min, int64_t max, const char* rangeLabel,
               const char* defaultValue = nullptr) {
    return {table,   name, id, readInteger, rangeLabel ? checkRangeText : nullptr, dumpInteger, "integer", min, max,
            {},      "",   defaultValue, rangeLabel ? rangeLabel : ""};
}

KeyRow words(const char* table, const char* name, int id, ReadFn read, std::vector<Word> words, const char* meaning,
             const char* defaultValue, CheckFn check = nullptr) {
    return {table, name, id, read, check, dumpWord, "enum", 0, 0, std::move(words), meaning, defaultValue};
}

KeyRow special(const char* table, const char* name, int id, ReadFn read, CheckFn check, DumpFn dump,
               const char* schema, const char* defaultValue = nullptr) {
    return {table, name, id, read, check, dump, schema, 0, 0, {}, "", defaultValue};
}

// A [config] key with a check beyond its type and no structured name.
KeyRow flat(int id, CheckFn check) { return {nullptr, "", id, nullptr, check, nullptr, ""}; }

// In the order dump prints them; "did you mean" takes the first of equally near names.
const std::vector<KeyRow> rows = {
    text("application", "name", ConfigKey::app_name),
    words("application", "kind", ConfigKey::app_type, readKind, {{"gui", "1"}, {"console", "0"}, {"service", "0"}},
          "\"gui\" (a windowed program: errors in dialogs) or \"console\" (a command-line program: errors on "
          "standard error), or \"service\" for a Windows service (see [service])",
          "\"gui\""),
    text("application", "main_class", ConfigKey::main_class, readMainClass, knownMainClass),
    special("application", "class_path", ConfigKey::class_path, readClassPath, knownClassPath, dumpClassPath, "array"),
    special("application", "vm_options", ConfigKey::vm_options, readOptionLine, knownVmOptions, dumpOptionLine,
            "array"),
    special("application", "arguments", ConfigKey::main_arguments, readOptionLine, nullptr, dumpOptionLine, "array"),
    path("application", "working_directory", ConfigKey::working_directory),
    onOff("application", "vmoptions_file", ConfigKey::read_vmoptions_file),
    onOff("application", "single_instance", ConfigKey::single_instance),
    onOff("application", "console_option", ConfigKey::accept_console_option),
    special("application", "environment", ConfigKey::environment, readEnvironment, knownEnvironment,
            dumpEnvironment, "object"),
    text("application", "app_user_model_id", ConfigKey::app_user_model_id, readAppUserModelId,
         knownAppUserModelId),
    special("application", "restart_exit_codes", ConfigKey::restart_exit_codes, readExitCodes, knownExitCodes,
            dumpExitCodes, "array"),
    onOff("application", "restart_on_crash", ConfigKey::restart_on_crash),
    integer("application", "max_restarts", ConfigKey::max_restarts, 0, kMaxRestartsLimit, "max_restarts", "3"),
    words("application", "extraction", ConfigKey::extraction, readWord, {{"per_run", "0"}, {"cache", "1"}},
          "\"per_run\" (the included files go to a temporary folder of each run, removed at its end) or \"cache\" "
          "(they stay in a per-user folder that later starts reuse)",
          "\"per_run\""),
    // Not block entries of their own: the included files, the version block.
    special("application", "embedded_jars", 0, readEmbeddedJars, nullptr, nullptr, "array"),
    special("application", "runtime_jar", 0, readRuntimeJar, nullptr, nullptr, "boolean|string", "true"),
    special("application", "version", 0, readVersion, nullptr, nullptr, "string", "\"1.0\""),

    special("java", "min_version", ConfigKey::min_java_version, readJavaVersion, knownJavaVersion, dumpJavaVersion,
            "string|integer"),
    special("java", "max_version", ConfigKey::max_java_version, readJavaVersion, knownJavaVersion, dumpJavaVersion,
            "string|integer"),
    special("java", "search", ConfigKey::jvm_search_sequence, readSearch, knownSearch, dumpSearch, "array"),
    onOff("java", "jdk_required", ConfigKey::jdk_required),
    onOff("java", "allow_prerelease", ConfigKey::allow_prerelease),
    text("java", "download_url", ConfigKey::download_url, readDownloadUrl, knownDownloadUrl),
    integer("java", "max_heap_percent", ConfigKey::max_heap_percent, 1, kMaxHeapPercent, "a heap share in percent"),
    integer("java", "initial_heap_percent", ConfigKey::initial_heap_percent, 1, kMaxHeapPercent, "a heap share in percent"),
    integer("java", "max_heap_min_mb", ConfigKey::max_heap_min_mb, 1, INT32_MAX, "a heap size in MB"),
    integer("java", "max_heap_max_mb", ConfigKey::max_heap_max_mb, 1, INT32_MAX, "a heap size in MB"),
    words("java", "startup_cache", ConfigKey::startup_cache, readWord, {{"auto", "0"}, {"off", "1"}, {"aot", "2"}},
          "\"auto\" (a class-data sharing archive of the application's classes, kept per user, on Java 13 and "
          "later), \"off\" (none) or \"aot\" (the AOT cache on Java 25 and later, else as \"auto\")",
          "\"auto\"", knownStartupCache),

    text("service", "name", ConfigKey::service_name, readServiceName, knownServiceName),
    text("service", "display_name", ConfigKey::service_display_name, readDisplayName),
    text("service", "description", ConfigKey::service_description),
    words("service", "start", ConfigKey::service_start, readWord,
          {{"auto", "0"}, {"delayed", "1"}, {"manual", "2"}, {"disabled", "3"}},
          "\"auto\", \"delayed\", \"manual\" or \"disabled\"", "\"auto\""),
    text("service", "account", ConfigKey::service_account, readText, nullptr, "\"LocalSystem\""),
    text("service", "stop_method", ConfigKey::service_stop_method, readStopMethod),
    {"service", "stop_timeout", ConfigKey::service_stop_timeout, readStopTimeout, nullptr, dumpInteger, "integer",
     1, kMaxStopTimeoutSeconds, {}, "", "30"},
    special("service", "dependencies", ConfigKey::service_dependencies, readDependencies, nullptr,
            dumpDependencies, "array"),
    // delay, count and reset: three entries, dumped together by restartTable.
    special("service", "restart_on_failure", 0, readRestart, nullptr, nullptr, "object"),
    onOff("service", "require_protected_folder", ConfigKey::service_require_protected_folder),

    flat(ConfigKey::product_kind, knownProductKind),
    flat(ConfigKey::error_log_file, checkPath),
    flat(ConfigKey::output_log_file, checkPath),
    flat(ConfigKey::install_dir, checkPath),
    flat(ConfigKey::native_library_dirs, checkPath),
};

}  // namespace

const std::vector<KeyRow>& keyTable() { return rows; }

const KeyRow* rowById(int id) {
    for (const KeyRow& row : rows)
        if (row.id == id) return &row;
    return nullptr;
}

const KeyRow* rowByName(const std::string& table, const std::string& name) {
    for (const KeyRow& row : rows)
        if (row.table && table == row.table && name == row.name) return &row;
    return nullptr;
}

std::vector<std::string> keyNames(const std::string& table) {
    std::vector<std::string> names;
    for (const KeyRow& row : rows)
        if (row.table && table == row.table) names.push_back(row.name);
    return names;
}

bool readKeyTable(const std::string& table, const toml::node& node, const std::string& baseDir, Collector& entries,
                  StructuredExtras& extras, std::string& error) {
    const toml::table* keys = node.as_table();
    if (!keys) {
        error = where(node) + "'" + table + "' must be a table";
        return false;
    }
    if (table == "application") extras.application = true;
    if (table == "service") {
        extras.service = true;
        extras.serviceLine = node.source().begin.line;
    }
    for (auto&& [k, v] : *keys) {
        const std::string key(k.str());
        const KeyRow* row = rowByName(table, key);
        if (!row) {
            error = where(v) + "unknown key '" + key + "' in [" + table + "]" +
                    detail::didYouMean(key, keyNames(table));
            return false;
        }
        Reading r{*row, quoted(table, key), "'" + key + "' in [" + table + "]", entries, extras, baseDir};
        std::string value;
        if (!row->read(v, r, value, error)) return false;
        if (row->id && r.store && !entries.add(row->id, r.label, std::move(value), &v, error)) return false;
    }
    return true;
}

bool checkKnownValue(int id, const std::string& value, std::string& error) {
    const KeyRow* row = rowById(id);
    return !row || !row->check || row->check(*row, value, error);
}

std::string structuredValue(const KeyRow& row, const std::string& value) {
    std::string error;
    if (!row.dump || !row.id || !isUtf8(value) || !checkKnownValue(row.id, value, error)) return "";
    const std::string text = row.dump(row, value);
    if (text.empty()) return "";
    // What the table would not read back to the same text is dumped flat instead.
    toml::parse_result parsed = toml::parse("value = " + text);
    if (!parsed || !parsed.table().get("value")) return "";
    Collector entries("configuration key");
    StructuredExtras extras;
    const std::string noFolder;
    Reading r{row, quoted(row.table, row.name), "'" + std::string(row.name) + "'", entries, extras, noFolder};
    std::string back;
    if (!row.read(*parsed.table().get("value"), r, back, error) || !r.store || back != value) return "";
    return text;
}

// ---- The shared forms ----

bool readText(const toml::node& v, Reading& r, std::string& text, std::string& error) {
    return stringOf(v, r.what, text, error);
}

bool readPath(const toml::node& v, Reading& r, std::string& text, std::string& error) {
    return pathOf(v, r.what, text, error);
}

bool readSwitch(const toml::node& v, Reading& r, std::string& text, std::string& error) {
    bool on = false;
    if (!boolOf(v, r.what, on, error)) return false;
    text = on ? "1" : "0";
    return true;
}

bool readInteger(const toml::node& v, Reading& r, std::string& text, std::string& error) {
    return integerOf(v, r.what, r.row.min, r.row.max, text, error);
}

bool readWord(const toml::node& v, Reading& r, std::string& text, std::string& error) {
    if (!stringOf(v, r.what, text, error)) return false;
    std::vector<std::string> known;
    for (const Word& w : r.row.words) {
        if (text == w.word) {
            text = w.value;
            return true;
        }
        known.push_back(w.word);
    }
    error = where(v) + r.what + " must be " + r.row.meaning + ", not \"" + text + "\"" + detail::didYouMean(text, known);
    return false;
}

bool checkRangeText(const KeyRow& row, const std::string& value, std::string& error) {
    return detail::checkIntegerText(row.rangeLabel, value, row.min, row.max, error);
}

bool checkPath(const KeyRow&, const std::string& value, std::string& error) {
    return detail::checkPathText("the path", value, error);
}

bool dumpablePath(const std::string& p) {
    std::string error;
    return !p.empty() && p.find(';') == std::string::npos && detail::checkPathText("", p, error);
}

std::string dumpText(const KeyRow&, const std::string& value) { return tomlString(value); }

std::string dumpPath(const KeyRow&, const std::string& value) { return dumpablePath(value) ? tomlString(value) : ""; }

std::string dumpSwitch(const KeyRow&, const std::string& value) {
    return value == "1" ? "true" : value == "0" ? "false" : "";
}

std::string dumpInteger(const KeyRow&, const std::string& value) {
    int64_t number = 0;
    return parseCanonicalInteger(value, number) ? value : "";
}

std::string dumpWord(const KeyRow& row, const std::string& value) {
    for (const Word& w : row.words)
        if (value == w.value) return tomlString(w.word);
    return "";
}

}  // namespace plmpack::toml_detail

namespace plmpack {

std::vector<KeyDescription> describeStructuredKeys() {
    std::vector<KeyDescription> out;
    for (const toml_detail::KeyRow& row : toml_detail::keyTable()) {
        if (!row.table) continue;
        KeyDescription d;
        d.table = row.table;
        d.name = row.name;
        d.id = row.id;
        d.schema = row.schema;
        d.min = row.min;
        d.max = row.max;
        for (const toml_detail::Word& w : row.words) d.words.push_back(w.word);
        d.defaultValue = row.defaultValue ? row.defaultValue : "";
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace plmpack
