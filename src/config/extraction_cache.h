// The per-user extraction cache of one-file applications ([application]
// extraction = "cache"): the included files of one content version live in
// a private folder below %LOCALAPPDATA%\pluma-cache, named after the
// application and the content hash the packer stored, and a later start
// writes only what is missing or changed there.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

// Makes and opens the cache folder of this version; launcherTempDir then
// names it. False (nothing changed) when the cache cannot be used: the run
// extracts into its own directory instead.
bool openExtractionCache();
// True when the cached file at path is still the one extracted: its size is
// the record's and its last-write time the stamp the extraction gave it.
bool cachedFileValid(const std::string& path, int64_t length);
// Gives a written file the stamp (before the handle is closed).
void stampCachedFile(HANDLE file);
// The temporary name a file is written under before it takes its place.
std::string cachePartPath(const std::string& path);
// Moves the written part into place; false when it could not.
bool commitCachedFile(const std::string& part, const std::string& path);
// Logs what was written and removes the folders of other versions of the
// application that no run uses.
void closeExtractionCache(int written, int files);
// Gives the cache folder up after a failure (launcherTempDir cleared).
void abandonExtractionCache();
