// Feeds arbitrary bytes to the packer's resource readers: the directory of
// an executable, and the version block and icon group inside it. They must
// fail cleanly, and what the directory reader accepts must write and read back.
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
    // What was read is what the packer writes into the image again and
    // reads back, as a build with this file as the stub would.
    std::vector<uint8_t> rewritten;
    std::vector<plmpack::Resource> again;
    if (plmpack::writeResources(file, resources, rewritten, error) &&
        (!plmpack::readResources(rewritten, again, error) || again != resources))
        __builtin_trap();
    plmpack::Inspection inspection;
    inspection.resources = resources;
    (void)plmpack::describeExecutable(inspection);
    return 0;
}
