// The whole `plmpack build` from files, and writing included files out.
// No function here throws; every failure is reported through a bool result and an error text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plmpack/block.h"
#include "plmpack/toml.h"

namespace plmpack {

// Reads a configuration file as `plmpack build` does: refuses what cannot
// make a working launcher (an empty file, no main class, no class path,
// switches without what they need) and fills in the defaults: a GUI
// application, the default search, the name, the splash switches, the
// product runtime jar, the version block, the cache's content hash.
bool configForBuild(const std::string& tomlText, const std::string& baseDir, const TomlOptions& options,
                    LauncherConfig& out, std::string& error);

// The whole `plmpack build`: reads TOML and stub, writes the executable.
// On failure nothing is written.
bool buildFromFiles(const std::string& tomlPath, const std::string& stubPath,
                    const std::string& outPath, std::string& error);

struct BuildOptions {
    // Empty: the stub for the application's kind from `packerDir`
    // (launcher.exe for a GUI application, launcherc.exe for a console one).
    std::string stubPath;
    // The packer's own folder: the stubs and runtime/twlruntime.jar.
    std::string packerDir;
    // Folders whose jars (in name order) go at the end of the class path,
    // named relative to the executable's folder (--class-path-dir).
    std::vector<std::string> classPathDirs;
    // Jars that go at the end of the class path in this order, after those
    // of classPathDirs, named relative to the executable's folder
    // (--class-path-jar).
    std::vector<std::string> classPathJars;
    // Jars carried inside the executable after those of embedded_jars, in
    // this order; without main_class the first one names the main class
    // (--embed-jar).
    std::vector<std::string> embeddedJars;
    // [resources.version] texts for those the configuration does not give,
    // as "key=value" (--version-default): file_version, company, description,
    // copyright, product_name.
    std::vector<std::string> versionDefaults;
    // Receives what the build decided for the user to see; may be null.
    std::vector<std::string>* notes = nullptr;
    // When given, filled by a successful build: what the configuration says
    // but most likely does not mean, and one line of what was built.
    std::vector<std::string>* warnings = nullptr;
    std::string* summary = nullptr;
    // When given, applied to the built executable before it is written (the
    // signature of `build --sign`); its failure fails the build and nothing is written.
    std::function<bool(std::vector<uint8_t>& exe, std::string& error)> finish;
};
bool buildFromFiles(const std::string& tomlPath, const std::string& outPath,
                    const BuildOptions& options, std::string& error);

// "acme.exe: gui, main class com.acme.Main, inside: acme.jar, twlruntime.jar;
// Java search: .\jre, JAVA_HOME, vendors, registry".
std::string describeBuild(const LauncherConfig& config, const std::string& outPath);

// The file names the packer looks for in its own folder.
constexpr const char* guiStubName = "launcher.exe";
constexpr const char* consoleStubName = "launcherc.exe";
constexpr const char* runtimeJarPath = "runtime/twlruntime.jar";
// Writes every included file below `dir` (using the name's directory level).
bool extractIncludedFiles(const LauncherConfig& config, const std::string& dir, std::string& error);

}  // namespace plmpack
