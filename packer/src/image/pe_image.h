// The parts of a PE image's headers the packer reads and rewrites: the
// section table, the data directories, the checksum. Not part of the library API.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/bytes.h"

namespace plmpack::detail {

constexpr int resourceDirectory = 2;
// A stub whose image claims to end far past its file is broken; padding it
// up to gigabytes would only hide that.
constexpr uint64_t maxImagePadding = 64u * 1024u * 1024u;
constexpr int securityDirectory = 4;  // its "RVA" is a file offset

struct SectionHeader {
    std::string name;  // up to 8 bytes
    uint32_t virtualSize = 0;
    uint32_t virtualAddress = 0;
    uint32_t rawSize = 0;
    uint32_t rawPointer = 0;
    uint32_t characteristics = 0;
    size_t headerOffset = 0;  // file offset of this entry in the section table
};

struct PeImage {
    uint32_t peOffset = 0;
    uint16_t machine = 0;
    bool pe32plus = false;
    size_t optionalOffset = 0;
    uint32_t sectionAlignment = 0;
    uint32_t fileAlignment = 0;
    uint32_t sizeOfImage = 0;
    uint32_t sizeOfHeaders = 0;
    size_t checksumOffset = 0;
    size_t dataDirectoryOffset = 0;
    uint32_t dataDirectoryCount = 0;
    std::vector<SectionHeader> sections;  // in table order
    uint64_t fileSize = 0;                // of the file the headers came from

    bool dataDirectory(const std::vector<uint8_t>& file, int index, uint32_t& rva,
                       uint32_t& size) const;
    // File offset of [rva, rva + size), which must lie in the headers or in
    // one section's raw data, and inside the file.
    bool rvaToOffset(uint32_t rva, uint32_t size, size_t& offset) const;
    // End of the file's raw image data: the block offset of the last table entry.
    uint32_t blockOffset() const;
};

// Reads and checks the headers; every offset it records lies inside `file`.
bool parsePe(const std::vector<uint8_t>& file, PeImage& out, std::string& error);

// Whether the packer may write into the image: the section table inside
// SizeOfHeaders, every section's raw data behind the headers and none
// overlapping another, in the file or in memory. Checked whenever a stub is parsed to be rewritten.
bool checkWritableLayout(const PeImage& pe, std::string& error);

// The subsystem field of an image's optional header (2 GUI, 3 console), or 0
// when the file has no PE headers that reach it. Reads only the fields on the
// way there, so that any stub can be told apart before it is parsed.
uint16_t imageSubsystem(const std::vector<uint8_t>& file);

// The image checksum over the whole file, with the checksum field counted as 0.
uint32_t peChecksum(const std::vector<uint8_t>& file, size_t checksumOffset);


}  // namespace plmpack::detail
