// Helpers shared by the packer's own sources; not part of the library API.
#pragma once

#include <string>
#include <vector>

#include "plmpack/plmpack.h"

#include "plmpack/plmpack.h"

namespace plmpack::detail {

// An included file's name: one file name, optionally below one folder
// ("lib\\a.jar"). The launcher creates at most one directory level.
bool checkIncludedName(const std::string& name, std::string& error);

// Key 2003's value: the included files' names separated by ';'.
std::string joinIncludedNames(const std::vector<IncludedFile>& files);

// Writes a new file; fails when anything (a link too) already has that name.
bool writeNewFile(const std::string& path, const std::vector<uint8_t>& data, std::string& error);

// Path text as given by the user (UTF-8) joined the way the host expects.
std::string joinPath(const std::string& base, const std::string& relative);

// The version block's texts that were not given: the application's name
// as product and description, the executable's file name, version "1.0".
void fillVersionDefaults(VersionInfo& info, const std::string& name, const std::string& version,
                         const std::string& outputName);

}  // namespace plmpack::detail
