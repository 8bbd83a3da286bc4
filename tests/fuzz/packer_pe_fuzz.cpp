// Feeds arbitrary bytes to the packer's PE header readers: whatever they
// accept as a range must lie inside the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/pe_image.h"
#include "plmpack/plmpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    std::string error;
    uint32_t blockOffset = 0;
    const bool found = plmpack::findBlockOffset(file, blockOffset, error);
    plmpack::detail::PeImage pe;
    if (!plmpack::detail::parsePe(file, pe, error)) return 0;
    if (!found || blockOffset != pe.blockOffset()) __builtin_trap();  // two readers, one rule
    volatile uint8_t sink = 0;
    for (uint32_t i = 0; i < pe.dataDirectoryCount; ++i) {
        uint32_t rva = 0, length = 0;
        size_t offset = 0;
        if (!pe.dataDirectory(file, static_cast<int>(i), rva, length)) continue;
        if (!pe.rvaToOffset(rva, length, offset)) continue;
        for (size_t k = 0; k < length; k += 512) sink = sink + file.at(offset + k);
        if (length) sink = sink + file.at(offset + length - 1);
    }
    (void)plmpack::detail::peChecksum(file, pe.checksumOffset);
    return 0;
}
