#include "jvm/vendor_jvm.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <utility>

#include "base/elevation.h"
#include "base/codepage.h"
#include "base/limits.h"
#include "base/log.h"
#include "base/registry_key.h"
#include "files/paths.h"
#include "jvm/java_probe.h"

namespace {

// The fixed order that breaks ties between runtimes of equal versions.
enum Vendor : int {
    adoptium,
    microsoft,
    corretto,
    zulu,
    liberica,
    semeru,
    oracle,
    adoptOpenJdk,
    eclipseFoundation,
    perUser,
};
const char* const kVendorNames[] = {"Eclipse Adoptium", "Microsoft", "Amazon Corretto", "Azul Zulu",
                                    "BellSoft Liberica", "IBM Semeru", "Oracle", "AdoptOpenJDK",
                                    "Eclipse Foundation", "per user"};

// Where vendors' installers record a runtime, below SOFTWARE of the machine
// (of the user for a per-user install): one subkey per installed runtime,
// named after its version or product, then the suffix, then the value that
// holds the Java home. Taken from Adoptium's installer configuration
// (adoptium/installer, CONFIGURATION.md), Gradle's Windows toolchain
// detection (gradle/gradle, WindowsInstallationSupplier), Prism Launcher's
// Java detection (PrismLauncher/PrismLauncher, launcher/java/JavaUtils.cpp)
// and Red Hat's documentation of its OpenJDK MSI components. Amazon
// Corretto's installer writes the JavaSoft JDK keys (corretto/corretto-11
// issue 301), as Oracle's and Red Hat's do.
struct VendorKey {
    Vendor vendor;
    const char* key;
    const char* suffix;
    const char* value;
};
const VendorKey kVendorKeys[] = {
    {adoptium, "SOFTWARE\\Eclipse Adoptium\\JDK", "\\hotspot\\MSI", "Path"},
    {adoptium, "SOFTWARE\\Eclipse Adoptium\\JRE", "\\hotspot\\MSI", "Path"},
    {microsoft, "SOFTWARE\\Microsoft\\JDK", "\\hotspot\\MSI", "Path"},
    {zulu, "SOFTWARE\\Azul Systems\\Zulu", "", "InstallationPath"},
    {liberica, "SOFTWARE\\BellSoft\\Liberica", "", "InstallationPath"},
    {semeru, "SOFTWARE\\Semeru\\JDK", "\\openj9\\MSI", "Path"},
    {semeru, "SOFTWARE\\Semeru\\JRE", "\\openj9\\MSI", "Path"},
    {oracle, "SOFTWARE\\JavaSoft\\JDK", "", "JavaHome"},
    {oracle, "SOFTWARE\\JavaSoft\\JRE", "", "JavaHome"},
    {adoptOpenJdk, "SOFTWARE\\AdoptOpenJDK\\JDK", "\\hotspot\\MSI", "Path"},
    {adoptOpenJdk, "SOFTWARE\\AdoptOpenJDK\\JDK", "\\openj9\\MSI", "Path"},
    {adoptOpenJdk, "SOFTWARE\\AdoptOpenJDK\\JRE", "\\hotspot\\MSI", "Path"},
    {adoptOpenJdk, "SOFTWARE\\AdoptOpenJDK\\JRE", "\\openj9\\MSI", "Path"},
    {eclipseFoundation, "SOFTWARE\\Eclipse Foundation\\JDK", "\\hotspot\\MSI", "Path"},
    {eclipseFoundation, "SOFTWARE\\Eclipse Foundation\\JRE", "\\hotspot\\MSI", "Path"},
};

struct RegistryRoot {
    HKEY key;
    const char* name;
};
const RegistryRoot kRoots[] = {{HKEY_LOCAL_MACHINE, "HKLM\\"}, {HKEY_CURRENT_USER, "HKCU\\"}};
// A 64-bit launcher loads only 64-bit runtimes, whose installers write the 64-bit view.
constexpr REGSAM kRegistryAccess = KEY_READ | KEY_WOW64_64KEY;

// Folders of Java homes: each directory a pattern matches (after its
// variables are expanded) that holds a java.exe. Per-user installers put a
// vendor folder below Programs first.
struct VendorFolder {
    Vendor vendor;
    const char* pattern;
};
const VendorFolder kVendorFolders[] = {
    {oracle, "%ProgramFiles%\\Java\\*"},
    {adoptium, "%ProgramFiles%\\Eclipse Adoptium\\*"},
    {microsoft, "%ProgramFiles%\\Microsoft\\jdk-*"},
    {zulu, "%ProgramFiles%\\Zulu\\*"},
    {liberica, "%ProgramFiles%\\BellSoft\\*"},
    {corretto, "%ProgramFiles%\\Amazon Corretto\\*"},
    {semeru, "%ProgramFiles%\\Semeru\\*"},
    {perUser, "%LOCALAPPDATA%\\Programs\\*"},
    {perUser, "%LOCALAPPDATA%\\Programs\\*\\*"},
    {perUser, "%USERPROFILE%\\.jdks\\*"},  // where IDEs download runtimes
};

void addCandidate(std::vector<RuntimeCandidate>& candidates, Vendor vendor, const std::string& path,
                  std::string source) {
    candidates.emplace_back();
    RuntimeCandidate& c = candidates.back();
    c.home = normalizePathA(path, false);
    while (c.home.size() > 3 && c.home.back() == '\\') c.home.pop_back();
    c.vendorRank = vendor;
    c.source = std::move(source);
}

void collectRegistryHomes(std::vector<RuntimeCandidate>& candidates) {
    for (const RegistryRoot& root : kRoots) {
        if (root.key == HKEY_CURRENT_USER && skipPerUserRuntimeSource("the vendors' HKCU keys")) continue;
        for (const VendorKey& row : kVendorKeys) {
            RegistryKey key;
            if (!key.open(root.key, row.key, kRegistryAccess)) continue;
            for (std::string subkey : key.subkeyNames()) {
                subkey += row.suffix;
                RegistryKey entry;
                std::string home;
                if (entry.open(key.get(), subkey, kRegistryAccess) && entry.queryText(row.value, kPathChars, home) &&
                    !home.empty()) {
                    std::string source = root.name;
                    source += row.key;
                    source += '\\';
                    source += subkey;
                    addCandidate(candidates, row.vendor, home, std::move(source));
                }
            }
        }
    }
}

// Every directory a path names whose components may hold wildcards.
void matchDirectories(const std::string& path, std::vector<std::string>& matches) {
    const size_t wildcard = path.find('*');
    if (wildcard == std::string::npos) {
        matches.push_back(path);
        return;
    }
    const size_t end = path.find('\\', wildcard);
    const std::string dir = path.substr(0, path.rfind('\\', wildcard) + 1);
    const std::string rest = end == std::string::npos ? std::string() : path.substr(end);
    for (FoundEntries entries(path.substr(0, end), FoundEntries::Show::Directories); entries.next();) {
        if (entries.name().empty()) {
            logError(L"%s has no exact narrow form", entries.wideName());
        } else {
            matchDirectories(dir + entries.name() + rest, matches);
        }
    }
}

void collectFolderHomes(std::vector<RuntimeCandidate>& candidates) {
    for (const VendorFolder& row : kVendorFolders) {
        if (row.vendor == perUser && skipPerUserRuntimeSource(row.pattern)) continue;
        std::vector<wchar_t> expanded(kPathChars);
        const DWORD n = ExpandEnvironmentStringsW(fromFileApiNarrow(row.pattern).c_str(), expanded.data(),
                                                  DWORD(expanded.size()));
        // An unset variable stays as written: nothing to look at. A profile
        // the code page cannot hold is not looked at either (no look-alike).
        std::string pattern;
        if (n == 0 || n > expanded.size() || std::wcschr(expanded.data(), L'%') ||
            !toFileApiNarrow(expanded.data(), pattern)) {
            continue;
        }
        std::vector<std::string> homes;
        matchDirectories(pattern, homes);
        for (const std::string& home : homes) {
            if (fileExistsA(home + "\\bin\\java.exe") || fileExistsA(home + "\\jre\\bin\\java.exe")) {
                addCandidate(candidates, row.vendor, home, row.pattern);
            }
        }
    }
}

}  // namespace

std::vector<const RuntimeCandidate*> findVendorJvms(std::vector<RuntimeCandidate>& candidates,
                                                    const VersionComponents& min, const VersionComponents& max) {
    collectRegistryHomes(candidates);
    collectFolderHomes(candidates);
    markDuplicateHomes(candidates);
    std::vector<const RuntimeCandidate*> passed;
    for (RuntimeCandidate& c : candidates) {
        const char* vendor = kVendorNames[c.vendorRank];
        if (c.duplicate) {
            logLine(L"Candidate %S (%S, %S): duplicate", c.home.c_str(), vendor, c.source.c_str());
            continue;
        }
        const char* verdict = "not a JDK";
        if (javaExeForHome(c.javaExe, c.home)) {
            verdict = "refused";
            if (checkJavaExe(c.javaExe, c.version, min, max, false, true, c.home)) {
                verdict = "usable";
                passed.push_back(&c);
            }
        }
        logLine(L"Candidate %S (%S, %S): version %S, %S", c.home.c_str(), vendor, c.source.c_str(), c.version.c_str(),
                verdict);
    }
    sortNewestFirst(passed);
    return passed;
}
