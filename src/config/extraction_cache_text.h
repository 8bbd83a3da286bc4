// The rules of the extraction cache that need no system call: the folder
// name of one version of an application, and how a cached file shows that
// it is still the one extracted.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The folder below the per-user application data that holds every cache.
constexpr char kCacheRootName[] = "pluma-cache";
// The lock file of a cache folder: every run that uses the folder holds it
// open with read sharing, so that the clean-up of another version, which
// needs it unshared, leaves a folder in use alone.
constexpr char kCacheLockName[] = ".plmcache";
// The last-write time every extracted file gets (2000-01-01 00:00 UTC, in
// FILETIME units): a file that was written to since has another one, so a
// later start sees the change from the size and the time alone. The folder
// name already tells the content version apart.
constexpr uint64_t kCachedFileStamp = 125911584000000000ull;
// The application part of a folder name is cut to this many characters, the hash part to kCacheHashChars.
constexpr size_t kCacheAppNameChars = 64;
constexpr size_t kCacheHashChars = 16;
constexpr size_t kCacheNameIdChars = 8;

// "<application part>-<name identity>-<first kCacheHashChars of the hash>":
// the application name with letters, digits, ".", "-" and "_" kept and every
// other byte "_", cut to kCacheAppNameChars; then kCacheNameIdChars
// hexadecimal digits of a hash of the whole name, so that two applications
// whose names read alike there never take each other's folders for old
// versions (the hash part keeps the name from ending in a dot). Empty when the hash does not start with kCacheHashChars lower-case
// hexadecimal digits, as the packer writes it.
std::string cacheFolderName(const std::string& appName, const std::string& contentHash);
// True for the folder name of another version of the same application.
bool isOtherCacheVersion(const std::string& folderName, const std::string& ownFolderName);
