#include "jvm/jvm_search.h"

#include <cstdio>
#include <vector>

#include "base/config_store.h"
#include "base/limits.h"
#include "base/log.h"
#include "files/expand_variables.h"
#include "files/path_text.h"
#include "files/paths.h"
#include "format/config_keys.h"
#include "jvm/java_probe.h"
#include "jvm/jvm_dll.h"
#include "jvm/registry_jvm.h"
#include "jvm/unpack_jre.h"

namespace {

constexpr size_t kVersionBoundChars = 2000;  // keys 126 and 127 are read with room for 1999 characters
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

std::vector<std::string> splitSearchSequence(const std::string& sequence) {
    std::vector<std::string> entries;
    size_t start = 0;
    while (start <= sequence.size()) {
        size_t end = sequence.find(';', start);
        if (end == std::string::npos) end = sequence.size();
        if (end > start) entries.push_back(sequence.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

bool isAbsoluteEntryText(const std::string& text) {
    return text.size() >= 2 && (text[1] == ':' || (text[0] == '\\' && text[1] == '\\'));
}

}  // namespace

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
    std::vector<char> buffer(kPathChars);
    DWORD n = GetEnvironmentVariableA(name, buffer.data(), DWORD(buffer.size()));
    if (n == 0 || n >= buffer.size()) return false;
    std::string home(buffer.data(), n);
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
    const std::string minText = getConfigString(ConfigKey::min_java_version, kVersionBoundChars);
    const std::string maxText = getConfigString(ConfigKey::max_java_version, kVersionBoundChars);
    logLine(L"MinVersion: %S, MaxVersion: %S", minText.c_str(), maxText.c_str());
    VersionComponents min, max;
    parseVersion(minText, min);
    parseVersion(maxText, max);

    std::string line;
    if (readLauncherCfgLine(line, kPreferredLocationFile)) {
        logLine(L"Has preferred location %S", line.c_str());
        if (checkLocation(path, version, line, min, max, false)) {
            logLine(L"Using preferred location");
            if (HMODULE jvm = accept(c, searchFoundAtLocation, &line)) return jvm;
        }
    }

    const std::vector<std::string> entries = splitSearchSequence(sequence);
    for (const std::string& entry : entries) {
        const char type = entry[0];
        std::string text = entry.substr(1);
        if (text.size() > kPathChars - 1) text.resize(kPathChars - 1);
        expandVariablesA(text, kPathChars);
        logLine(L"Testing location %S (type %c)", text.c_str(), type);
        bool passed = false;
        int result = searchNothingFound;
        switch (type) {
            case 'A':
            case 'B':
            case 'R':
                passed = checkLocation(path, version, text, min, max, false);
                result = searchFoundAtLocation;
                break;
            case 'E':
                passed = checkEnvironmentVariable(path, version, text.c_str(), min, max);
                result = searchFoundInEnvironment;
                break;
            case 'S':
                passed = checkSearchPath(path, version, min, max);
                result = searchFoundOnPath;
                break;
            case 'Y':
                passed = findRegistryJvm(path, version, min, max);
                result = searchFoundInRegistry;
                break;
            default:
                break;  // logged above with its letter, otherwise ignored
        }
        if (passed) {
            if (HMODULE jvm = accept(c, result, type == 'Y' ? nullptr : &text)) return jvm;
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
        const char type = entry[0];
        if (type != 'A' && type != 'B' && type != 'R') continue;
        std::string text = entry.substr(1);
        if (type != 'B' && isAbsoluteEntryText(text)) continue;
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
