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

// The probe's standard error: a fresh file that goes away with the last
// handle on it, whoever holds that one (a console host that inherited the
// probe's handles may outlive it), and an inheritable duplicate for the probe.
bool createProbeOutput(const std::string& fileName, ScopedHandle& own, ScopedHandle& probe) {
    own.reset(CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    HANDLE inheritable = nullptr;
    if (!own.valid() || !DuplicateHandle(GetCurrentProcess(), own.get(), GetCurrentProcess(), &inheritable, 0, TRUE,
                                         DUPLICATE_SAME_ACCESS)) {
        return false;
    }
    probe.reset(inheritable);
    return true;
}

// The first line the probe wrote, from the start of the file.
bool readProbeVersion(HANDLE file, std::string& version) {
    char line[kVersionLineChars] = {0};
    DWORD read = 0;
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !ReadFile(file, line, DWORD(sizeof line - 1), &read, nullptr) || read == 0) {
        return false;
    }
    std::string text(line, read);
    text = text.substr(0, text.find('\n') == std::string::npos ? text.size() : text.find('\n') + 1);
    return versionFromProbeLine(text, version);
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
    ScopedHandle own, output;
    if (!createProbeOutput(outputName, own, output)) {
        logLine(L"no output file %S for the probe (error %d)", outputName.c_str(), int(GetLastError()));
        DeleteFileA(outputName.c_str());
        return false;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdError = output.get();
    std::wstring command = fromFileApiNarrow(commandLine);
    command.push_back(L'\0');
    PROCESS_INFORMATION info = {};
    // Without a console of its own the launcher gives the probe none either:
    // a console made for it would be one more process holding its output.
    const DWORD console = GetConsoleWindow() == nullptr ? DETACHED_PROCESS : 0;
    if (!CreateProcessW(programPathW(path).c_str(), &command[0], nullptr, nullptr, TRUE,
                        NORMAL_PRIORITY_CLASS | console, nullptr, nullptr, &startup, &info)) {
        logLine(L"Could not create process %S > %S (error %d)", commandLine.c_str(), outputName.c_str(),
                int(GetLastError()));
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
    if (exitCode != 0) return false;

    bool result = readProbeVersion(own.get(), version);
    if (result) logLine(L"Java version: %S", version.c_str());
    return result;
}
