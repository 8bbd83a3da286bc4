#include "jvm/jvm_search.h"

#include <cstdio>
#include <vector>

#include "base/elevation.h"
#include "base/codepage.h"
#include "base/config_store.h"
#include "base/limits.h"
#include "base/log.h"
#include "base/text.h"
#include "files/expand_variables.h"
#include "files/path_text.h"
#include "files/paths.h"
#include "format/config_keys.h"
#include "jvm/java_probe.h"
#include "jvm/jvm_dll.h"
#include "jvm/registry_jvm.h"
#include "jvm/unpack_jre.h"
#include "jvm/vendor_jvm.h"

namespace {

const wchar_t* const kPreferredLocationFile = L"\\.tarnwheel\\pref_jre.cfg";
const wchar_t* const kInstallerLocationFile = L"\\.tarnwheel\\inst_jre.cfg";
const char* const kBuiltInHomeVariables[] = {"PLUMA_JAVA_HOME", "TARNWHEEL_JAVA_HOME"};

struct Candidate {
    std::string& path;
    std::string& version;
    int& searchResult;
    std::string& errorArgument;
};

// Records how the candidate was found and tries its library.
HMODULE accept(Candidate& c, int result, const std::string* errorArgument) {
    c.searchResult = result;
    if (errorArgument) c.errorArgument = *errorArgument;
    return loadJvmLibrary(c.path);
}

bool isAbsoluteEntryText(const std::string& text) {
    return text.size() >= 2 && (text[1] == ':' || (text[0] == '\\' && text[1] == '\\'));
}

// The letters of the search sequence: what each entry names, how it is
// tested, and how a runtime found that way is reported when it fails to load.
enum class EntryTest { Location, EnvironmentVariable, SearchPath, Registry, InstalledRuntimes };
struct SearchLetter {
    char letter;
    EntryTest test;
    int result;              // SearchResult
    bool namesArgument;      // the entry text becomes the failure message's argument
    bool directory;          // a Java home, also tried without a version test at the end
    bool retriedIfAbsolute;  // that last try takes it even when absolute
};
constexpr SearchLetter kSearchLetters[] = {
    {'A', EntryTest::Location, searchFoundAtLocation, true, true, false},
    {'B', EntryTest::Location, searchFoundAtLocation, true, true, true},
    {'R', EntryTest::Location, searchFoundAtLocation, true, true, false},
    {'E', EntryTest::EnvironmentVariable, searchFoundInEnvironment, true, false, false},
    {'S', EntryTest::SearchPath, searchFoundOnPath, true, false, false},
    {'Y', EntryTest::Registry, searchFoundInRegistry, false, false, false},
    {'V', EntryTest::InstalledRuntimes, searchFoundInRegistry, false, false, false},
};

// The row of the letter, or null for a letter the launcher does not know.
const SearchLetter* searchLetter(char letter) {
    for (const SearchLetter& row : kSearchLetters) {
        if (row.letter == letter) return &row;
    }
    return nullptr;
}

bool runEntryTest(const SearchLetter& row, std::string& path, std::string& version, const std::string& text,
                  const VersionComponents& min, const VersionComponents& max) {
    switch (row.test) {
        case EntryTest::Location: return checkLocation(path, version, text, min, max, false);
        case EntryTest::EnvironmentVariable: return checkEnvironmentVariable(path, version, text.c_str(), min, max);
        case EntryTest::SearchPath: return checkSearchPath(path, version, min, max);
        case EntryTest::Registry: return findRegistryJvm(path, version, min, max);
        case EntryTest::InstalledRuntimes: break;  // several candidates: tryInstalledRuntimes
    }
    return false;
}

// Each installed runtime that passed, newest first, until one loads.
HMODULE tryInstalledRuntimes(Candidate& c, const SearchLetter& row, const VersionComponents& min,
                             const VersionComponents& max) {
    std::vector<RuntimeCandidate> candidates;
    const std::vector<const RuntimeCandidate*> runtimes = findVendorJvms(candidates, min, max);
    for (size_t i = 0; i < runtimes.size(); ++i) {
        logLine(L"Trying candidate %d of %d: %S %S", int(i + 1), int(runtimes.size()), runtimes[i]->javaExe.c_str(),
                runtimes[i]->version.c_str());
        c.path = runtimes[i]->javaExe;
        c.version = runtimes[i]->version;
        if (HMODULE jvm = accept(c, row.result, nullptr)) return jvm;
    }
    return nullptr;
}

}  // namespace

void readVersionBounds(size_t capacity, VersionComponents& min, VersionComponents& max) {
    const std::string minText = getConfigString(ConfigKey::min_java_version, capacity);
    const std::string maxText = getConfigString(ConfigKey::max_java_version, capacity);
    logLine(L"MinVersion: %S, MaxVersion: %S", minText.c_str(), maxText.c_str());
    parseVersion(minText, min);
    parseVersion(maxText, max);
}

bool readLauncherCfgLine(std::string& line, const wchar_t* suffix) {
    std::wstring dir = normalizePathW(getConfigStringW(ConfigKey::install_dir, kPathChars), false, true);
    std::wstring file = dir + suffix;
    FILE* handle = _wfopen(file.c_str(), L"rt");
    if (handle == nullptr) return false;
    return readFirstLine(line, handle);
}

bool checkLocation(std::string& path, std::string& version, const std::string& location, const VersionComponents& min,
                   const VersionComponents& max, bool force) {
    std::string home = normalizePathA(location, false);
    unpackJre(home);
    if (javaExeForHome(path, home) && checkJavaExe(path, version, min, max, true, true)) return true;
    return force;
}

bool checkEnvironmentVariable(std::string& path, std::string& version, const char* name, const VersionComponents& min,
                              const VersionComponents& max) {
    // The user's environment (HKCU\Environment) is the user's to write: an
    // elevated launcher takes the machine's value instead.
    std::string home;
    bool inexact = false;
    if (!readTrustedVariableA(name, home, &inexact) || home.empty() || home.size() >= kPathChars) {
        if (inexact) logError(L"%S has no exact narrow form", name);
        return false;
    }
    for (char& c : home) {
        if (c == '/') c = '\\';
    }
    return javaExeForHome(path, home) && checkJavaExe(path, version, min, max, false, true);
}

// Only the absolute entries of PATH: the platform's own search would also
// look in the current directory, the folder a document was opened from, and
// run a java.exe (and load a jvm.dll) planted there.
bool checkSearchPath(std::string& path, std::string& version, const VersionComponents& min,
                     const VersionComponents& max) {
    for (const std::string& dir : absolutePathEntries(currentPathVariable())) {
        std::string candidate = dir;
        if (candidate.back() != '\\' && candidate.back() != '/') candidate += '\\';
        candidate += "java.exe";
        if (candidate.size() > kPathChars - 1 || !fileExistsA(candidate)) continue;
        path = candidate;
        return checkJavaExe(path, version, min, max, false, true);
    }
    return false;
}

HMODULE searchJvm(std::string& path, std::string& version, int& searchResult, std::string& errorArgument) {
    Candidate c{path, version, searchResult, errorArgument};
    logLine(L"Searching for a JVM");
    searchResult = searchNothingFound;
    const std::string sequence = getConfigString(ConfigKey::jvm_search_sequence, kPathChars);
    VersionComponents min, max;
    readVersionBounds(kSearchVersionBoundChars, min, max);

    std::string line;
    if (readLauncherCfgLine(line, kPreferredLocationFile)) {
        logLine(L"Has preferred location %S", line.c_str());
        if (checkLocation(path, version, line, min, max, false)) {
            logLine(L"Using preferred location");
            if (HMODULE jvm = accept(c, searchFoundAtLocation, &line)) return jvm;
        }
    }

    const std::vector<std::string> entries = splitList(sequence);
    for (const std::string& entry : entries) {
        const char type = entry[0];
        std::string text = entry.substr(1);
        if (text.size() > kPathChars - 1) text.resize(kPathChars - 1);
        expandVariablesA(text, kPathChars);
        logLine(L"Testing location %S (type %c)", text.c_str(), type);
        const SearchLetter* row = searchLetter(type);
        if (row == nullptr) continue;  // logged above with its letter, otherwise ignored
        if (row->test == EntryTest::InstalledRuntimes) {
            if (HMODULE jvm = tryInstalledRuntimes(c, *row, min, max)) return jvm;
        } else if (runEntryTest(*row, path, version, text, min, max)) {
            if (HMODULE jvm = accept(c, row->result, row->namesArgument ? &text : nullptr)) return jvm;
        }
    }

    if (readLauncherCfgLine(line, kInstallerLocationFile)) {
        logLine(L"Has installer location %S", line.c_str());
        if (checkLocation(path, version, line, min, max, false)) {
            logLine(L"Using installer location");
            if (HMODULE jvm = accept(c, searchFoundAtLocation, &line)) return jvm;
        }
    }

    // Fallback: the configured directories without any version test.
    for (const std::string& entry : entries) {
        const SearchLetter* row = searchLetter(entry[0]);
        if (row == nullptr || !row->directory) continue;
        std::string text = entry.substr(1);
        if (!row->retriedIfAbsolute && isAbsoluteEntryText(text)) continue;
        logLine(L"Testing relative location %S", text.c_str());
        checkLocation(path, version, text, min, max, true);
        if (fileExistsA(path)) {
            logLine(L"%S exists", path.c_str());
            if (HMODULE jvm = accept(c, searchFoundAtLocation, &text)) return jvm;
        }
    }

    if (findPreviousInstallationJre(HKEY_CURRENT_USER, path, version, min, max)) {
        logLine(L"found JRE from previous installation (user) %S", path.c_str());
        if (HMODULE jvm = accept(c, searchFoundInRegistry, nullptr)) return jvm;
    }
    if (findPreviousInstallationJre(HKEY_LOCAL_MACHINE, path, version, min, max)) {
        logLine(L"found JRE from previous installation (machine) %S", path.c_str());
        if (HMODULE jvm = accept(c, searchFoundInRegistry, nullptr)) return jvm;
    }
    logLine(L"Search sequence finished");

    for (const char* name : kBuiltInHomeVariables) {
        if (checkEnvironmentVariable(path, version, name, min, max)) {
            std::string variable = name;
            if (HMODULE jvm = accept(c, searchFoundInEnvironment, &variable)) return jvm;
        }
    }
    return nullptr;
}
