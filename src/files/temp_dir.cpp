#include "files/temp_dir.h"

#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "base/codepage.h"
#include "base/errors.h"
#include "base/limits.h"
#include "base/log.h"
#include "base/process_end.h"
#include "base/process_state.h"
#include "base/scoped_handle.h"
#include "base/user_security.h"
#include "files/owned_tree.h"
#include "files/paths.h"
#include "format/internal_errors.h"
#include "format/message_ids.h"

namespace {

constexpr int kLauncherTempDirAttempts = 10;

// A wide platform result in the exact narrow form; 0 (the call failed) when
// there is none, so that the candidate is skipped. The platform's own narrow
// calls would best-fit, and name a look-alike folder (Jān as Jan).
DWORD exactNarrow(DWORD n, const std::vector<wchar_t>& wide, char* buffer, DWORD size) {
    if (n == 0 || n >= wide.size()) return 0;
    std::string narrow;
    if (!toFileApiNarrow(std::wstring(wide.data(), n), narrow) || narrow.size() >= size) return 0;
    narrow.copy(buffer, narrow.size());
    buffer[narrow.size()] = '\0';
    return DWORD(narrow.size());
}

// A service's temporary path is the Windows temp, where every user may
// create folders: as LocalSystem the launcher takes the one only SYSTEM can
// write, from the platform where it has the call, else a folder of its own.
DWORD thisUserTempPath(DWORD size, wchar_t* buffer) {
    static const int localSystem = runsAsLocalSystem() ? 1 : 0;
    if (!localSystem) return GetTempPathW(size, buffer);
    using TempPath2 = DWORD(WINAPI*)(DWORD, LPWSTR);
    const auto call = reinterpret_cast<TempPath2>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTempPath2W")));
    if (call) return call(size, buffer);
    std::vector<wchar_t> windows(kPathChars);
    const UINT n = GetSystemWindowsDirectoryW(windows.data(), UINT(windows.size()));
    if (n == 0 || n >= windows.size()) return 0;
    const std::wstring folder = privateTempFolder(std::wstring(windows.data(), n), kLocalSystemSid);
    if (folder.empty() || folder.size() >= size) return 0;
    folder.copy(buffer, folder.size());
    buffer[folder.size()] = L'\0';
    return DWORD(folder.size());
}

// The platform calls of one text form, so that the search is written once.
struct NarrowApi {
    using String = std::string;
    using Char = char;
    static DWORD tempPath(DWORD size, char* buffer) {
        std::vector<wchar_t> wide(kPathChars);
        return exactNarrow(thisUserTempPath(DWORD(wide.size()), wide.data()), wide, buffer, size);
    }
    static DWORD environment(const char* name, char* buffer, DWORD size) {
        std::string value;
        if (!readEnvironmentExactA(name, value) || value.empty() || value.size() >= size) return 0;
        value.copy(buffer, value.size());
        buffer[value.size()] = '\0';
        return DWORD(value.size());
    }
    // A long form the code page cannot hold exactly reads as "?", the mark
    // the long-name test looks for.
    static DWORD longPath(const String& path, char* buffer, DWORD size) {
        std::vector<wchar_t> wide(kPathChars);
        DWORD n = GetLongPathNameW(fromFileApiNarrow(path).c_str(), wide.data(), DWORD(wide.size()));
        if (n == 0 || n >= wide.size()) return 0;
        if (exactNarrow(n, wide, buffer, size) != 0) return DWORD(std::char_traits<char>::length(buffer));
        if (size < 2) return 0;
        buffer[0] = '?';
        buffer[1] = '\0';
        return 1;
    }
    static BOOL createDirectory(const String& path) { return CreateDirectoryW(longPathFormW(path).c_str(), nullptr); }
    static BOOL removeDirectory(const String& path) { return RemoveDirectoryW(longPathFormW(path).c_str()); }
    static bool exists(const String& path) { return fileExistsA(path); }
};

struct WideApi {
    using String = std::wstring;
    using Char = wchar_t;
    static DWORD tempPath(DWORD size, wchar_t* buffer) { return thisUserTempPath(size, buffer); }
    static DWORD environment(const char* name, wchar_t* buffer, DWORD size) {
        std::wstring wide(name, name + std::char_traits<char>::length(name));
        return GetEnvironmentVariableW(wide.c_str(), buffer, size);
    }
    static DWORD longPath(const String& path, wchar_t* buffer, DWORD size) {
        return GetLongPathNameW(path.c_str(), buffer, size);
    }
    static BOOL createDirectory(const String& path) { return CreateDirectoryW(longPathFormW(path).c_str(), nullptr); }
    static BOOL removeDirectory(const String& path) { return RemoveDirectoryW(longPathFormW(path).c_str()); }
    static bool exists(const String& path) { return fileExistsW(path); }
};

// A platform result that fills a path buffer, or nullopt when the call failed
// or the text did not fit.
template <typename Api, typename Call>
std::optional<typename Api::String> pathResult(Call call) {
    std::vector<typename Api::Char> buffer(kPathChars);
    DWORD n = call(buffer.data(), DWORD(buffer.size()));
    if (n == 0 || n >= buffer.size()) return std::nullopt;
    return typename Api::String(buffer.data(), n);
}

template <typename Api>
std::optional<typename Api::String> environmentValue(const char* name) {
    return pathResult<Api>([name](typename Api::Char* b, DWORD n) { return Api::environment(name, b, n); });
}

// The C library's generator, reseeded from the time and the process id right
// before each draw.
int32_t drawRandom() {
    uint32_t seed = uint32_t(uint64_t(time(nullptr))) * uint32_t(GetCurrentProcessId());
    srand(seed);
    return int32_t(rand() & kTempNameRandomMask);
}

template <typename Api>
bool probeTempDir(const typename Api::String& dir) {
    typename Api::String probe = probeDirectoryName(dir, int32_t(GetCurrentProcessId()), drawRandom());
    Api::removeDirectory(probe);  // a leftover of an earlier probe
    if (!Api::createDirectory(probe)) return false;
    bool found = Api::exists(probe);
    Api::removeDirectory(probe);
    return found;
}

template <typename Api>
bool isUsableTempDir(const typename Api::String& dir, bool create, bool longName) {
    if (dir.empty()) return false;
    if (create) Api::createDirectory(dir);
    if (longName) {
        auto longForm =
            pathResult<Api>([&dir](typename Api::Char* b, DWORD n) { return Api::longPath(dir, b, n); });
        // A "?" is what the code page put for a character it cannot hold.
        if (longForm && longForm->find(typename Api::Char('?')) != Api::String::npos) return false;
    }
    return probeTempDir<Api>(dir);
}

template <typename Api>
TempRootSources<typename Api::String> rootSources() {
    TempRootSources<typename Api::String> sources;
    sources.tempPath = pathResult<Api>([](typename Api::Char* b, DWORD n) { return Api::tempPath(n, b); });
    sources.userProfile = environmentValue<Api>("USERPROFILE");
    sources.homeDrive = environmentValue<Api>("HOMEDRIVE");
    sources.homePath = environmentValue<Api>("HOMEPATH");
    return sources;
}

// The short name of an existing folder, when the file-API code page can hold it.
std::optional<std::string> narrowShortName(const std::optional<std::wstring>& path) {
    if (!path) return std::nullopt;
    auto shortName = pathResult<WideApi>(
        [&path](wchar_t* b, DWORD n) { return GetShortPathNameW(path->c_str(), b, n); });
    std::string narrow;
    if (!shortName || !toFileApiNarrow(*shortName, narrow)) return std::nullopt;
    return narrow;
}

// The narrow form also names the user's folders by the short names of their
// wide forms, which hold whatever the code page cannot.
TempRootSources<std::string> narrowRootSources() {
    TempRootSources<std::string> sources = rootSources<NarrowApi>();
    const TempRootSources<std::wstring> wide = rootSources<WideApi>();
    sources.shortTempPath = narrowShortName(wide.tempPath);
    sources.shortUserProfileTemp = narrowShortName(userProfileTemp(wide.userProfile));
    sources.shortHomeDirectory = narrowShortName(homeDirectory(wide.homeDrive, wide.homePath));
    return sources;
}

TempRootCache<std::string> narrowRoot;
TempRootCache<std::wstring> wideRoot;

}  // namespace

std::wstring privateTempFolder(const std::wstring& parent, const std::wstring& userSid) {
    std::wstring folder = parent;
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';
    folder += kPrivateTempFolderName;
    std::string narrow;
    SecurityDescriptor security(privateFolderSecurity(userSid));
    if (!security.valid() || !toFileApiNarrow(folder, narrow)) return std::wstring();
    CreateDirectoryW(longPathFormW(folder).c_str(), security.attributes());
    // Made by anyone else before, or a link: not a root for this process.
    ScopedHandle held(openOwnedDirectory(narrow));
    if (!held.valid() || !isOwnPrivateFolder(held.get(), userSid, folder)) return std::wstring();
    return folder + L'\\';
}

bool probeTempDirA(const std::string& dir) { return probeTempDir<NarrowApi>(dir); }
bool probeTempDirW(const std::wstring& dir) { return probeTempDir<WideApi>(dir); }

bool isUsableTempDirA(const std::string& dir, bool create, bool longName) {
    return isUsableTempDir<NarrowApi>(dir, create, longName);
}
bool isUsableTempDirW(const std::wstring& dir, bool create, bool longName) {
    return isUsableTempDir<WideApi>(dir, create, longName);
}

std::vector<TempRootCandidate<std::string>> tempRootCandidatesA() { return tempRootCandidates(narrowRootSources()); }
std::vector<TempRootCandidate<std::wstring>> tempRootCandidatesW() {
    return tempRootCandidates(rootSources<WideApi>());
}

std::string findTempRootA(const std::vector<TempRootCandidate<std::string>>& candidates) {
    std::string root = searchTempRoot<std::string>(candidates, isUsableTempDirA);
    if (root.empty()) fatalMessage(MessageId::no_temp_dir, nullptr);
    return root;
}

std::wstring findTempRootW(bool fatal, const std::vector<TempRootCandidate<std::wstring>>& candidates) {
    std::wstring root = searchTempRoot<std::wstring>(candidates, isUsableTempDirW);
    if (root.empty() && fatal) fatalMessage(MessageId::no_temp_dir, nullptr);
    return root;
}

std::string getTempRootA() {
    return narrowRoot.get([] { return findTempRootA(tempRootCandidatesA()); });
}

std::wstring getTempRootW(bool fatal) {
    return wideRoot.get([fatal] { return findTempRootW(fatal, tempRootCandidatesW()); });
}

std::string createTempFileName() {
    std::string root = getTempRootA();
    logLine(L"tempPath is %S", root.c_str());
    std::vector<char> buffer(kPathChars);
    std::string name;
    if (GetTempFileNameA(root.c_str(), "plm", 0, buffer.data()) != 0) {
        name = buffer.data();
    } else {
        logLine(L"GetTempFileName failed (last error %d)", int(GetLastError()));
        name = fallbackTempFileName(root, drawRandom());
    }
    logLine(L"tempFile is %S", name.c_str());
    return name;
}

std::string joinPath(const std::string& dir, const char* name) {
    std::string path = dir;
    if (path.empty() || path.back() != '\\') path += '\\';
    return path += name;
}

namespace {
bool removalRegistered = false;

// A file or directory by the long form of its path; null when it cannot be opened.
HANDLE openPath(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    HANDLE file = CreateFileW(longPathFormW(path).c_str(), access, share, nullptr, disposition, flags, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}
// The launcher temporary directory of this run, held open from its creation
// on without delete sharing: nobody can rename it away and put a link in its
// place. Its run marker stays open, unshared, until the end: the lock that
// tells a later start that this run is still going.
ScopedHandle launcherTempDirHandle;
ScopedHandle runMarkerLock;

// At the end of the run, whatever its reason. A directory with files still
// in use stays (its marker too); a later start removes it.
void removeLauncherTempDir(EndReason, int&) {
    if (launcherTempDir.empty() || !launcherTempDirHandle.valid()) return;
    // The marker held for reading gives way to the exclusive open that deletes it.
    if (runMarkerLock.valid()) {
        runMarkerLock.reset();
        runMarkerLock.reset(openHeldLock(launcherTempDirHandle.get(), kRunMarkerName));
    }
    if (removeOwnedDirectory(launcherTempDir, launcherTempDirHandle, runMarkerLock, kRunMarkerName)) {
        launcherTempDir.clear();
    }
}

// Removes what earlier runs left in the root: a directory only when its name
// is a launcher temporary directory's, it is this user's with the private
// DACL the launcher gives it (anyone may create folders in a shared root),
// and its run marker can be opened exclusively (so its run has ended).
void removeEndedRuns(const std::string& root) {
    const std::wstring user = currentUserSid();
    FoundEntries entries(joinPath(root, "plm*_dir*"));
    while (entries.next()) {
        const DWORD kind = entries.attributes() & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
        if (kind != FILE_ATTRIBUTE_DIRECTORY || !isRunDirectoryName(entries.name())) continue;
        const std::string path = joinPath(root, entries.name().c_str());
        ScopedHandle directory(openOwnedDirectory(path));
        if (!directory.valid()) continue;  // in use, or a link
        if (!isOwnPrivateFolder(directory.get(), user, path)) continue;
        ScopedHandle lock(openHeldLock(directory.get(), kRunMarkerName));
        std::string marker(kRunMarkerBytes + 1, '\0');
        DWORD got = 0;
        RunMarker run;
        if (lock.valid() && ReadFile(lock.get(), &marker[0], DWORD(marker.size()), &got, nullptr)) marker.resize(got);
        if (!lock.valid() || !parseRunMarker(marker, run)) {
            continue;  // in use, a link, or not made by the launcher
        }
        logLine(L"ended run %d: %S", int(run.processId), path.c_str());
        removeOwnedDirectory(path, directory, lock, kRunMarkerName);
    }
}

// The marker is written, then held for reading with read sharing: the
// application may read every file of its temporary folder, while the
// exclusive open of another start's sweep still fails.
bool writeRunMarker() {
    const std::wstring name = fromFileApiNarrow(kRunMarkerName);
    ScopedHandle written(
        openChild(launcherTempDirHandle.get(), name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, true));
    const std::string bytes = runMarkerBytes(RunMarker{GetCurrentProcessId()});
    DWORD count = 0;
    if (!written.valid() || !WriteFile(written.get(), bytes.data(), DWORD(bytes.size()), &count, nullptr) ||
        count != bytes.size()) {
        return false;
    }
    // Opened before the writing handle closes, so the marker is never free to take.
    runMarkerLock.reset(
        openChild(launcherTempDirHandle.get(), name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false));
    return runMarkerLock.valid();
}
}  // namespace

HANDLE openOwnedDirectory(const std::string& path) {
    // The handle shows a link as one; the emulator opens a host link as its
    // target, and only its listing says what it is.
    const DWORD listed = GetFileAttributesW(longPathFormW(path).c_str());
    if (listed == INVALID_FILE_ATTRIBUTES || (listed & FILE_ATTRIBUTE_REPARSE_POINT)) return nullptr;
    ScopedHandle directory(openPath(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
    BY_HANDLE_FILE_INFORMATION info;
    const DWORD kind = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if (directory.valid() && GetFileInformationByHandle(directory.get(), &info) &&
        (info.dwFileAttributes & kind) == FILE_ATTRIBUTE_DIRECTORY) {
        return directory.release();
    }
    return nullptr;
}

bool isOwnPrivateFolder(HANDLE directory, const std::wstring& userSid, const std::wstring& shownPath) {
    if (isPrivateToUser(directory, userSid)) return true;
    logLine(L"%s: not private", shownPath.c_str());
    return false;
}

bool isOwnPrivateFolder(HANDLE directory, const std::wstring& userSid, const std::string& shownPath) {
    return isOwnPrivateFolder(directory, userSid, fromFileApiNarrow(shownPath));
}

HANDLE openHeldLock(HANDLE directory, const char* name) {
    return openChild(directory, fromFileApiNarrow(name), GENERIC_READ | GENERIC_WRITE | DELETE, 0, false);
}

bool removeOwnedDirectory(const std::string& path, ScopedHandle& directory, ScopedHandle& lock,
                          const char* lockName) {
    BY_HANDLE_FILE_INFORMATION held, named;
    if (!GetFileInformationByHandle(directory.get(), &held)) return false;
    logLine(L"emptying %S", path.c_str());
    const int left = emptyHeldDirectory(directory.get(), fromFileApiNarrow(path), 2, fromFileApiNarrow(lockName).c_str());
    if (left != 0 || !deleteThroughHandle(lock.get())) {
        logLine(L"%S kept, %d in use", path.c_str(), left);
        return false;
    }
    lock.reset();
    directory.reset();
    // Deleted through a handle of its own, once it is clear that the path
    // still names the directory that was held, and no link put there.
    ScopedHandle empty(openPath(path, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
    if (!empty.valid() || !GetFileInformationByHandle(empty.get(), &named) ||
        held.dwVolumeSerialNumber != named.dwVolumeSerialNumber || held.nFileIndexHigh != named.nFileIndexHigh ||
        held.nFileIndexLow != named.nFileIndexLow || (named.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        !deleteThroughHandle(empty.get())) {
        logError(L"%S replaced or in use, kept", path.c_str());
        return false;
    }
    empty.reset();
    // A launcher temporary directory's unique file, when it is still the empty file the platform made.
    const std::string tempFile = path.substr(0, path.rfind("_dir"));
    uint64_t size = 1, lastWrite = 0;
    if (lockName == kRunMarkerName && plainFileStateA(tempFile, size, lastWrite) && size == 0) {
        DeleteFileW(longPathFormW(tempFile).c_str());
    }
    logLine(L"removed %S", path.c_str());
    return true;
}

void createLauncherTempDir() {
    // A language restart keeps the launcher temporary directory at exit, and
    // writes no marker, so that no later start removes it either.
    if (!languageRestart && !removalRegistered) {
        addEndHook(EndStage::Cleanup, removeLauncherTempDir);
        removalRegistered = true;
    }
    removeEndedRuns(getTempRootA());
    // Private from its creation on: no other user can read what is extracted
    // into it or add archives that would land on the class path.
    const std::wstring user = currentUserSid();
    SecurityDescriptor security(user.empty() ? std::wstring() : privateFolderSecurity(user));
    for (int attempt = 0; security.valid() && attempt < kLauncherTempDirAttempts; ++attempt) {
        // The name takes the seconds as a signed 32-bit number: cut, not
        // overflowed (negative from 2038 on).
        launcherTempDir = launcherTempDirName(createTempFileName(), int32_t(uint32_t(uint64_t(time(nullptr)))));
        logLine(L"Temp dir3: %S", launcherTempDir.c_str());
        if (CreateDirectoryW(longPathFormW(launcherTempDir).c_str(), security.attributes())) {
            launcherTempDirHandle.reset(openOwnedDirectory(launcherTempDir));
            if (launcherTempDirHandle.valid() && (languageRestart || writeRunMarker())) return;
            launcherTempDirHandle.reset();
            RemoveDirectoryW(longPathFormW(launcherTempDir).c_str());
        }
        logLine(L"Could not create dir (%d)", int(GetLastError()));
    }
    if (!security.valid()) logLine(L"Could not create dir (%d)", int(GetLastError()));
    launcherTempDir.clear();
    fatalMessage(MessageId::internal_error, InternalError::temp_dir_not_created);
}

int emptyDirectory(const std::string& path, bool recurse, const char* keep) {
    if (path.empty() || path[0] == '.') return 0;
    ScopedHandle directory(openOwnedDirectory(path));
    if (!directory.valid()) return 1;
    logLine(L"emptying %S", path.c_str());
    const std::wstring kept = keep ? fromFileApiNarrow(keep) : std::wstring();
    return emptyHeldDirectory(directory.get(), fromFileApiNarrow(path), recurse ? 2 : 1, keep ? kept.c_str() : nullptr);
}
