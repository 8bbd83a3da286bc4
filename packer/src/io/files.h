// The packer's own file helpers beyond plmpack/io.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plmpack/io.h"

namespace plmpack::detail {

// Writes a new file; fails when anything (a link too) already has that name.
bool writeNewFile(const std::string& path, const std::vector<uint8_t>& data, std::string& error);

// Path text as given by the user (UTF-8) joined the way the host expects.
std::string joinPath(const std::string& base, const std::string& relative);

}  // namespace plmpack::detail
