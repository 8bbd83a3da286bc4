// Feeds arbitrary bytes to the packer's block reader, as a block alone and
// as an executable with included files: it must fail cleanly, and what it
// reads must encode to the same block.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plmpack/plmpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    plmpack::LauncherConfig config;
    size_t blockSize = 0;
    if (plmpack::decodeBlock(data, size, config, blockSize, error)) {
        const std::vector<uint8_t> again = plmpack::encodeBlock(config);
        // The two reserved ints after the magic are not kept; everything from the length on is.
        if (again.size() != blockSize || !std::equal(again.begin() + 12, again.end(), data + 12)) __builtin_trap();
    }
    const std::vector<uint8_t> file(data, data + size);
    plmpack::LauncherConfig executable;
    (void)plmpack::decodeExecutable(file, executable, error);
    return 0;
}
