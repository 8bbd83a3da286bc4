// The temporary root (an existing, writable directory for temporary files)
// and the per-run launcher temporary directory. Every search and test exists
// in both text forms; the narrow and the wide root are cached apart and may
// be different directories.
#pragma once
#include <string>
#include <vector>

#include "base/scoped_handle.h"
#include "files/temp_names.h"

// True when a probe subdirectory could be created inside, found and removed.
bool probeTempDirA(const std::string& dir);
bool probeTempDirW(const std::wstring& dir);
bool isUsableTempDirA(const std::string& dir, bool create, bool longName);
bool isUsableTempDirW(const std::wstring& dir, bool create, bool longName);

// The folder a LocalSystem launcher takes as its temporary path where the
// platform names none that only SYSTEM can write: kPrivateTempFolderName in
// parent (the Windows folder), made private to userSid; with a backslash at
// the end. Empty when an existing one is a link, or another's or wider open.
constexpr wchar_t kPrivateTempFolderName[] = L"SystemTemp";
std::wstring privateTempFolder(const std::wstring& parent, const std::wstring& userSid);

// The search candidates of this process (environment, platform paths).
std::vector<TempRootCandidate<std::string>> tempRootCandidatesA();
std::vector<TempRootCandidate<std::wstring>> tempRootCandidatesW();

// The first usable candidate; ends the launcher with message 1015 when none is.
std::string findTempRootA(const std::vector<TempRootCandidate<std::string>>& candidates);
// With fatal clear, no usable candidate gives an empty text.
std::wstring findTempRootW(bool fatal, const std::vector<TempRootCandidate<std::wstring>>& candidates);

// The narrow temporary root; ends the launcher with message 1015 when none is usable.
std::string getTempRootA();
// The wide temporary root; with fatal clear an unusable root gives an empty text.
std::wstring getTempRootW(bool fatal);

// A unique narrow temporary file name below the narrow root; the platform
// creates the empty file, unless it failed and a fallback name was made.
std::string createTempFileName();
// Removes the directories that ended runs left in the narrow root, then
// creates launcherTempDir, holds it open and writes its marker; the end of
// the run removes it, whatever the reason (except in a language restart).
// Ends the launcher with message 1009 "7" when ten attempts fail.
void createLauncherTempDir();

// The directory, a backslash unless it ends with one, and the name.
std::string joinPath(const std::string& dir, const char* name);

// Opens a directory so that, while open, nobody can rename or delete it (its
// entries can be listed and its security read on the handle); null when it is
// missing, a link, or in use that way already.
HANDLE openOwnedDirectory(const std::string& path);
// isPrivateToUser for a folder the launcher would take or remove; logs
// "<path>: not private" when it is not.
bool isOwnPrivateFolder(HANDLE directory, const std::wstring& userSid, const std::wstring& shownPath);
bool isOwnPrivateFolder(HANDLE directory, const std::wstring& userSid, const std::string& shownPath);

// Opens the lock file of the directory held by openOwnedDirectory exclusively,
// relative to that handle: the file that proves who made the directory and,
// while another handle holds it, that it is in use. Null when it is missing,
// in use, or a link.
HANDLE openHeldLock(HANDLE directory, const char* name);
// Empties the directory held by openOwnedDirectory, keeping its lock (held by
// openDirectoryLock), then deletes the lock and the directory through handles.
// For a launcher temporary directory (lock kRunMarkerName) the unique file
// its name was built from goes too, if it is still an empty file. False when
// entries in use, or a link in the directory's place, kept it.
bool removeOwnedDirectory(const std::string& path, ScopedHandle& directory, ScopedHandle& lock,
                          const char* lockName);

// Deletes the directory's files and removes its subdirectories (their own
// files too when recurse is set), through handles as emptyHeldDirectory
// does; an entry named keep stays. Returns how many of its entries could not
// be deleted or removed (keep not counted); 1 when it cannot be opened.
int emptyDirectory(const std::string& path, bool recurse, const char* keep = nullptr);
