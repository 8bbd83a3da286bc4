// What `plmpack build` adds to a configuration, and what it refuses as
// incomplete: between reading the tables and sorting the entries.
#include <algorithm>
#include <cctype>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "block/included_names.h"
#include "block/structured_values.h"
#include "io/zip_entry.h"
#include "plmpack/build.h"
#include "toml/toml_reading.h"

namespace plmpack {

namespace {

using namespace toml_detail;

bool nonZero(const Collector& entries, int id) { return detail::switchOn(entries.value(id)); }

// Switches that do nothing without another setting.
struct SwitchNeed {
    int key;
    int needs;
    const char* fix;
};
const SwitchNeed switchNeeds[] = {
    {ConfigKey::error_log_enabled, ConfigKey::error_log_file, "set error_log_file too"},
    {ConfigKey::output_log_enabled, ConfigKey::output_log_file, "set output_log_file too"},
    {ConfigKey::activate_running_instance, ConfigKey::single_instance,
     "it works only with single_instance = true"},
    {ConfigKey::global_instance, ConfigKey::single_instance, "it works only with single_instance = true"},
    {ConfigKey::extraction, ConfigKey::included_file_count,
     "the cache holds included files: add embedded_jars, [[include]] or the product runtime"},
};

// An included file that the launcher puts on the class path: a jar or zip
// directly in its temporary folder or in its "user" folder.
bool onClassPath(const IncludedFile& file) {
    std::string name = file.name;
    if (name.size() > 5 && (name[0] == 'u' || name[0] == 'U') && name[4] == '\\') {
        std::string folder = name.substr(0, 4);
        std::transform(folder.begin(), folder.end(), folder.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (folder == "user") name = name.substr(5);
    }
    return detail::isJarOrZip(name) && name.find('\\') == std::string::npos;
}

std::string fileStem(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The jars of --embed-jar, after those of embedded_jars: the build tool's
// jars, which the file's own may add to but not replace.
bool addEmbedJarOptions(const TomlOptions& options, StructuredExtras& extras, std::string& error) {
    for (const std::string& path : options.embeddedJars) {
        const std::string name = path.substr(path.find_last_of("/\\") + 1);
        if (!detail::isJarOrZip(name)) {
            error = "--embed-jar '" + path + "' is not a .jar or .zip file";
            return false;
        }
        for (const IncludedFile& f : extras.embedded) {
            if (f.name == name) {
                error = "--embed-jar '" + path + "': the executable already carries a file named '" + name +
                        "' (embedded_jars or an earlier --embed-jar), and the launcher writes both to "
                        "one folder: rename one, or leave it out of embedded_jars";
                return false;
            }
        }
        IncludedFile file{name, {}};
        if (!detail::checkIncludedName(name, error) || !readFile(path, file.content, error)) {
            error = "--embed-jar '" + path + "': " + error;
            return false;
        }
        extras.embedded.push_back(std::move(file));
    }
    return true;
}

// An [application] carries the product runtime unless runtime_jar says otherwise.
bool addRuntimeJar(const TomlOptions& options, const std::string& baseDir, StructuredExtras& extras,
                   std::string& error) {
    if (!extras.application || !extras.runtimeJarOn.value_or(true)) return true;
    IncludedFile runtime{"twlruntime.jar", {}};
    const std::string path = extras.runtimeJarPath.empty() ? options.runtimeJar
                                                           : detail::joinPath(baseDir, extras.runtimeJarPath);
    if (path.empty() || !readFile(path, runtime.content, error)) {
        error = "the product runtime " + (path.empty() ? std::string("twlruntime.jar") : "'" + path + "'") +
                " cannot be read" + (path.empty() ? "" : " (" + error + ")") +
                ": give its path with [application] runtime_jar = 'PATH', or runtime_jar = false "
                "when the class path names it";
        return false;
    }
    extras.embedded.push_back(std::move(runtime));
    return true;
}

bool endsWithJar(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return end == ".jar";
}

const char* const kMainClassWays =
    "add main_class = \"com.example.Main\" to [application], or put first in class_path or embedded_jars "
    "a jar whose manifest names its Main-Class";

// The jars of --class-path-dir at the end of the class path, as plain entries.
bool addClassPathJars(const TomlOptions& options, Collector& entries, std::string& error) {
    if (options.classPathJars.empty()) return true;
    std::vector<detail::ClassPathEntry> added;
    for (const std::string& jar : options.classPathJars) {
        if (jar.find(';') != std::string::npos) {
            error = "'" + jar + "' of --class-path-dir holds ';', which separates class path entries: rename it";
            return false;
        }
        added.push_back({'A', true, jar});
    }
    const std::string* existing = entries.value(ConfigKey::class_path);
    if (!existing) return entries.add(ConfigKey::class_path, "--class-path-dir", detail::encodeClassPath(added),
                                      nullptr, error);
    entries.replace(ConfigKey::class_path,
                    (existing->empty() ? "" : *existing + ";") + detail::encodeClassPath(added));
    return true;
}

// Without main_class: Main-Class from the manifest of the first jar of
// --embed-jar, else of the first jar of the class path (read in the
// executable's folder, where the launcher finds it), else of the first
// embedded jar.
bool mainClassFromJar(const TomlOptions& options, Collector& entries, const StructuredExtras& extras,
                      const LauncherConfig& config, std::string& error) {
    std::string jarName, where;
    std::vector<uint8_t> jar;
    std::vector<detail::ClassPathEntry> classPath;
    std::string ignored;
    const std::string* encoded = entries.value(ConfigKey::class_path);
    // The build tool's jars name the application: its own jar comes first.
    if (!options.embeddedJars.empty()) {
        jarName = options.embeddedJars.front();
        where = "the first jar of --embed-jar";
        const std::string name = jarName.substr(jarName.find_last_of("/\\") + 1);
        for (const IncludedFile& f : config.includedFiles)
            if (f.name == name) jar = f.content;
    } else if (encoded) {
        detail::decodeClassPath(*encoded, classPath, ignored);
    }
    for (const detail::ClassPathEntry& e : classPath) {
        if (e.type != 'A' || !endsWithJar(e.value)) continue;
        std::string relative = e.value;
#ifndef _WIN32
        std::replace(relative.begin(), relative.end(), '\\', '/');  // the launcher's separator is also this host's
#endif
        const std::string path = detail::joinPath(options.outputDir, relative);
        std::string readError;
        if (!readFile(path, jar, readError)) {
            if (!e.required) continue;  // an optional entry may be missing at packing time too
            error = "no main class: the first jar of class_path, '" + e.value + "', is not at '" + path +
                    "' (beside the executable, where the launcher looks for it) to take Main-Class from its "
                    "manifest; put it there before packing, or " + kMainClassWays;
            return false;
        }
        jarName = e.value;
        where = "the first jar of class_path";
        break;
    }
    if (jarName.empty() && !extras.embeddedJars.empty()) {
        const std::string& path = extras.embeddedJars.front();
        const std::string name = path.substr(path.find_last_of("/\\") + 1);
        for (const IncludedFile& f : config.includedFiles)
            if (f.name == name) jar = f.content;
        jarName = path;
        where = "the first jar of embedded_jars";
    }
    if (jarName.empty()) {
        error = std::string("no main class: ") + kMainClassWays;
        return false;
    }
    const std::string fileName = jarName.substr(jarName.find_last_of("/\\") + 1);
    std::vector<uint8_t> manifest;
    std::string zipError;
    switch (detail::readZipEntry(jar, "META-INF/MANIFEST.MF", manifest, zipError)) {
    case detail::ZipEntryRead::damaged:
        error = "no main class, and '" + jarName + "' (" + where + ") cannot be read as a jar for its "
                "manifest: " + zipError + "; " + kMainClassWays;
        return false;
    case detail::ZipEntryRead::missing:
        error = "no main class, and '" + jarName + "' (" + where + ") has no manifest "
                "(META-INF/MANIFEST.MF) to take Main-Class from; " + kMainClassWays;
        return false;
    case detail::ZipEntryRead::found:
        break;
    }
    const std::string mainClass = detail::manifestMainClass(manifest);
    if (mainClass.empty()) {
        error = "no main class, and the manifest of '" + jarName + "' (" + where + ") names no Main-Class; " +
                kMainClassWays;
        return false;
    }
    if (!detail::checkMainClass(mainClass, error)) {
        error = "Main-Class of the manifest of '" + jarName + "': " + error;
        return false;
    }
    if (!entries.add(ConfigKey::main_class, "Main-Class of " + fileName + "'s manifest", mainClass, nullptr,
                     error))
        return false;
    if (options.notes) options.notes->push_back("main class " + mainClass + ", from " + fileName + "'s manifest");
    return true;
}

// Defaults and completeness of a configuration that `plmpack build` turns into a launcher.
bool completeForBuild(const toml::table& root, const TomlOptions& options, Collector& entries,
                      const StructuredExtras& extras, LauncherConfig& config, std::string& error) {
    if (root.empty()) {
        error = "the configuration is empty: a launcher needs at least\n"
                "  [application]\n  main_class = \"com.example.Main\"\n  class_path = [\"app.jar\"]\n"
                "(see docs/packer.md)";
        return false;
    }
    if (!entries.value(ConfigKey::app_type) &&
        !entries.add(ConfigKey::app_type, "the default kind", "1", nullptr, error))
        return false;
    if (!entries.value(ConfigKey::product_kind) &&
        !entries.add(ConfigKey::product_kind, "the default product kind", "e", nullptr, error))
        return false;
    // Every text the packer writes is UTF-8; the mark lets the launcher hand
    // them to the JVM in the code page it reads (older launchers ignore it).
    if (!entries.value(ConfigKey::utf8_texts) &&
        !entries.add(ConfigKey::utf8_texts, "the texts' encoding", "1", nullptr, error))
        return false;
    if (!entries.value(ConfigKey::jvm_search_sequence) &&
        !entries.add(ConfigKey::jvm_search_sequence, "the default search", detail::kDefaultSearch, nullptr, error))
        return false;
    const std::string name = entries.value(ConfigKey::app_name) ? *entries.value(ConfigKey::app_name)
                                                                : fileStem(options.outputName);
    if (!entries.value(ConfigKey::app_name) && !name.empty() &&
        !entries.add(ConfigKey::app_name, "the default name", name, nullptr, error))
        return false;

    // The splash image is shown only with both switches on; a switch set
    // off on purpose stays off.
    const bool splashOff = (entries.value(ConfigKey::splash) && !nonZero(entries, ConfigKey::splash)) ||
                           (entries.value(ConfigKey::splash_native) && !nonZero(entries, ConfigKey::splash_native));
    if (config.resources.splash && !splashOff) {
        for (int id : {ConfigKey::splash, ConfigKey::splash_native})
            if (!entries.value(id) && !entries.add(id, "the splash image", "1", nullptr, error)) return false;
    }
    for (const SwitchNeed& s : switchNeeds) {
        if (nonZero(entries, s.key) &&
            (!entries.value(s.needs) || entries.value(s.needs)->empty() ||
             (keyById(s.needs)->type == ConfigType::Bool && !nonZero(entries, s.needs)))) {
            error = entries.lineOf(s.key) + entries.label(s.key) + " does nothing on its own: " + s.fix;
            return false;
        }
    }

    if (!addClassPathJars(options, entries, error)) return false;
    const std::string* mainClass = entries.value(ConfigKey::main_class);
    if (mainClass && mainClass->empty()) {
        error = entries.lineOf(ConfigKey::main_class) + std::string("no main class: ") + kMainClassWays;
        return false;
    }
    if (!mainClass && !mainClassFromJar(options, entries, extras, config, error)) return false;
    bool classPath = entries.value(ConfigKey::class_path) && !entries.value(ConfigKey::class_path)->empty();
    for (const IncludedFile& f : config.includedFiles)
        classPath = classPath || (onClassPath(f) && f.name != "twlruntime.jar");
    if (!classPath) {
        error = "the class path is empty: add class_path = [\"app.jar\"] (jars beside the executable) "
                "or embedded_jars = [\"build/app.jar\"] (jars carried inside it) to [application]";
        return false;
    }

    // A version block asked for names the application; without one, the
    // build replaces the stub's own (see buildFromFiles).
    const VersionInfo& given = options.versionDefaults;
    const bool defaults = !given.fileVersion.empty() || !given.company.empty() || !given.description.empty() ||
                          !given.copyright.empty() || !given.productName.empty();
    if (config.resources.version || !extras.version.empty() || defaults) {
        VersionInfo info = config.resources.version.value_or(VersionInfo{});
        // The configuration's own texts first, then those the build tool gave.
        if (info.fileVersion.empty() && extras.version.empty()) info.fileVersion = given.fileVersion;
        if (info.company.empty()) info.company = given.company;
        if (info.description.empty()) info.description = given.description;
        if (info.copyright.empty()) info.copyright = given.copyright;
        if (info.productName.empty()) info.productName = given.productName;
        detail::fillVersionDefaults(info, name, extras.version, options.outputName);
        config.resources.version = std::move(info);
    }
    return true;
}

// The cache folder of the included files' content, unless the configuration names one.
bool addContentHash(TomlReading& r, std::string& error) {
    const std::string* extraction = r.entries.value(ConfigKey::extraction);
    if (r.config.includedFiles.empty() || !extraction || *extraction != "1" ||
        r.entries.value(ConfigKey::included_files_hash))
        return true;
    return r.entries.add(ConfigKey::included_files_hash, "'extraction'", includedFilesHash(r.config.includedFiles),
                         nullptr, error);
}

// The product runtime alone inside: kept once in the per-user cache
// rather than written at every start, so that a later start writes
// nothing and the class path stays the same (a startup archive needs that).
bool cacheTheRuntimeAlone(TomlReading& r, std::string& error) {
    const bool runtimeAlone = r.config.includedFiles.empty() && r.extras.embedded.size() == 1 &&
                              r.extras.application && r.extras.runtimeJarOn.value_or(true);
    return !runtimeAlone || r.entries.value(ConfigKey::extraction) ||
           r.entries.add(ConfigKey::extraction, "'runtime_jar'", std::to_string(Extraction::cache), nullptr, error);
}

bool readForBuild(const std::string& text, const std::string& baseDir, const TomlOptions& options,
                  LauncherConfig& out, std::string& error) {
    TomlReading r;
    if (!readConfiguration(text, baseDir, r, error) || !addEmbedJarOptions(options, r.extras, error) ||
        !addRuntimeJar(options, baseDir, r.extras, error) ||
        !cacheTheRuntimeAlone(r, error) || !addIncludedFiles(r, error) || !addContentHash(r, error) ||
        !completeForBuild(r.root, options, r.entries, r.extras, r.config, error))
        return false;
    finishConfiguration(r, options, out);
    return true;
}

}  // namespace

bool configForBuild(const std::string& tomlText, const std::string& baseDir, const TomlOptions& options,
                    LauncherConfig& out, std::string& error) {
    try {
        return readForBuild(tomlText, baseDir, options, out, error);
    } catch (const std::exception& e) {
        error = std::string("cannot read configuration: ") + e.what();
    } catch (...) {
        error = "cannot read configuration";
    }
    return false;
}

}  // namespace plmpack
