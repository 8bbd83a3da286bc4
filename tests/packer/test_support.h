// Small fixtures shared by the packer tests.
#pragma once

#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "plmpack/plmpack.h"

namespace testsupport {

// The least a build accepts, in the flat form (which adds no runtime jar).
inline const std::string minimalFlatToml =
    "[config]\nmain_class = \"com.example.Main\"\nclass_path = \"A1app.jar\"\n";

struct Section {
    uint32_t rawPointer;
    uint32_t rawSize;
};

inline void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}
inline void put16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
    v[at] = static_cast<uint8_t>(x);
    v[at + 1] = static_cast<uint8_t>(x >> 8);
}

// Just enough of a 64-bit PE image for the block offset rule: MZ header,
// e_lfanew, PE signature, file header, an optional header of `optionalSize`
// bytes and the section table. The file is `fileSize` bytes long (0: up to
// the end of the last section's raw data), filled with 0xCC after the headers.
inline std::vector<uint8_t> makePe(const std::vector<Section>& sections, size_t fileSize = 0,
                                   uint16_t optionalSize = 0xF0, uint32_t peOffset = 0x80) {
    size_t end = peOffset + 24 + optionalSize + 40 * sections.size();
    for (const auto& s : sections) end = std::max<size_t>(end, size_t(s.rawPointer) + s.rawSize);
    std::vector<uint8_t> pe(fileSize ? fileSize : end, 0xCC);
    std::fill(pe.begin(), pe.begin() + std::min(pe.size(), peOffset + 24 + optionalSize +
                                                               40 * sections.size()), 0);
    pe[0] = 'M';
    pe[1] = 'Z';
    put32(pe, 60, peOffset);
    pe[peOffset] = 'P';
    pe[peOffset + 1] = 'E';
    put16(pe, peOffset + 4, 0x8664);
    put16(pe, peOffset + 6, static_cast<uint16_t>(sections.size()));
    put16(pe, peOffset + 20, optionalSize);
    for (size_t i = 0; i < sections.size(); ++i) {
        const size_t entry = peOffset + 24 + optionalSize + 40 * i;
        pe[entry] = '.';
        pe[entry + 1] = static_cast<uint8_t>('a' + i);
        put32(pe, entry + 16, sections[i].rawSize);
        put32(pe, entry + 20, sections[i].rawPointer);
    }
    return pe;
}

inline uint32_t get32(const std::vector<uint8_t>& v, size_t at) {
    return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 |
           uint32_t(v[at + 3]) << 24;
}
inline uint16_t get16(const std::vector<uint8_t>& v, size_t at) {
    return static_cast<uint16_t>(v[at] | v[at + 1] << 8);
}

struct ImageSection {
    std::string name;
    uint32_t virtualSize;
    uint32_t rawSize;  // a multiple of the file alignment (0x200)
};

// Layout of the image that makeImage writes.
constexpr uint32_t imagePeOffset = 0x80;
constexpr uint32_t imageOptional = imagePeOffset + 24;
constexpr uint32_t imageOptionalSize = 0xF0;
constexpr uint32_t imageDirectories = imageOptional + 112;
constexpr uint32_t imageSectionTable = imageOptional + imageOptionalSize;

// A PE32+ image laid out as a linker does it: headers of 0x400 bytes, section
// addresses from 0x1000 in steps of the section alignment, raw data from
// 0x400 without gaps, 16 data directories. Section i's raw bytes are 0x10 + i.
inline std::vector<uint8_t> makeImage(const std::vector<ImageSection>& sections) {
    std::vector<uint8_t> pe(0x400, 0);
    pe[0] = 'M';
    pe[1] = 'Z';
    put32(pe, 60, imagePeOffset);
    pe[imagePeOffset] = 'P';
    pe[imagePeOffset + 1] = 'E';
    put16(pe, imagePeOffset + 4, 0x8664);
    put16(pe, imagePeOffset + 6, static_cast<uint16_t>(sections.size()));
    put16(pe, imagePeOffset + 20, imageOptionalSize);
    put16(pe, imageOptional, 0x20B);
    put32(pe, imageOptional + 32, 0x1000);  // section alignment
    put32(pe, imageOptional + 36, 0x200);   // file alignment
    put32(pe, imageOptional + 60, 0x400);   // size of headers
    put32(pe, imageOptional + 108, 16);
    uint32_t va = 0x1000;
    for (size_t i = 0; i < sections.size(); ++i) {
        const ImageSection& s = sections[i];
        const size_t entry = imageSectionTable + 40 * i;
        for (size_t k = 0; k < s.name.size() && k < 8; ++k) pe[entry + k] = static_cast<uint8_t>(s.name[k]);
        put32(pe, entry + 8, s.virtualSize);
        put32(pe, entry + 12, va);
        put32(pe, entry + 16, s.rawSize);
        put32(pe, entry + 20, s.rawSize ? static_cast<uint32_t>(pe.size()) : 0);
        put32(pe, entry + 36, 0x40000040);
        pe.insert(pe.end(), s.rawSize, static_cast<uint8_t>(0x10 + i));
        va += (std::max(s.virtualSize, s.rawSize) + 0xFFF) / 0x1000 * 0x1000;
    }
    put32(pe, imageOptional + 56, va);  // size of image
    return pe;
}

inline void setDirectory(std::vector<uint8_t>& pe, int index, uint32_t rva, uint32_t size) {
    put32(pe, imageDirectories + 8 * index, rva);
    put32(pe, imageDirectories + 8 * index + 4, size);
}

// A stub like the launcher: code, a resource section with an icon, version
// and manifest, then relocations after it.
inline std::vector<uint8_t> launcherLikeStub() {
    auto pe = makeImage({{".text", 0x900, 0xA00}, {".rsrc", 0x400, 0x400}, {".reloc", 0x30, 0x200}});
    std::vector<plmpack::Resource> resources;
    for (uint32_t id : {1u, 2u}) {
        plmpack::Resource icon;
        icon.type.number = plmpack::ResourceType::icon;
        icon.name.number = id;
        icon.language = 1033;
        icon.data.assign(40, static_cast<uint8_t>(id));
        resources.push_back(icon);
    }
    plmpack::Resource group;
    group.type.number = plmpack::ResourceType::groupIcon;
    group.name.number = 1;
    group.language = 1033;
    group.data = {0, 0, 1, 0, 2, 0, 16, 16, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 1, 0,
                  32, 32, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 2, 0};
    resources.push_back(group);
    const auto dir = plmpack::encodeResourceDirectory(resources, 0x2000);  // fits the 0x400 bytes
    std::copy(dir.begin(), dir.end(), pe.begin() + 0xE00);
    std::fill(pe.begin() + 0xE00 + dir.size(), pe.begin() + 0x1200, 0);
    setDirectory(pe, 2, 0x2000, static_cast<uint32_t>(dir.size()));
    return pe;
}

// A fresh empty folder below the system temp folder, removed at scope end.
class TempDir {
public:
    TempDir() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("plmpack-test-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).u8string(); }
    std::string str() const { return path_.u8string(); }

private:
    std::filesystem::path path_;
};

}  // namespace testsupport
