// Directory links for tests of code that must never follow one: under Wine
// a symbolic link made by the host (which Wine lists as a reparse point),
// elsewhere the platform's own.
#pragma once
#include <windows.h>

#include <string>

// The Unix path of a Windows path under Wine (empty elsewhere).
std::string unixPath(const std::wstring& path);
// Runs a program of the host (under Wine) and waits until the path exists
// or not, as wanted: a host program's end is not seen through its handle.
void runHostProgram(const wchar_t* program, std::wstring command, const std::wstring& path, bool exists);
// A directory link at link that points to target; false when none could be made.
bool makeDirectoryLink(const std::wstring& link, const std::wstring& target);
// Removes the link itself (Wine cannot remove a host's symbolic link).
void removeDirectoryLink(const std::wstring& link);
