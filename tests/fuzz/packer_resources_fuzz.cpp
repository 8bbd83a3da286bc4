// Feeds arbitrary bytes to the packer's resource readers: the directory of
// an executable, and the version block and icon group inside it. They must
// fail cleanly, and whatever the directory reader accepts the writer takes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plmpack/plmpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    std::string error;
    std::vector<plmpack::Resource> resources;
    if (!plmpack::readResources(file, resources, error)) {
        // The same bytes as a version block or an icon file on their own.
        plmpack::VersionBlock block;
        (void)plmpack::decodeVersionInfo(file, block, error);
        std::vector<plmpack::IconImage> images;
        (void)plmpack::parseIcon(file, images, error);
        return 0;
    }
    for (const plmpack::Resource& r : resources) {
        plmpack::VersionBlock block;
        if (r.type.name.empty() && r.type.number == plmpack::ResourceType::version)
            (void)plmpack::decodeVersionInfo(r.data, block, error);
    }
    // A directory that was read is one the packer can write again.
    const std::vector<uint8_t> again = plmpack::encodeResourceDirectory(resources, 0x1000);
    (void)again;
    plmpack::Inspection inspection;
    inspection.resources = resources;
    (void)plmpack::describeExecutable(inspection);
    return 0;
}
