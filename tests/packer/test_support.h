// Small fixtures shared by the packer tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace testsupport {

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
