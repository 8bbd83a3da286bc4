// The whole `plmpack build` from files: the stub's choice, the checks of the result, the output file.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

#include "block/included_names.h"
#include "block/structured_values.h"
#include "format/config_keys.h"
#include "image/pe_image.h"
#include "image/version_defaults.h"
#include "io/files.h"
#include "plmpack/build.h"
#include "plmpack/toml.h"

namespace fs = std::filesystem;

namespace plmpack {

namespace {

bool nonZero(const LauncherConfig& config, int key) { return detail::switchOn(config.get(key)); }

// The launcher shows a splash only with both keys set, and then reads its
// image from the resources; without one the user would see nothing.
bool checkSplashResource(const LauncherConfig& config, const std::vector<uint8_t>& exe,
                         std::string& error) {
    if (!nonZero(config, ConfigKey::splash) || !nonZero(config, ConfigKey::splash_native)) return true;
    std::vector<Resource> resources;
    if (readResources(exe, resources, error)) {
        for (const Resource& r : resources)
            if (r.type.name.empty() && r.type.number == ResourceType::rcdata && r.name.name.empty() &&
                r.name.number == splashResourceId)
                return true;
    }
    error = "'splash' and 'splash_native' are set, but there is no splash image: add "
            "splash = \"IMAGE\" to [resources]";
    return false;
}

bool showsDialogs(const LauncherConfig& config) {
    const std::string* type = config.get(ConfigKey::app_type);
    const long value = type ? std::strtol(type->c_str(), nullptr, 10) : 0;
    return value == 1 || value == 5;
}

// The jars of each --class-path-dir folder in name order, named relative to
// the executable's folder (with '/', so both packers write the same block).
bool classPathDirJars(const std::vector<std::string>& dirs, const std::string& outPath,
                      std::vector<std::string>& out, std::string& error) {
    std::error_code ec;
    const fs::path base = fs::absolute(fs::u8path(outPath), ec).parent_path().lexically_normal();
    for (const std::string& dir : dirs) {
        const fs::path folder = fs::u8path(dir);
        if (!fs::is_directory(folder, ec)) {
            error = "--class-path-dir '" + dir + "' is not a folder";
            return false;
        }
        std::vector<std::pair<std::string, fs::path>> jars;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().u8string();
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            std::error_code typeError;
            if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".jar") == 0 && it->is_regular_file(typeError))
                jars.emplace_back(std::move(name), it->path());
        }
        if (ec) {
            error = "--class-path-dir '" + dir + "' cannot be listed: " + ec.message();
            return false;
        }
        std::sort(jars.begin(), jars.end());
        for (const auto& jar : jars) {
            const fs::path absolute = fs::absolute(jar.second, ec).lexically_normal();
            const fs::path relative = absolute.lexically_relative(base);
            out.push_back(relative.empty() ? absolute.u8string() : relative.generic_u8string());
        }
    }
    return true;
}

// A jar named by --class-path-jar, as the class path names it: relative to
// the executable's folder where it can be, with '/'.
std::string relativeToOutput(const std::string& jar, const std::string& outPath) {
    std::error_code ec;
    const fs::path base = fs::absolute(fs::u8path(outPath), ec).parent_path().lexically_normal();
    const fs::path absolute = fs::absolute(fs::u8path(jar), ec).lexically_normal();
    const fs::path relative = absolute.lexically_relative(base);
    return relative.empty() ? absolute.u8string() : relative.generic_u8string();
}

// The --version-default "key=value" texts.
bool versionDefaults(const std::vector<std::string>& texts, VersionInfo& out, std::string& error) {
    for (const std::string& text : texts) {
        const size_t equals = text.find('=');
        const std::string key = text.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : text.substr(equals + 1);
        std::string* field = key == "file_version"   ? &out.fileVersion
                             : key == "company"      ? &out.company
                             : key == "description"  ? &out.description
                             : key == "copyright"    ? &out.copyright
                             : key == "product_name" ? &out.productName
                                                     : nullptr;
        if (!field || equals == std::string::npos) {
            error = "--version-default '" + text + "': give KEY=VALUE with KEY one of file_version, company, "
                    "description, copyright, product_name";
            return false;
        }
        *field = value;
    }
    return true;
}

// The output's name and folder: a device name would open the device instead
// of the file; a missing folder is created, as a jpackage destination is.
bool prepareOutput(const std::string& outPath, std::string& error) {
    const fs::path out = fs::u8path(outPath);
    const std::string device = detail::reservedDeviceName(out.filename().u8string());
    if (!device.empty()) {
        error = "'" + outPath + "': Windows keeps the name " + device + " for a device, so the "
                "executable could not be started: choose another name";
        return false;
    }
    std::error_code ec;
    const fs::path folder = out.parent_path();
    if (folder.empty() || fs::is_directory(folder, ec)) return true;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot create the folder '" + folder.u8string() + "' for '" + outPath + "': " + ec.message();
        return false;
    }
    return true;
}

bool buildWith(const std::string& tomlPath, const std::string& outPath, const BuildOptions& options,
               std::string& error) {
    std::vector<uint8_t> text, stub, exe;
    LauncherConfig config;
        if (!readFile(tomlPath, text, error)) return false;
    const std::string baseDir = fs::u8path(tomlPath).parent_path().u8string();
    TomlOptions toml;
    toml.outputName = fs::u8path(outPath).filename().u8string();
    toml.outputDir = fs::u8path(outPath).parent_path().u8string();
    toml.notes = options.notes;
    if (!classPathDirJars(options.classPathDirs, outPath, toml.classPathJars, error)) return false;
    for (const std::string& jar : options.classPathJars)
        toml.classPathJars.push_back(relativeToOutput(jar, outPath));
    toml.embeddedJars = options.embeddedJars;
    if (!versionDefaults(options.versionDefaults, toml.versionDefaults, error)) return false;
    toml.warnings = options.warnings;
    if (!options.packerDir.empty()) toml.runtimeJar = detail::joinPath(options.packerDir, runtimeJarPath);
    if (!configForBuild(std::string(text.begin(), text.end()), baseDir, toml, config, error)) {
        error = tomlPath + ": " + error;
        return false;
    }
    std::string stubPath = options.stubPath;
    if (stubPath.empty()) {
        const char* name = showsDialogs(config) ? guiStubName : consoleStubName;
        if (options.packerDir.empty()) {
            error = std::string("no stub: give --stub ") + name;
            return false;
        }
        stubPath = detail::joinPath(options.packerDir, name);
        std::error_code ec;
        if (!fs::exists(fs::u8path(stubPath), ec)) {
            error = "the " + std::string(showsDialogs(config) ? "GUI" : "console") + " stub " + name +
                    " is not beside the packer ('" + stubPath + "'): build it (make dist) or give --stub";
            return false;
        }
    }
    if (!readFile(stubPath, stub, error)) return false;
    // The stub's version block names the launcher's own product: an
    // executable that asked for none gets one that names the application.
    std::vector<Resource> stubResources;
    std::string ignored;
    if (!config.resources.version && readResources(stub, stubResources, ignored)) {
        for (const Resource& r : stubResources) {
            if (r.type.name.empty() && r.type.number == ResourceType::version) {
                VersionInfo info;
                const std::string* name = config.get(ConfigKey::app_name);
                detail::fillVersionDefaults(info, name ? *name : "", "", toml.outputName);
                config.resources.version = std::move(info);
                break;
            }
        }
    }
    // A GUI program has no console: with dialogs off its errors would reach no one.
    if (detail::imageSubsystem(stub) == 2 && !showsDialogs(config)) {
        error = tomlPath + ": the stub '" + stubPath + "' is a GUI program, but this configuration "
                "sends errors to standard error, which a GUI program does not have: use kind = "
                "\"console\" with the console stub " + consoleStubName + ", or kind = \"gui\" "
                "(app_type = 1)";
        return false;
    }
    if (!buildExecutable(stub, config, exe, error)) {
        error = stubPath + ": " + error;
        return false;
    }
    if (!checkSplashResource(config, exe, error)) {
        error = tomlPath + ": " + error;
        return false;
    }
    if (options.finish && !options.finish(exe, error)) {
        error = outPath + ": " + error;
        return false;
    }
    if (!prepareOutput(outPath, error) || !writeFile(outPath, exe, error)) return false;
    if (options.summary) *options.summary = describeBuild(config, outPath);
    return true;
}

}  // namespace

std::string describeBuild(const LauncherConfig& config, const std::string& outPath) {
    const std::string* mainClass = config.get(ConfigKey::main_class);
    std::string inside;
    for (const IncludedFile& file : config.includedFiles) {
        std::string lower = file.name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const bool archive = lower.size() > 4 && (lower.compare(lower.size() - 4, 4, ".jar") == 0 ||
                                                  lower.compare(lower.size() - 4, 4, ".zip") == 0);
        if (archive) inside += (inside.empty() ? "" : ", ") + file.name;
    }
    std::string search;
    std::vector<detail::SearchEntry> entries;
    std::string ignored;
    const std::string* sequence = config.get(ConfigKey::jvm_search_sequence);
    if (sequence && detail::decodeSearch(*sequence, entries, ignored)) {
        for (const detail::SearchEntry& e : entries) {
            const char* word = e.type == 'V' ? "vendors" : e.type == 'Y' ? "registry" : e.type == 'S' ? "path" : nullptr;
            search += (search.empty() ? "" : ", ") + (word ? std::string(word) : e.value);
        }
    }
    const std::string* service = config.get(ConfigKey::service);
    const char* kind = service && *service == "1" ? "service" : showsDialogs(config) ? "gui" : "console";
    return outPath + ": " + kind + ", main class " +
           (mainClass ? *mainClass : std::string("(none)")) + ", inside: " + (inside.empty() ? "no jars" : inside) +
           "; Java search: " + (search.empty() ? "none" : search);
}

bool buildFromFiles(const std::string& tomlPath, const std::string& outPath, const BuildOptions& options,
                    std::string& error) {
    try {
        return buildWith(tomlPath, outPath, options, error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    return false;
}

bool buildFromFiles(const std::string& tomlPath, const std::string& stubPath,
                    const std::string& outPath, std::string& error) {
    return buildFromFiles(tomlPath, outPath, BuildOptions{stubPath, ""}, error);
}

bool extractIncludedFiles(const LauncherConfig& config, const std::string& dir, std::string& error) {
    try {
        for (const auto& file : config.includedFiles) {
            if (!detail::checkIncludedName(file.name, error)) return false;
            std::string relative = file.name;
            std::replace(relative.begin(), relative.end(), '\\', '/');
            const fs::path target = fs::u8path(detail::joinPath(dir, relative));
            std::error_code ec;
            fs::create_directories(target.parent_path(), ec);
            if (ec) {
                error = "cannot create folder '" + target.parent_path().u8string() + "'";
                return false;
            }
            if (!writeFile(target.u8string(), file.content, error)) return false;
        }
        return true;
    } catch (const std::exception& e) {
        error = e.what();
    }
    return false;
}

}  // namespace plmpack
