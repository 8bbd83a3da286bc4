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
// creates launcherTempDir, holds it open and writes its marker; exitLauncher
// and the end of the Java program remove it (except in a language restart).
// Ends the launcher with message 1009 "7" when ten attempts fail.
void createLauncherTempDir();

// The directory, a backslash unless it ends with one, and the name.
std::string joinPath(const std::string& dir, const char* name);

// Opens a directory so that it can be deleted through the handle and, while
// open, not be renamed or deleted by anyone else; null when it is in use that
// way already, missing, or a link.
HANDLE openOwnedDirectory(const std::string& path);
// Empties the directory opened by openOwnedDirectory and deletes it through
// the handle, the marker file (the proof of who made it; may be null) last.
// For a launcher temporary directory (marker kRunMarkerName) the unique file
// its name was built from goes too, if it is still an empty file. False when
// entries in use, or a link in the directory's place, kept it.
bool removeOwnedDirectory(const std::string& path, ScopedHandle& directory, const char* marker);
// The content of a file of at most limit bytes (never through a link); false otherwise.
bool readSmallFile(const std::string& path, uint32_t limit, std::string& bytes);
// Writes the bytes to a file made with that creation mode, without sharing.
bool writeSmallFile(const std::string& path, const std::string& bytes, unsigned long creation);

// Deletes the directory's files and removes its subdirectories (their own
// files too when recurse is set); an entry named keep stays. Returns how many
// of its entries could not be deleted or removed (keep not counted).
int emptyDirectory(const std::string& path, bool recurse, const char* keep = nullptr);
