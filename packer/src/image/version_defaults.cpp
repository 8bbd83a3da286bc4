#include "image/version_defaults.h"

namespace plmpack::detail {

void fillVersionDefaults(VersionInfo& info, const std::string& name, const std::string& version,
                         const std::string& outputName) {
    if (info.fileVersion.empty()) info.fileVersion = version.empty() ? "1.0" : version;
    if (info.productVersion.empty() && !version.empty()) info.productVersion = version;
    if (info.productName.empty()) info.productName = name;
    if (info.description.empty()) info.description = name;
    if (info.originalFilename.empty()) info.originalFilename = outputName;
}

}  // namespace plmpack::detail
