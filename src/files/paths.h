// The launcher's own path and directory, existence tests, resolution of
// relative paths against the launcher directory or another file, and
// normalisation. Narrow forms use the file-API code page.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

const std::string& getLauncherPathA();
const std::wstring& getLauncherPathW();
void initLauncherDirs();
const std::string& launcherDirA();
const std::wstring& launcherDirW();
const std::wstring& launcherDirAW();

// True when a find-first search finds an entry; its last-write time is
// stored through lastWrite when given.
bool findFileA(const std::string& path, uint64_t* lastWrite = nullptr, WIN32_FIND_DATAA* found = nullptr);
// Size and last-write time of a plain file: false for no file, a directory
// or a link. The name is a pattern, as for findFileA.
bool plainFileStateA(const std::string& path, uint64_t& size, uint64_t& lastWrite);
bool findFileW(const std::wstring& path, uint64_t* lastWrite = nullptr);
bool fileExistsA(const std::string& path);
bool fileExistsW(const std::wstring& path);

bool isRelativePathA(const std::string& path);
bool isRelativePathW(const std::wstring& path);
void collapseBackslashesW(std::wstring& path);
void collapseBackslashesA(std::string& path);
void toLowerPathA(std::string& path);

// A relative path goes behind the directory of baseFile when given, else
// behind the launcher directory; backslash runs are collapsed.
std::string resolvePathA(const std::string& path, const std::string* baseFile = nullptr);
// useNarrowDir chooses the launcher directory derived from the narrow path.
std::wstring resolvePathW(const std::wstring& path, bool useNarrowDir, const std::wstring* baseFile = nullptr);
std::string normalizePathA(const std::string& path, bool keepCase);
std::wstring normalizePathW(const std::wstring& path, bool useNarrowDir, bool keepCase);

// Reads the first line (without its line end) and closes the file.
bool readFirstLine(std::string& line, FILE* file);
