// The names of included files, as the launcher can write them and as key 2003 lists them.
#pragma once

#include <string>
#include <vector>

#include "plmpack/block.h"

namespace plmpack::detail {

// An included file's name: one file name, optionally below one folder
// ("lib\\a.jar"). The launcher creates at most one directory level.
bool checkIncludedName(const std::string& name, std::string& error);

// The device name a file name part stands for on Windows ("CON", "com1.txt",
// "nul .jar", "conin$.log", "LPT\u00b2.txt" in UTF-8), or "" for an ordinary name.
std::string reservedDeviceName(const std::string& part);

// Whether a file name ends in .jar or .zip, in any case, after at least one character.
bool isJarOrZip(const std::string& name);

// Key 2003's value: the included files' names separated by ';'.
std::string joinIncludedNames(const std::vector<IncludedFile>& files);

}  // namespace plmpack::detail
