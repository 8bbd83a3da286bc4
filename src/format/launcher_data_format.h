// Layout constants of the launcher data block and the included-files region,
// shared by the launcher (reader) and the packer (writer).
#pragma once
#include <cstdint>

namespace LauncherData {
constexpr uint32_t magic = 0xE8E413D5u;
// Every content byte of an included file is stored xor this key.
constexpr uint8_t scrambleKey = 0x8D;

// Offsets inside the executable image used to find the block.
constexpr uint32_t peHeaderOffsetField = 60;
constexpr uint32_t sectionCountOffset = 6;      // from the PE signature
constexpr uint32_t optionalHeaderSizeOffset = 20;
constexpr uint32_t sectionEntrySize = 40;
constexpr uint32_t rawDataSizeOffset = 16;      // inside a section entry
constexpr uint32_t rawDataPointerOffset = 20;

// Offset of the last section entry: H + S + 40 * N - 16 (the table starts at H + 24 + S).
inline uint32_t lastSectionEntryOffset(uint32_t h, uint32_t s, uint32_t n) {
    return h + s + sectionEntrySize * n - 16;
}
}  // namespace LauncherData
