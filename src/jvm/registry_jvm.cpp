#include "jvm/registry_jvm.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "base/elevation.h"
#include "base/config_store.h"
#include "base/limits.h"
#include "base/log.h"
#include "base/registry_key.h"
#include "base/text.h"
#include "format/config_keys.h"
#include "jvm/java_probe.h"

namespace {

constexpr char kJdkKey[] = "SOFTWARE\\JavaSoft\\Java Development Kit";
constexpr char kJreKey[] = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
constexpr char kLocatedJvmsKey[] = "SOFTWARE\\orvelcraft\\pluma\\locatedjvms\\";
constexpr char kInstallationsKey[] = "SOFTWARE\\orvelcraft\\tarnwheel\\installations";
constexpr char kBundledJreMarker[] = "twl_jres";
constexpr size_t kCurrentVersionBytes = 100;
constexpr size_t kRegistryTextBytes = kPathChars;

// The JavaSoft keys in the order their subkeys are searched; the JRE key
// also wins a tie between the two current versions.
struct JavaSoftKey {
    const char* path;
    bool isJre;  // skipped when the application needs a JDK
};
const JavaSoftKey kJavaSoftKeys[] = {{kJreKey, true}, {kJdkKey, false}};

// The located-runtime cache is read for the user, then for the machine; the
// machine's entry wins a tie.
const HKEY kLocatedRoots[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
// The default view, then the 64-bit one (the same again in a 64-bit process).
const REGSAM kInstallationViews[] = {0, KEY_WOW64_64KEY};

struct Candidate {
    std::string path;
    std::string version;
    bool found = false;
};

// The newest of the found candidates; of equal versions the later one in the
// list wins. Hands the choice out and says whether there was one.
template <size_t N>
bool takeNewest(const Candidate (&candidates)[N], std::string& path, std::string& version) {
    const Candidate* chosen = nullptr;
    for (const Candidate& candidate : candidates) {
        if (candidate.found && (chosen == nullptr || !isNewerVersion(chosen->version, candidate.version))) {
            chosen = &candidate;
        }
    }
    if (chosen == nullptr) return false;
    path = chosen->path;
    version = chosen->version;
    return true;
}

bool jdkRequired() { return getConfigInt(ConfigKey::jdk_required) != 0; }

// A home from the registry probed like every other candidate.
bool checkJavaHome(const std::string& home, std::string& path, std::string& version, const VersionComponents& min,
                   const VersionComponents& max) {
    return javaExeForHome(path, home) && checkJavaExe(path, version, min, max, false, true);
}

}  // namespace

bool readRegistryString(HKEY root, const std::string& keyPath, const char* valueName, std::string& value,
                        size_t maxBytes) {
    RegistryKey key;
    return key.open(root, keyPath) && key.queryText(valueName, maxBytes, value);
}

bool findRegistryJvm(std::string& path, std::string& version, const VersionComponents& min,
                     const VersionComponents& max) {
    const bool bundledOnly = getConfigInt(ConfigKey::bundled_jres_only) != 0;
    Candidate sources[2];  // JavaSoft, then located: a located runtime wins a tie
    Candidate& javaSoft = sources[0];
    Candidate& located = sources[1];
    if (!bundledOnly) {
        javaSoft.found = findJavaSoftJvm(javaSoft.path, javaSoft.version, min, max);
        if (javaSoft.found) logLine(L"found sun %S %S", javaSoft.path.c_str(), javaSoft.version.c_str());
    }
    located.found = findLocatedJvm(located.path, located.version, min, max, !bundledOnly);
    if (located.found) logLine(L"found located %S %S", located.path.c_str(), located.version.c_str());
    return takeNewest(sources, path, version);
}

bool findJavaSoftJvm(std::string& path, std::string& version, const VersionComponents& min,
                     const VersionComponents& max) {
    if (checkJavaSoftCurrentVersion(path, version, min, max)) return true;
    for (const JavaSoftKey& key : kJavaSoftKeys) {
        if (key.isJre && jdkRequired()) continue;
        if (checkJavaSoftSubkeys(path, version, min, max, key.path)) return true;
    }
    return false;
}

bool checkJavaSoftCurrentVersion(std::string& path, std::string& version, const VersionComponents& min,
                                 const VersionComponents& max) {
    const char* chosenKey = nullptr;
    std::string chosenName;
    for (const JavaSoftKey& key : kJavaSoftKeys) {
        std::string name;
        if (!(key.isJre && jdkRequired())) {
            if (!readRegistryString(HKEY_LOCAL_MACHINE, key.path, "CurrentVersion", name, kCurrentVersionBytes) ||
                !isVersionFamilyInRange(name, min, max)) {
                name.clear();
            }
        }
        if (chosenKey == nullptr || isNewerVersion(name, chosenName)) {
            chosenKey = key.path;
            chosenName = name;
        }
    }
    std::string home;
    if (!readRegistryString(HKEY_LOCAL_MACHINE, std::string(chosenKey) + "\\" + chosenName, "JavaHome", home,
                            kRegistryTextBytes)) {
        return false;
    }
    return checkJavaHome(home, path, version, min, max);
}

bool checkJavaSoftSubkeys(std::string& path, std::string& version, const VersionComponents& min,
                          const VersionComponents& max, const std::string& keyPath) {
    RegistryKey key;
    if (!key.open(HKEY_LOCAL_MACHINE, keyPath)) return false;
    std::vector<std::string> names;
    for (const std::string& name : key.subkeyNames()) {
        if (isVersionFamilyInRange(name, min, max)) names.push_back(name);
    }
    // Byte-wise order, as the names are written: 1.8.0_91 comes after 1.8.0_151.
    // An insertion sort: the lists are short, and the library's sort would add
    // its introsort and heap code for strings to the stub.
    for (size_t i = 1; i < names.size(); ++i) {
        for (size_t j = i; j > 0 && names[j] < names[j - 1]; --j) names[j].swap(names[j - 1]);
    }
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        RegistryKey subkey;
        std::string home;
        if (subkey.open(key.get(), *name) && subkey.queryText("JavaHome", kRegistryTextBytes, home) &&
            checkJavaHome(home, path, version, min, max)) {
            return true;
        }
    }
    return false;
}

bool findLocatedJvm(std::string& path, std::string& version, const VersionComponents& min,
                    const VersionComponents& max, bool considerAll) {
    Candidate found[std::size(kLocatedRoots)];
    for (size_t i = 0; i < std::size(kLocatedRoots); ++i) {
        if (kLocatedRoots[i] == HKEY_CURRENT_USER && skipPerUserRuntimeSource("the located runtimes of HKCU")) continue;
        found[i].found = scanLocatedJvms(kLocatedRoots[i], found[i].path, found[i].version, min, max, considerAll);
    }
    return takeNewest(found, path, version);
}

bool scanLocatedJvms(HKEY root, std::string& path, std::string& version, const VersionComponents& min,
                     const VersionComponents& max, bool considerAll) {
    version.clear();
    RegistryKey key;
    if (!key.open(root, kLocatedJvmsKey)) return false;
    bool found = false;
    for (const std::string& name : key.subkeyNames()) {
        std::string candidate = name;
        std::replace(candidate.begin(), candidate.end(), '/', '\\');
        if (!considerAll && candidate.find(kBundledJreMarker) == std::string::npos) continue;
        std::string candidateVersion;
        if (checkJavaExe(candidate, candidateVersion, min, max, true, true) &&
            isNewerVersion(candidateVersion, version)) {
            path = candidate;
            version = candidateVersion;
            found = true;
        }
    }
    return found;
}

bool findPreviousInstallationJre(HKEY root, std::string& path, std::string& version, const VersionComponents& min,
                                 const VersionComponents& max) {
    if (root == HKEY_CURRENT_USER && skipPerUserRuntimeSource("the previous installations of HKCU")) return false;
    for (REGSAM view : kInstallationViews) {
        if (checkInstallations(root, view, path, version, min, max)) return true;
    }
    return false;
}

bool checkInstallations(HKEY root, REGSAM viewFlag, std::string& path, std::string& version,
                        const VersionComponents& min, const VersionComponents& max) {
    const std::string appId = getConfigString(ConfigKey::app_id, kPathChars);
    logLine(L"checking app id %S (%d, %p)", appId.c_str(), int(viewFlag), static_cast<void*>(root));
    if (appId.empty()) return false;
    RegistryKey key;
    LONG status = ERROR_SUCCESS;
    if (!key.open(root, kInstallationsKey, KEY_READ | viewFlag, &status)) {
        logLine(L"could not open installation node %d", int(status));
        return false;
    }
    std::string directories;
    if (!key.queryText(appId.c_str(), kRegistryTextBytes, directories, &status) || directories.empty()) {
        logLine(L"could not query value node %d", int(status));
        return false;
    }
    logLine(L"found installations: %S", directories.c_str());
    for (const std::string& directory : splitList(directories, ';')) {
        const std::string home = directory + "\\jre";
        if (!javaExeForHome(path, home)) {
            logLine(L"did not find java in %S", home.c_str());
        } else if (checkJavaExe(path, version, min, max, false, true)) {
            return true;
        } else {
            logLine(L"java version did not match in %S", home.c_str());
        }
    }
    return false;
}
