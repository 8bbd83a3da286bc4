#include "launch/startup_cache.h"

#include <windows.h>

#include <cstdint>

#include "base/codepage.h"
#include "base/config_store.h"
#include "base/elevation.h"
#include "base/limits.h"
#include "base/log.h"
#include "base/process_end.h"
#include "base/process_state.h"
#include "base/scoped_handle.h"
#include "base/text.h"
#include "base/user_security.h"
#include "config/extraction_cache_text.h"
#include "files/paths.h"
#include "files/temp_dir.h"
#include "format/config_keys.h"
#include "jvm/jvm_dll.h"
#include "jvm/release_file.h"
#include "launch/startup_cache_plan.h"

// The build's version (VERSION), as a text: an archive of another launcher build is not this one's.
#define PLUMA_TEXT(x) #x
#define PLUMA_VERSION_TEXT(x) PLUMA_TEXT(x)
#ifdef PLUMA_LAUNCHER_VERSION
constexpr char kLauncherVersion[] = PLUMA_VERSION_TEXT(PLUMA_LAUNCHER_VERSION);
#else
constexpr char kLauncherVersion[] = "unversioned";
#endif

namespace {

constexpr char kClassPathOption[] = "-Djava.class.path=";
// Beside an archive that could not be removed after a crash (the JVM still
// held it): the next start removes both.
constexpr char kDamagedMark[] = ".plmbad";

std::string archivePath;  // the archive of this start's key
std::string partPath;     // what the JVM writes at its end, when this start writes
bool archiveInUse = false;
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;

bool fileState(const std::string& path, uint64_t& size, uint64_t& lastWrite) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(longPathFormW(path).c_str(), GetFileExInfoStandard, &data)) return false;
    size = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    lastWrite = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    return true;
}

bool readFileStart(const std::string& path, std::string& bytes, size_t limit) {
    ScopedHandle file(CreateFileW(longPathFormW(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    bytes.assign(limit, '\0');
    DWORD got = 0;
    if (!ReadFile(file.get(), &bytes[0], DWORD(limit), &got, nullptr)) got = 0;
    bytes.resize(got);
    return true;
}

// The jvm.dll this process loaded: the module that holds JNI_CreateJavaVM.
std::string loadedJvmLibrary() {
    HMODULE module = nullptr;
    if (createJavaVMProc == nullptr ||
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(createJavaVMProc), &module)) {
        return std::string();
    }
    std::wstring path(kPathChars, L'\0');
    const DWORD n = GetModuleFileNameW(module, &path[0], DWORD(path.size()));
    std::string narrow;
    if (n == 0 || n >= path.size() || !toFileApiNarrow(path.substr(0, n), narrow)) return std::string();
    return narrow;
}

// %LOCALAPPDATA%\pluma-cache\startup; false without a usable variable.
bool archiveFolderPath(std::string& folder) {
    std::wstring base(kPathChars, L'\0');
    const DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", &base[0], DWORD(base.size()));
    std::string localData;
    if (n == 0 || n >= base.size() || !toFileApiNarrow(base.substr(0, n), localData)) return false;
    folder = joinPath(joinPath(localData, kCacheRootName), kStartupCacheFolder);
    return true;
}

// The folder for a start that writes, private to the user as the
// extraction cache is; a later start that finds its archive never opens it.
bool openArchiveFolder(const std::string& folder) {
    ScopedHandle owned(openOwnedDirectory(folder));
    if (owned.valid()) return true;
    const std::wstring user = currentUserSid();
    SecurityDescriptor security(user.empty() ? std::wstring() : privateFolderSecurity(user));
    if (!security.valid()) return false;
    CreateDirectoryW(longPathFormW(folder.substr(0, folder.find_last_of('\\'))).c_str(), security.attributes());
    CreateDirectoryW(longPathFormW(folder).c_str(), nullptr);
    owned.reset(openOwnedDirectory(folder));
    return owned.valid();
}

// Everything the archive depends on: the runtime, each class path entry as
// it is on disk, the options that change the heap or the collector, the
// launcher's version and the kind of archive.
std::string archiveKey(const std::vector<std::string>& options, const std::string& jvmLibrary, bool aot) {
    ArchiveKey key;
    key.add(kLauncherVersion);
    key.add(aot ? "aot" : "dynamic");
    std::string release;
    readFileStart(jvmHome + "\\release", release, kReleaseFileMaxBytes);
    key.add(release);
    uint64_t size = 0, lastWrite = 0;
    fileState(jvmLibrary, size, lastWrite);
    key.add(jvmLibrary);
    key.add(size);
    key.add(lastWrite);
    for (const std::string& option : options) {
        if (isArchiveKeyOption(option)) key.add(option);
        if (!startsWith(option, kClassPathOption)) continue;
        key.add(option);
        for (const std::string& entry : splitList(option.substr(sizeof kClassPathOption - 1))) {
            size = lastWrite = 0;
            fileState(entry, size, lastWrite);
            key.add(size);
            key.add(lastWrite);
        }
    }
    return key.hex();
}

bool processRunning(uint32_t processId) {
    ScopedHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
    return process.valid() && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

// Temporary files of ended runs (killed before their end), and the archives
// of this application beyond the newest ones.
void sweepFolder(const std::string& folder, const std::string& fileName) {
    std::vector<ArchiveFile> archives;
    FoundEntries entries(joinPath(folder, "*"));
    while (entries.next()) {
        if (entries.attributes() & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        const std::string path = joinPath(folder, entries.name().c_str());
        uint32_t processId = 0;
        if (archivePartProcess(entries.name(), fileName, processId)) {
            if (processId != GetCurrentProcessId() && !processRunning(processId) &&
                DeleteFileW(longPathFormW(path).c_str())) {
                logLine(L"startup cache: left by an ended run, removed %S", path.c_str());
            }
        } else if (isOtherArchive(entries.name(), fileName) || entries.name() == fileName) {
            uint64_t size = 0, lastWrite = 0;
            if (fileState(path, size, lastWrite)) archives.push_back({entries.name(), lastWrite});
        }
    }
    for (const std::string& name : archivesToRemove(archives, fileName)) {
        const std::string path = joinPath(folder, name.c_str());
        if (DeleteFileW(longPathFormW(path).c_str())) logLine(L"startup cache: old archive removed %S", path.c_str());
    }
}

void removeArchiveAfterCrash() {
    if (!archiveInUse || archivePath.empty()) return;
    archiveInUse = false;
    if (DeleteFileW(longPathFormW(archivePath).c_str())) {
        logLine(L"startup cache: removed after a crash %S", archivePath.c_str());
        return;
    }
    // The JVM still holds it: the mark makes the next start remove it.
    ScopedHandle mark(CreateFileW(longPathFormW(archivePath + kDamagedMark).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    logLine(L"startup cache: marked after a crash %S", archivePath.c_str());
}

// A crash the JVM's own handlers leave alone ends the process through here.
LONG WINAPI crashFilter(EXCEPTION_POINTERS* info) {
    removeArchiveAfterCrash();
    return previousFilter ? previousFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

// The archive becomes this key's only after a normal end with exit code 0.
void finishWrittenArchive(EndReason reason, int& exitCode) {
    if (partPath.empty()) return;
    const std::wstring part = longPathFormW(partPath);
    if (!endedNormally(reason) || exitCode != 0) {
        DeleteFileW(part.c_str());
        logLine(L"startup cache: not kept, exit code %d", exitCode);
    } else if (GetFileAttributesW(part.c_str()) == INVALID_FILE_ATTRIBUTES) {
        logLine(L"startup cache: the JVM wrote no archive");
    } else if (MoveFileExW(part.c_str(), longPathFormW(archivePath).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        ScopedHandle file(CreateFileW(longPathFormW(archivePath).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        LARGE_INTEGER size = {};
        if (file.valid() && GetFileSizeEx(file.get(), &size)) {
            const uint64_t stamp = archiveStamp(uint64_t(size.QuadPart));
            FILETIME time = {DWORD(stamp), DWORD(stamp >> 32)};
            SetFileTime(file.get(), nullptr, nullptr, &time);
        }
        logLine(L"startup cache: written %S", archivePath.c_str());
    } else {
        logLine(L"startup cache: cannot keep %S (%d)", archivePath.c_str(), int(GetLastError()));
        DeleteFileW(part.c_str());
    }
    partPath.clear();
}

// The JVM's fatal error, or a code of a crash, while the archive was mapped:
// the next start runs without it (and writes a new one).
void endWithArchiveInUse(EndReason reason, int& exitCode) {
    if (reason == EndReason::JvmFatalError || uint32_t(exitCode) >= 0xC0000000u) removeArchiveAfterCrash();
    archiveInUse = false;
}

// True when the archive is there and looks whole; a damaged one (or one
// marked after a crash) is removed, so this start writes a new one.
bool archivePresent(bool aot) {
    const std::string mark = archivePath + kDamagedMark;
    if (GetFileAttributesW(longPathFormW(mark).c_str()) != INVALID_FILE_ATTRIBUTES) {
        DeleteFileW(longPathFormW(archivePath).c_str());
        DeleteFileW(longPathFormW(mark).c_str());
        logLine(L"startup cache: removed after a crash %S", archivePath.c_str());
        return false;
    }
    // One opening for the stamp and the magic; a link is opened as itself and is no archive.
    uint8_t header[kArchiveHeaderBytes] = {};
    DWORD got = 0;
    BY_HANDLE_FILE_INFORMATION info;
    {
        ScopedHandle file(CreateFileW(longPathFormW(archivePath).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!file.valid()) return false;
        if (!GetFileInformationByHandle(file.get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            !ReadFile(file.get(), header, sizeof header, &got, nullptr)) {
            got = 0;
        }
    }
    const uint64_t size = uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    const uint64_t lastWrite =
        uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime;
    if (got == sizeof header && archiveLooksWhole(header, got, aot, size, lastWrite)) return true;
    DeleteFileW(longPathFormW(archivePath).c_str());
    logLine(L"startup cache: damaged, removed %S", archivePath.c_str());
    return false;
}

}  // namespace

void addStartupCacheOptions(std::vector<std::string>& options) {
    StartupCacheFacts facts;
    facts.mode = getConfigInt(ConfigKey::startup_cache);
    if (facts.mode != StartupCacheMode::off) {
        facts.javaMajor = javaMajorVersion(jvmVersion);
        const std::string library = loadedJvmLibrary();
        const size_t slash = library.find_last_of('\\');
        facts.baseArchive = slash != std::string::npos &&
                            fileExistsA(library.substr(0, slash + 1) + "classes.jsa");
        // A service's own account is no user's: its profile is its own.
        facts.elevated = processElevated() && !isServiceAccountSid(currentUserSid());
        facts.stableClassPath = launcherTempDir.empty() || launcherTempDirIsCache;
        for (const std::string& option : options) facts.ownSharingOptions |= isSharingOption(option);
        StartupCachePlan plan = planStartupCache(facts);
        std::string folder;
        if (plan.action != StartupCacheAction::None) {
            const std::string name = archiveFileName(getConfigString(ConfigKey::app_name, kCacheAppNameChars * 4),
                                                     archiveKey(options, library, plan.aot), plan.aot);
            if (name.empty() || !archiveFolderPath(folder)) {
                facts.folderUsable = false;
            } else {
                archivePath = joinPath(folder, name.c_str());
                facts.archivePresent = archivePresent(plan.aot);
                // Only a start that writes needs the folder, and clears what ended runs left there.
                if (!facts.archivePresent) {
                    facts.folderUsable = openArchiveFolder(folder);
                    if (facts.folderUsable) sweepFolder(folder, name);
                }
            }
        }
        plan = planStartupCache(facts);
        if (plan.action == StartupCacheAction::None) {
            logLine(L"startup cache: none, %S", plan.reason);
            return;
        }
        std::string given = archivePath;
        if (plan.action == StartupCacheAction::Write) {
            const size_t slashAt = archivePath.find_last_of('\\');
            partPath = archivePath.substr(0, slashAt + 1) +
                       archivePartName(archivePath.substr(slashAt + 1), GetCurrentProcessId());
            given = partPath;
            addEndHook(EndStage::Cleanup, &finishWrittenArchive);
            logLine(L"startup cache: writing %S", archivePath.c_str());
        } else {
            archiveInUse = true;
            addEndHook(EndStage::Cleanup, &endWithArchiveInUse);
            previousFilter = SetUnhandledExceptionFilter(&crashFilter);
            logLine(L"startup cache: using %S", archivePath.c_str());
        }
        for (std::string& option : startupCacheOptions(plan, given)) options.push_back(std::move(option));
        return;
    }
    logLine(L"startup cache: none, switched off");
}

bool startupArchiveInUse() { return archiveInUse; }
