// The search for a Java runtime: a fixed frame of sources around the
// configured search sequence; every candidate that passes its test is
// loaded at once, and the first one whose library loads ends the search.
#pragma once
#include <windows.h>

#include <cstddef>
#include <string>

#include "jvm/version.h"

// How a runtime was found; decides the message when nothing could be loaded.
enum SearchResult : int {
    searchNothingFound = 0,
    searchFoundOnPath = 1,
    searchFoundAtLocation = 2,
    searchFoundInEnvironment = 3,
    searchFoundInRegistry = 4,
};

// Keys 126 and 127, the minimum and maximum Java version, are read with two
// capacities: the search takes up to 1999 characters, a location handed to
// LoadDLL up to 5999. Version texts are short, so only an overlong configured
// text tells the two apart; either way it is cut, never overrun.
constexpr size_t kSearchVersionBoundChars = 2000;
constexpr size_t kGivenLocationVersionBoundChars = 6000;
// Reads and logs both bounds and parses them.
void readVersionBounds(size_t capacity, VersionComponents& min, VersionComponents& max);

HMODULE searchJvm(std::string& path, std::string& version, int& searchResult, std::string& errorArgument);
bool checkLocation(std::string& path, std::string& version, const std::string& location, const VersionComponents& min,
                   const VersionComponents& max, bool force);
bool checkEnvironmentVariable(std::string& path, std::string& version, const char* name, const VersionComponents& min,
                              const VersionComponents& max);
bool checkSearchPath(std::string& path, std::string& version, const VersionComponents& min,
                     const VersionComponents& max);
bool readLauncherCfgLine(std::string& line, const wchar_t* suffix);
