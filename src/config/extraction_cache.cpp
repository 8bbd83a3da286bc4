#include "config/extraction_cache.h"

#include "base/codepage.h"
#include "base/config_store.h"
#include "base/limits.h"
#include "base/log.h"
#include "base/process_state.h"
#include "base/scoped_handle.h"
#include "base/user_security.h"
#include "config/extraction_cache_text.h"
#include "files/paths.h"
#include "files/temp_dir.h"
#include "format/config_keys.h"

namespace {

std::string folderName;
// Held for the whole run, without delete sharing: the folder can be neither
// renamed nor removed (by the clean-up of a newer version) while this run
// uses it, and its lock file cannot be taken.
ScopedHandle folderHandle;
ScopedHandle folderLock;
// The lock file's last-write time once a sweep of this version left no other
// version: a time no file gets by being made, so later starts that find the
// folder complete need not list the cache root.
constexpr uint64_t kSweptStamp = kCachedFileStamp + 1;

// The folders of other versions of this application, each only when this
// user's launcher made it and no run holds it open. False when one was kept.
bool removeOtherVersions() {
    bool allGone = true;
    const std::string cacheRoot = launcherTempDir.substr(0, launcherTempDir.size() - folderName.size() - 1);
    const std::wstring user = currentUserSid();
    FoundEntries entries(joinPath(cacheRoot, "*"));
    while (entries.next()) {
        const DWORD kind = entries.attributes() & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
        if (kind != FILE_ATTRIBUTE_DIRECTORY || !isOtherCacheVersion(entries.name(), folderName)) continue;
        const std::string path = joinPath(cacheRoot, entries.name().c_str());
        ScopedHandle directory(openOwnedDirectory(path));
        if (!directory.valid() || !isOwnPrivateFolder(directory.get(), user, path)) continue;
        ScopedHandle lock(openHeldLock(directory.get(), kCacheLockName));
        if (!lock.valid()) {  // in use, or not made by the launcher
            allGone = false;
            continue;
        }
        logLine(L"old cache %S", path.c_str());
        if (!removeOwnedDirectory(path, directory, lock, kCacheLockName)) allGone = false;
    }
    return allGone;
}

// The cache root as the launcher made it: a folder, not a link, owned by
// the user and private to them. Anything else may be someone else's.
bool cacheRootUsable(const std::string& cacheRoot, const std::wstring& user) {
    ScopedHandle root(openOwnedDirectory(cacheRoot));
    return root.valid() && isOwnPrivateFolder(root.get(), user, cacheRoot);
}

}  // namespace

bool openExtractionCache() {
    const std::string name = cacheFolderName(getConfigString(ConfigKey::app_name, kCacheAppNameChars * 4),
                                             getConfigString(ConfigKey::included_files_hash, 128));
    std::wstring base(kPathChars, L'\0');
    const DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", &base[0], DWORD(base.size()));
    std::string localData;
    if (name.empty() || n == 0 || n >= base.size() || !toFileApiNarrow(base.substr(0, n), localData)) {
        return false;
    }
    const std::string cacheRoot = joinPath(localData, kCacheRootName);
    folderName = name;
    const std::string folder = joinPath(cacheRoot, name.c_str());
    logLine(L"Extraction cache: %S", folder.c_str());
    // A later start finds the folders; creating them (an existing one is not
    // changed by that) is the first start's work. Private like the launcher
    // temporary directory, the version's folder too.
    const std::wstring user = currentUserSid();
    folderHandle.reset(openOwnedDirectory(folder));
    if (!folderHandle.valid() && !user.empty()) {
        SecurityDescriptor security(privateFolderSecurity(user));
        if (security.valid()) {
            CreateDirectoryW(longPathFormW(cacheRoot).c_str(), security.attributes());
            // Nothing is made in a root that is not the launcher's.
            if (cacheRootUsable(cacheRoot, user)) {
                CreateDirectoryW(longPathFormW(folder).c_str(), security.attributes());
                folderHandle.reset(openOwnedDirectory(folder));
            }
        }
    } else if (folderHandle.valid() && !cacheRootUsable(cacheRoot, user)) {
        folderHandle.reset();
    }
    if (folderHandle.valid() && !isOwnPrivateFolder(folderHandle.get(), user, folder)) folderHandle.reset();
    if (folderHandle.valid()) {
        folderLock.reset(CreateFileW(longPathFormW(joinPath(folder, kCacheLockName)).c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES,
                                     FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    }
    if (!folderLock.valid()) {
        logLine(L"cache unusable (%d)", int(GetLastError()));
        abandonExtractionCache();
        return false;
    }
    launcherTempDir = folder;
    launcherTempDirIsCache = true;
    return true;
}

bool cachedFileValid(const std::string& path, int64_t length) {
    if (length <= 0) return true;  // an empty record makes no file
    uint64_t size = 0, lastWrite = 0;
    return plainFileStateA(path, size, lastWrite) && size == uint64_t(length) && lastWrite == kCachedFileStamp;
}

void stampCachedFile(HANDLE file) {
    FILETIME stamp = {DWORD(kCachedFileStamp), DWORD(kCachedFileStamp >> 32)};
    SetFileTime(file, nullptr, nullptr, &stamp);
}

std::string cachePartPath(const std::string& path) {
    return path + ".plmpart" + std::to_string(GetCurrentProcessId());
}

bool commitCachedFile(const std::string& part, const std::string& path) {
    // A concurrent first start may have put the same content there already: replace it.
    if (MoveFileExW(longPathFormW(part).c_str(), longPathFormW(path).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    logLine(L"cannot replace %S (%d)", path.c_str(), int(GetLastError()));
    DeleteFileW(longPathFormW(part).c_str());
    return false;
}

void closeExtractionCache(int written, int files) {
    logLine(L"cache used: %d of %d written", written, files);
    // Old versions come only with a new folder, whose first start sweeps.
    // Later starts sweep too until one leaves no other version: a folder
    // that was in use when this version came stays only until then.
    FILETIME lockWritten = {};
    const bool swept = GetFileTime(folderLock.get(), nullptr, nullptr, &lockWritten) &&
                       ((uint64_t(lockWritten.dwHighDateTime) << 32) | lockWritten.dwLowDateTime) == kSweptStamp;
    if (written == 0 && swept) {
        logLine(L"old versions swept before");
        return;
    }
    if (removeOtherVersions() && !swept) {
        const FILETIME stamp = {DWORD(kSweptStamp), DWORD(kSweptStamp >> 32)};
        SetFileTime(folderLock.get(), nullptr, nullptr, &stamp);
    }
}

void abandonExtractionCache() {
    folderLock.reset();
    folderHandle.reset();
    launcherTempDir.clear();
    launcherTempDirIsCache = false;
}
