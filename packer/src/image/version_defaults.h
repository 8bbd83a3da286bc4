// The version block's texts that a configuration did not give.
#pragma once

#include <string>

#include "plmpack/image.h"

namespace plmpack::detail {

// The application's name as product and description, the executable's file
// name, version "1.0".
void fillVersionDefaults(VersionInfo& info, const std::string& name, const std::string& version,
                         const std::string& outputName);

}  // namespace plmpack::detail
