// [application]: the keys of what the launcher runs that have a form of their own
// (the key table, key_table.cpp, names them all).
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "toml/toml_reading.h"

namespace plmpack::toml_detail {

// environment = { NAME = "value", ... }, in the order written (the launcher
// sets them in that order, so a value can name a variable set before it).
bool readEnvironment(const toml::node& v, Reading&, std::string& out, std::string& error) {
    const toml::table* table = v.as_table();
    const std::string what = quoted("application", "environment");
    if (!table) {
        error = where(v) + what + " must be a table, such as { ACME_HOME = \"${launcher:sys.launcherDirectory}\" }";
        return false;
    }
    std::vector<std::pair<const toml::node*, std::string>> written;
    for (auto&& [name, value] : *table) written.emplace_back(&value, std::string(name.str()));
    // A toml++ table is iterated by sorted name, not as written: { B = "1", A = "2" } would give A
    // first. The source positions, line before column, bring the file's order back.
    std::stable_sort(written.begin(), written.end(), [](const auto& a, const auto& b) {
        const auto& x = a.first->source().begin;
        const auto& y = b.first->source().begin;
        return x.line != y.line ? x.line < y.line : x.column < y.column;
    });
    std::vector<std::pair<std::string, std::string>> variables;
    for (const auto& [value, name] : written) {
        std::string text;
        if (!stringOf(*value, "environment variable '" + name + "' in [application]", text, error)) return false;
        // The check returns a bare reason; the position and the key's name are put in front of it
        // here, as the other readers do with their checks.
        if (!detail::checkEnvironmentEntry(name, text, error)) {
            error = where(*value) + what + ": " + error;
            return false;
        }
        variables.emplace_back(name, text);
    }
    out = detail::encodeEnvironment(variables);
    return true;
}

// restart_exit_codes = [75, ...]
bool readExitCodes(const toml::node& v, Reading&, std::string& out, std::string& error) {
    const toml::array* array = v.as_array();
    const std::string what = quoted("application", "restart_exit_codes");
    // An empty array is refused along with a wrong type, so the encoder is given at least one
    // code.
    if (!array || array->empty()) {
        error = where(v) + what + " must be a non-empty array of exit codes, such as [75]";
        return false;
    }
    std::vector<uint32_t> codes;
    for (const toml::node& item : *array) {
        std::string text;
        // integerOf checks the range and hands the number back as text, so stoull has digits to
        // read and the cast to 32 bits loses nothing. -1 is refused; the same bits are written
        // 4294967295.
        if (!integerOf(item, "each item of " + what, 0, 0xFFFFFFFFll, text, error)) return false;
        codes.push_back(uint32_t(std::stoull(text)));
    }
    out = detail::encodeExitCodes(codes);
    return true;
}

// Turns each item into an entry with a one-letter type: 'A' for a path, 'E' for an environment
// variable, 'S' for a scanned folder. The first bad item ends the reading with its own position in
// the message.
bool readClassPath(const toml::node& v, Reading& r, std::string& out, std::string& error) {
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
            // Windows separates the files of a class path with ';', so "a.jar;b.jar" in one string
            // is really two files, which would otherwise be taken as the name of one.
            if (entry.value.find(';') != std::string::npos) {
                error = where(item) + "'" + entry.value + "' in " + what +
                        " holds ';': give each file its own item";
                return false;
            }
        } else if (item.is_table()) {
            std::string kind;
            bool optional = false;
            // kind receives which of the three keys the table uses and entry.value its text;
            // optional stays false unless the table sets it.
            if (!tableEntry(item, "an item of " + what, {"path", "env", "scan"}, kind, entry.value,
                            &optional, error))
                return false;
            entry.type = kind == "env" ? 'E' : kind == "scan" ? 'S' : 'A';
            entry.required = !optional;
            // Stops a pattern only under scan. One given under path is still welcome and becomes a
            // scan below.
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
        // Only paths are looked at: an 'E' entry holds a variable's name and an 'S' entry is a
        // folder already. For those pattern stays false.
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
    // An empty array is not an error here, unlike in readExitCodes; when the encoded text is
    // empty, r.store is turned off instead.
    r.store = !out.empty();
    return true;
}

// Leaves its text parameter unused and puts everything into r.extras: the contents of the files in
// embedded, the paths as written in embeddedJars. The files are read from disk right here, so a
// missing one fails with its item's position.
bool readEmbeddedJars(const toml::node& v, Reading& r, std::string&, std::string& error) {
    std::vector<std::string> paths;
    const std::string& what = r.what;
    if (!stringArray(v, what, paths, error)) return false;
    // stringArray has succeeded, so v is an array. The loop relies on paths[i] and item i
    // belonging together to report the right position.
    const toml::array& array = *v.as_array();
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        // Keeps what follows the last slash of either kind: "lib/acme.jar" gives "acme.jar".
        // Without a slash, npos + 1 wraps to 0 and the whole text stays.
        const std::string name = path.substr(path.find_last_of("/\\") + 1);
        if (!detail::isJarOrZip(name)) {
            error = where(*array.get(i)) + "'" + path + "' in " + what + " is not a .jar or .zip "
                    "file; other files can be carried with [[include]]";
            return false;
        }
        IncludedFile file{name, {}};
        // The name is checked first, so a file with a refused name is not read. The path is taken
        // relative to r.baseDir.
        if (!detail::checkIncludedName(name, error) ||
            !readFile(detail::joinPath(r.baseDir, path), file.content, error)) {
            error = where(*array.get(i)) + what + ": " + error;
            return false;
        }
        r.extras.embedded.push_back(std::move(file));
    }
    return stringArray(v, what, r.extras.embeddedJars, error);
}

// A path also switches the jar on, so no separate true is needed. A plain true or false leaves
// runtimeJarPath as it was.
bool readRuntimeJar(const toml::node& v, Reading& r, std::string&, std::string& error) {
    if (v.is_boolean()) {
        r.extras.runtimeJarOn = v.as_boolean()->get();
    } else if (v.is_string()) {
        if (!pathOf(v, r.what, r.extras.runtimeJarPath, error)) return false;
        r.extras.runtimeJarOn = true;
    } else {
        error = where(v) + r.what + " must be true, false or the path of twlruntime.jar, not " + typeName(v);
        return false;
    }
    return true;
}

// The version block's number, when [resources] gives none.
bool readVersion(const toml::node& v, Reading& r, std::string&, std::string& error) {
    // Only the check needs the number, which is then dropped; r.extras.version keeps the text as
    // the user wrote it.
    uint64_t number;
    if (!stringOf(v, r.what, r.extras.version, error)) return false;
    if (!parseVersionNumber(r.extras.version, number)) {
        error = where(v) + r.what + " = \"" + r.extras.version +
                "\" must be one to four numbers 0-65535 separated by dots (\"1.2.3\")";
        return false;
    }
    return true;
}

// A service is a console program to the stub choice and the error
// reporting, with the service host on top.
bool readKind(const toml::node& v, Reading& r, std::string& text, std::string& error) {
    if (!readWord(v, r, text, error)) return false;
    // "service" sets a second key beside the kind itself. For any other word the left side is
    // already true and nothing is added. Reading the string without a test relies on readWord
    // having refused other types.
    return v.as_string()->get() != "service" || r.entries.add(ConfigKey::service, r.label, "1", &v, error);
}

bool readMainClass(const toml::node& v, Reading& r, std::string& text, std::string& error) {
    if (!stringOf(v, r.what, text, error)) return false;
    // On failure error holds the check's own text, so only the position is put before it.
    if (detail::checkMainClass(text, error)) return true;
    error = where(v) + error;
    return false;
}

// vm_options and arguments: one item each, joined into the block's line.
bool readOptionLine(const toml::node& v, Reading& r, std::string& text, std::string& error) {
    std::vector<std::string> items;
    if (!stringArray(v, r.what, items, error)) return false;
    const bool vmOptions = r.row.id == ConfigKey::vm_options;
    // The joining comes first, and its failure skips the second check, so error keeps the first
    // reason found.
    if (!detail::joinOptionLine(items, text, error) || (vmOptions && !detail::checkVmOptions(items, error))) {
        error = where(v) + r.what + ": " + error;
        return false;
    }
    if (vmOptions) {
        // Warnings do not fail the reading; they are collected with their position in
        // r.extras.warnings.
        for (const std::string& warning : detail::joinedOptionWarnings(items))
            r.extras.warnings.push_back(where(v) + r.what + ": " + warning);
    }
    return true;
}

bool readAppUserModelId(const toml::node& v, Reading& r, std::string& text, std::string& error) {
    if (!stringOf(v, r.what, text, error)) return false;
    if (detail::checkAppUserModelId(text, error)) return true;
    error = where(v) + error;
    return false;
}

// ---- The checks of the block's values, from [application] or [config] ----

bool knownClassPath(const KeyRow&, const std::string& value, std::string& error) {
    std::vector<detail::ClassPathEntry> entries;
    return detail::decodeClassPath(value, entries, error);
}

bool knownMainClass(const KeyRow&, const std::string& value, std::string& error) {
    return detail::checkMainClass(value, error);
}

// The value is one line here, so it is split into options again before it meets the same check
// that readOptionLine applies to the items of the array.
bool knownVmOptions(const KeyRow&, const std::string& value, std::string& error) {
    return detail::checkVmOptions(detail::splitOptionLine(value), error);
}

bool knownEnvironment(const KeyRow&, const std::string& value, std::string& error) {
    std::vector<std::pair<std::string, std::string>> variables;
    return detail::decodeEnvironment(value, variables, error);
}

// Like knownClassPath, accepts whatever the decoder can read; the codes themselves are not used.
bool knownExitCodes(const KeyRow&, const std::string& value, std::string& error) {
    std::vector<uint32_t> codes;
    return detail::decodeExitCodes(value, codes, error);
}

bool knownAppUserModelId(const KeyRow&, const std::string& value, std::string& error) {
    return detail::checkAppUserModelId(value, error);
}

bool knownProductKind(const KeyRow&, const std::string& value, std::string& error) {
    if (value == "e" || value == "i") return true;
    error = "product kind '" + value + "' must be \"e\" (an application) or \"i\" (an installer)";
    return false;
}

// ---- How dump writes them ----

std::string dumpClassPath(const KeyRow&, const std::string& value) {
    std::vector<detail::ClassPathEntry> entries;
    std::string error;
    detail::decodeClassPath(value, entries, error);
    // The decoder's result is not tested directly. What counts is that encoding the entries again
    // gives exactly the stored text; otherwise the array would read back as a different value.
    if (entries.empty() || detail::encodeClassPath(entries) != value) return "";
    std::vector<std::string> shown;
    for (const auto& e : entries) {
        // readClassPath has no way to write a 'D' entry, so one of them, or a path that cannot be
        // dumped, gives up the whole list; leaving it out would change the class path.
        if (e.type == 'D' || !dumpablePath(e.value)) return "";
        const char* kind = e.type == 'E' ? "env" : e.type == 'S' ? "scan" : "path";
        // Only a required path has the short form of a plain string. An optional variable becomes
        // { env = "ACME_PLUGINS", optional = true }.
        if (e.type == 'A' && e.required)
            shown.push_back(tomlString(e.value));
        else
            shown.push_back(std::string("{ ") + kind + " = " + tomlString(e.value) +
                            (e.required ? "" : ", optional = true") + " }");
    }
    return tomlArray(shown);
}

std::string dumpOptionLine(const KeyRow&, const std::string& value) {
    const std::vector<std::string> items = detail::splitOptionLine(value);
    std::string line, error;
    // Splitting and joining must give back the very same line. A line with spacing or quoting that
    // joinOptionLine would not produce is therefore not shown as an array.
    if (!detail::joinOptionLine(items, line, error) || line != value) return "";
    std::vector<std::string> shown;
    for (const auto& item : items) {
        // One item that fails the check gives up the whole array, as a shorter list would stand
        // for other options.
        if (!detail::checkPathText("", item, error)) return "";
        shown.push_back(tomlString(item));
    }
    return tomlArray(shown);
}

// Writes the variables as decoded, without sorting, because their order matters to values that
// refer to earlier names.
std::string dumpEnvironment(const KeyRow&, const std::string& value) {
    std::vector<std::pair<std::string, std::string>> variables;
    std::string error;
    detail::decodeEnvironment(value, variables, error);
    if (variables.empty()) return "";
    std::string table = "{ ";
    for (size_t i = 0; i < variables.size(); ++i) {
        const std::string& name = variables[i].first;
        // TOML allows a name without quotes only if it consists of letters, digits, '_' and '-'.
        // PATH stays bare, while ProgramFiles(x86) must be quoted. The unsigned char matters:
        // isalnum is undefined for negative values.
        const bool bare = std::all_of(name.begin(), name.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '_' || c == '-';
        });
        table += (i ? ", " : "") + (bare ? name : tomlString(name)) + " = " + tomlString(variables[i].second);
    }
    return table + " }";
}

std::string dumpExitCodes(const KeyRow&, const std::string& value) {
    std::vector<uint32_t> codes;
    std::string error;
    detail::decodeExitCodes(value, codes, error);
    // Codes whose encoding differs from the stored text are not shown, for the same reason as in
    // dumpClassPath.
    if (codes.empty() || detail::encodeExitCodes(codes) != value) return "";
    std::vector<std::string> shown;
    for (uint32_t code : codes) shown.push_back(std::to_string(code));
    return tomlArray(shown);
}

}  // namespace plmpack::toml_detail
