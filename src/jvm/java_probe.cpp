#include "jvm/java_probe.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "base/codepage.h"
#include "base/config_store.h"
#include "base/limits.h"
#include "base/log.h"
#include "base/scoped_handle.h"
#include "base/text.h"
#include "files/paths.h"
#include "files/temp_dir.h"
#include "format/config_keys.h"
#include "format/product.h"
#include "jvm/probe_text.h"
#include "jvm/release_file.h"
#include "jvm/version_cache.h"

namespace {

// After a forced end, how long to wait for the probe to let go of its output file.
constexpr DWORD kTerminationWaitMs = 5000;

// The probe's standard error: an inheritable handle on a fresh file, or none.
HANDLE createProbeOutput(const std::string& fileName) {
    ScopedHandle file(CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    HANDLE inheritable = nullptr;
    if (!file.valid() ||
        !DuplicateHandle(GetCurrentProcess(), file.get(), GetCurrentProcess(), &inheritable, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    return inheritable;
}

bool readProbeVersion(const std::string& fileName, std::string& version) {
    FILE* file = std::fopen(fileName.c_str(), "r");
    if (file == nullptr) return false;
    char line[kVersionLineChars];
    bool read = std::fgets(line, int(sizeof line), file) != nullptr;
    std::fclose(file);
    return read && versionFromProbeLine(line, version);
}

// The javaw.exe beside a java.exe; a path that already names javaw.exe stays.
std::string guiLauncherPath(const std::string& path) {
    if (endsWith(path, "javaw.exe") || path.size() < 4) return path;
    return path.substr(0, path.size() - 4) + "w.exe";
}

// The JAVA_VERSION of a home's release file; false when it is missing, unreadable or holds none.
bool readReleaseVersion(const std::string& home, std::string& version) {
    FILE* file = _wfopen(longPathFormW(home + "\\release").c_str(), L"rb");
    if (file == nullptr) return false;
    std::string text(kReleaseFileMaxBytes, '\0');
    text.resize(std::fread(&text[0], 1, text.size(), file));
    std::fclose(file);
    return versionFromReleaseFile(text, version);
}

bool determineVersion(const std::string& path, uint64_t lastWrite, std::string& version, const VersionComponents& min,
                      const VersionComponents& max, bool allowBeta, bool useCache, const std::string& releaseHome) {
    std::string cached;
    if (useCache && readCachedVersion(path, lastWrite, cached) && cached != kFailedProbeVersion) {
        version = cached;
        logLine(L"got version from registry %S", version.c_str());
        return isVersionInRange(version, min, max, allowBeta);
    }
    if (!releaseHome.empty() && readReleaseVersion(releaseHome, version)) {
        logLine(L"got version from release file %S", version.c_str());
        return isVersionInRange(version, min, max, allowBeta);
    }
    if (runJavaVersion(path, lastWrite, version)) {
        logLine(L"got version from execution %S", version.c_str());
        writeCachedVersion(path, lastWrite, version);
        return isVersionInRange(version, min, max, allowBeta);
    }
    logLine(L"couldn't get version");
    return false;
}

}  // namespace

bool checkJavaExe(std::string& path, std::string& version, const VersionComponents& min, const VersionComponents& max,
                  bool allowBeta, bool useCache, const std::string& releaseHome) {
    logLine(L"checkJavaExe (%S, [out], %d, %d, %d)", path.c_str(), int(min.size()), int(max.size()), allowBeta ? 1 : 0);
    path = normalizePathA(path, false);
    uint64_t lastWrite = 0;
    bool result = false;
    if (!findFileA(path, &lastWrite)) {
        logLine(L"file doesn't exist");
    } else {
        logLine(L"file exists");
        version.clear();
        result = determineVersion(path, lastWrite, version, min, max, allowBeta, useCache, releaseHome);
    }
    if (result && getConfigInt(ConfigKey::app_type) == AppType::gui) {
        path = guiLauncherPath(path);
        result = fileExistsA(path);
    }
    logLine(L"checkJavaExe returning %d", result ? 1 : 0);
    return result;
}

bool javaExeForHome(std::string& path, const std::string& home) {
    path = home + "\\jre\\bin\\java.exe";
    if (getConfigInt(ConfigKey::jdk_required) != 0) {
        if (fileExistsA(home + "\\lib\\tools.jar")) return true;
        if (!fileExistsA(home + "\\bin\\javac.exe")) return false;
        path = home + "\\bin\\java.exe";
        return true;
    }
    if (!fileExistsA(path)) path = home + "\\bin\\java.exe";
    return true;
}

bool runJavaVersion(const std::string& path, uint64_t lastWriteTime, std::string& version, unsigned long timeoutMs) {
    // The program is named, and quoted on the command line: unquoted, a path
    // with a blank (and no short name to hide it) would start C:\My.exe for
    // C:\My Apps\...\java.exe.
    const std::string commandLine = "\"" + path + "\" -version";

    const std::string outputName = createTempFileName();
    ScopedHandle output(createProbeOutput(outputName));
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdError = output.get();
    std::wstring command = fromFileApiNarrow(commandLine);
    command.push_back(L'\0');
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(programPathW(path).c_str(), &command[0], nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS,
                        nullptr, nullptr, &startup, &info)) {
        logLine(L"Could not create process %S > %S (error %d)", commandLine.c_str(), outputName.c_str(),
                int(GetLastError()));
        output.reset();
        DeleteFileA(outputName.c_str());
        return false;
    }
    ScopedHandle process(info.hProcess);
    ScopedHandle thread(info.hThread);

    WaitForSingleObject(process.get(), timeoutMs);
    DWORD exitCode = STILL_ACTIVE;
    GetExitCodeProcess(process.get(), &exitCode);
    logLine(L"Exit Code %d", int(exitCode));
    if (exitCode == STILL_ACTIVE) {
        logLine(L"Terminating process");
        TerminateProcess(process.get(), 1);
        // Termination is asynchronous; until it is done the probe holds the file open.
        WaitForSingleObject(process.get(), kTerminationWaitMs);
    } else if (exitCode != 0) {
        writeCachedVersion(path, lastWriteTime, kFailedProbeVersion);
    }
    process.reset();
    thread.reset();
    output.reset();
    if (exitCode != 0) {
        DeleteFileA(outputName.c_str());
        return false;
    }

    bool result = readProbeVersion(outputName, version);
    if (result) logLine(L"Java version: %S", version.c_str());
    DeleteFileA(outputName.c_str());
    return result;
}
