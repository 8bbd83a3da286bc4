// The temporary root (an existing, writable directory for temporary files)
// and the per-run launcher temporary directory. Every search and test exists
// in both text forms; the narrow and the wide root are cached apart and may
// be different directories.
#pragma once
#include <string>
#include <vector>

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
// Creates launcherTempDir and has exitLauncher remove it (except in a
// language restart); ends the launcher with message 1009 "7" when ten
// attempts fail.
void createLauncherTempDir();

// Deletes the directory's files and removes its subdirectories (their own
// files too when recurse is set).
void emptyDirectory(const std::string& path, bool recurse);
