// The launcher's own path and directory, existence tests, resolution of
// relative paths against the launcher directory or another file, and
// normalisation. Narrow forms use the file-API code page.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/scoped_handle.h"

const std::string& getLauncherPathA();
const std::wstring& getLauncherPathW();
void initLauncherDirs();
const std::string& launcherDirA();
const std::wstring& launcherDirW();
const std::wstring& launcherDirAW();

// Paths from this length on are handed to the file functions in their long
// form (a folder's path must leave room for an 8.3 name behind it).
constexpr size_t kLongPathFromChars = 260 - 12;
// The path the wide file functions take: as it is below that length, else
// full and with the long-path prefix. Built paths and the log keep the plain
// form; only the call gets this one.
std::wstring longPathFormW(const std::wstring& path);
std::wstring longPathFormW(const std::string& narrowPath);
// A program to start: past the limit its short name when it has one below
// MAX_PATH (not every system starts a program by its long form), else the
// long form.
std::wstring programPathW(const std::string& narrowPath);

// True when a find-first search finds an entry; its last-write time is
// stored through lastWrite when given.
bool findFileA(const std::string& path, uint64_t* lastWrite = nullptr, WIN32_FIND_DATAA* found = nullptr);
// Size and last-write time of a plain file: false for no file, a directory
// or a link. The name is a pattern, as for findFileA.
bool plainFileStateA(const std::string& path, uint64_t& size, uint64_t& lastWrite);
bool findFileW(const std::wstring& path, uint64_t* lastWrite = nullptr);
// The one folder listing: the entries a find pattern matches, without "."
// and "..", through the wide functions so that a long path works too. Each
// entry's narrow name follows one rule: its own name when the file-API code
// page holds it exactly, else its short name when it has one the code page
// holds (the same entry under another name), else an empty text. Never a
// best-fit form, which can name a look-alike entry beside it.
class FoundEntries {
public:
    enum class Show { All, Files, Directories };
    explicit FoundEntries(const std::string& pattern, Show show = Show::All);
    bool next();
    const std::string& name() const { return name_; }
    // The name is the entry's short name: it names this entry, but no other
    // name can be derived from it.
    bool isShortName() const { return shortName_; }
    const wchar_t* wideName() const { return entry_.cFileName; }
    DWORD attributes() const { return entry_.dwFileAttributes; }

private:
    WIN32_FIND_DATAW entry_;
    ScopedFind find_;
    Show show_;
    bool started_ = false;
    bool shortName_ = false;
    std::string name_;
};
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
