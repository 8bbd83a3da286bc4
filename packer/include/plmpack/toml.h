// The configuration file: TOML text to a LauncherConfig and back.
// No function here throws; every failure is reported through a bool result and an error text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plmpack/block.h"

namespace plmpack {

// ---- TOML ----

// What reading a configuration file needs to know beyond its text; all but
// `warnings` serve a build only (configForBuild, plmpack/build.h).
struct TomlOptions {
    // The product runtime jar that [application] includes unless
    // `runtime_jar` says otherwise; empty: none is known.
    std::string runtimeJar;
    // The executable's file name ("acme.exe"): the default name and the
    // version block's original file name.
    std::string outputName;
    // The executable's folder, where the launcher looks for the class path:
    // the first jar of `class_path` is read there for its manifest's
    // Main-Class when no main class is given. Empty: the current folder.
    std::string outputDir;
    // Entries added at the end of the class path (--class-path-dir),
    // relative to the executable's folder.
    std::vector<std::string> classPathJars;
    // Jars carried inside the executable after those of embedded_jars, in
    // this order (--embed-jar), as paths to read them from; without
    // main_class the first one's manifest names the main class.
    std::vector<std::string> embeddedJars;
    // [resources.version] texts for those the configuration does not give
    // (--version-default); any one given asks for a version block.
    VersionInfo versionDefaults;
    // Receives what the build decided for the user to see, such as a main
    // class taken from a jar's manifest; may be null.
    std::vector<std::string>* notes = nullptr;
    // When given: what the configuration says but most likely does not mean
    // (a vm_options item that holds two options), each naming its line.
    std::vector<std::string>* warnings = nullptr;
};

// Parses the configuration file text. Relative include sources are resolved
// against `baseDir`. The result is canonical: entries and messages sorted by id.
bool configFromToml(const std::string& tomlText, const std::string& baseDir,
                    LauncherConfig& out, std::string& error);
bool configFromToml(const std::string& tomlText, const std::string& baseDir,
                    const TomlOptions& options, LauncherConfig& out, std::string& error);

// A key of [application], [java] or [service] as the packer's key table
// reads it: for the schema check and the tests of every key.
struct KeyDescription {
    std::string table;
    std::string name;
    int id = 0;              // its block entry; 0: none of its own
    std::string schema;      // "string", "boolean", "integer", "array", "object", "enum", or "a|b"
    int64_t min = 0;         // integers: the range
    int64_t max = 0;
    std::vector<std::string> words;  // enumerations
    std::string defaultValue;        // as JSON; empty: none
};
std::vector<KeyDescription> describeStructuredKeys();

// The TOML form of a configuration; configFromToml of it gives the same
// configuration back (included files are named with `source` = their name
// with '/' separators, so they come back when extracted next to the TOML file).
std::string configToToml(const LauncherConfig& config);

}  // namespace plmpack
