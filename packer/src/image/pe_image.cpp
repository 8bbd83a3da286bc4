#include "image/pe_image.h"

#include <algorithm>
#include <cstring>

#include "format/launcher_data_format.h"

namespace plmpack::detail {

namespace {

constexpr uint16_t pe32Magic = 0x10B;
constexpr uint16_t pe32plusMagic = 0x20B;

bool powerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

bool PeImage::dataDirectory(const std::vector<uint8_t>& file, int index, uint32_t& rva,
                            uint32_t& size) const {
    if (index < 0 || static_cast<uint32_t>(index) >= dataDirectoryCount) return false;
    const uint8_t* p = file.data() + dataDirectoryOffset + 8 * static_cast<size_t>(index);
    rva = get32(p);
    size = get32(p + 4);
    return true;
}

bool PeImage::rvaToOffset(uint32_t rva, uint32_t size, size_t& offset) const {
    // Headers and sections may claim more than the file holds: what they
    // claim counts only as far as the file goes.
    const uint64_t end = uint64_t(rva) + size;
    if (end <= sizeOfHeaders && end <= fileSize) {
        offset = rva;
        return true;
    }
    for (const auto& s : sections) {
        if (rva >= s.virtualAddress && end <= uint64_t(s.virtualAddress) + s.rawSize) {
            const uint64_t at = uint64_t(s.rawPointer) + (rva - s.virtualAddress);
            if (!fitsIn(fileSize, at, size)) return false;
            offset = static_cast<size_t>(at);
            return true;
        }
    }
    return false;
}

uint32_t PeImage::blockOffset() const {
    const SectionHeader& last = sections.back();
    return last.rawPointer + last.rawSize;
}

uint16_t imageSubsystem(const std::vector<uint8_t>& file) {
    constexpr size_t optionalHeaderSizeField = 20;  // from the PE signature
    constexpr size_t optionalHeaderStart = 24;
    constexpr size_t subsystemField = 68;  // from the optional header's start
    if (file.size() < 2 || file[0] != 'M' || file[1] != 'Z' ||
        !fitsIn(file.size(), LauncherData::peHeaderOffsetField, 4))
        return 0;
    const size_t pe = get32(file.data() + LauncherData::peHeaderOffsetField);
    if (!fitsIn(file.size(), pe, optionalHeaderStart + subsystemField + 2) ||
        std::memcmp(file.data() + pe, "PE\0\0", 4) != 0 ||
        get16(file.data() + pe + optionalHeaderSizeField) < subsystemField + 2)
        return 0;
    return get16(file.data() + pe + optionalHeaderStart + subsystemField);
}

bool parsePe(const std::vector<uint8_t>& file, PeImage& out, std::string& error) {
    const uint64_t size = file.size();
    if (size < 64 || file[0] != 'M' || file[1] != 'Z') {
        error = "not an executable: no MZ header";
        return false;
    }
    PeImage pe;
    pe.fileSize = size;
    pe.peOffset = get32(file.data() + LauncherData::peHeaderOffsetField);
    if (uint64_t(pe.peOffset) + 24 > size) {
        error = "PE header offset " + std::to_string(pe.peOffset) + " lies past the end of the file";
        return false;
    }
    const uint8_t* h = file.data() + pe.peOffset;
    if (std::memcmp(h, "PE\0\0", 4) != 0) {
        error = "not an executable: no PE signature at offset " + std::to_string(pe.peOffset);
        return false;
    }
    pe.machine = get16(h + 4);
    const uint32_t count = get16(h + 6);
    const uint32_t optionalSize = get16(h + 20);
    pe.optionalOffset = pe.peOffset + 24;
    if (count == 0) {
        error = "executable has no sections";
        return false;
    }
    if (pe.optionalOffset + optionalSize + 40ull * count > size) {
        error = "section table (" + std::to_string(count) + " entries) runs past the end of the file";
        return false;
    }
    if (optionalSize < 2) {
        error = "executable has no optional header";
        return false;
    }
    const uint8_t* o = file.data() + pe.optionalOffset;
    const uint16_t magic = get16(o);
    if (magic != pe32Magic && magic != pe32plusMagic) {
        error = "unknown optional header magic " + std::to_string(magic);
        return false;
    }
    pe.pe32plus = magic == pe32plusMagic;
    const uint32_t directoriesAt = pe.pe32plus ? 112 : 96;
    if (optionalSize < directoriesAt) {
        error = "optional header of " + std::to_string(optionalSize) + " bytes is too short";
        return false;
    }
    pe.sectionAlignment = get32(o + 32);
    pe.fileAlignment = get32(o + 36);
    pe.sizeOfImage = get32(o + 56);
    pe.sizeOfHeaders = get32(o + 60);
    pe.checksumOffset = pe.optionalOffset + 64;
    pe.dataDirectoryOffset = pe.optionalOffset + directoriesAt;
    pe.dataDirectoryCount =
        std::min<uint32_t>(get32(o + directoriesAt - 4), (optionalSize - directoriesAt) / 8);
    if (!powerOfTwo(pe.fileAlignment) || !powerOfTwo(pe.sectionAlignment) ||
        pe.sectionAlignment < pe.fileAlignment) {
        error = "section alignment " + std::to_string(pe.sectionAlignment) +
                " and file alignment " + std::to_string(pe.fileAlignment) + " are not valid";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        SectionHeader s;
        s.headerOffset = pe.optionalOffset + optionalSize + 40 * i;
        const uint8_t* e = file.data() + s.headerOffset;
        s.name.assign(reinterpret_cast<const char*>(e), strnlen(reinterpret_cast<const char*>(e), 8));
        s.virtualSize = get32(e + 8);
        s.virtualAddress = get32(e + 12);
        s.rawSize = get32(e + 16);
        s.rawPointer = get32(e + 20);
        s.characteristics = get32(e + 36);
        if (uint64_t(s.rawPointer) + s.rawSize > 0xFFFFFFFFu) {
            error = "section '" + s.name + "' ends past 4 GiB";
            return false;
        }
        pe.sections.push_back(std::move(s));
    }
    out = std::move(pe);
    return true;
}

bool checkWritableLayout(const PeImage& pe, std::string& error) {
    // The layout the writers rely on: the section table inside the headers,
    // every section's raw data behind them and apart from the others'. A
    // stub without it would have its header fields written past the
    // rewritten image. (The readers take any layout and check each range.)
    const uint64_t tableEnd =
        pe.sections.empty() ? 0 : pe.sections.back().headerOffset + 40;
    if (tableEnd > pe.sizeOfHeaders) {
        error = "section table ends at offset " + std::to_string(tableEnd) + ", past the headers (" +
                std::to_string(pe.sizeOfHeaders) + " bytes)";
        return false;
    }
    std::vector<const SectionHeader*> byRaw;
    for (const SectionHeader& s : pe.sections) {
        if (s.rawSize == 0) continue;
        if (s.rawPointer < pe.sizeOfHeaders) {
            error = "section '" + s.name + "' starts at offset " + std::to_string(s.rawPointer) +
                    ", inside the headers (" + std::to_string(pe.sizeOfHeaders) + " bytes)";
            return false;
        }
        byRaw.push_back(&s);
    }
    std::sort(byRaw.begin(), byRaw.end(),
              [](const SectionHeader* a, const SectionHeader* b) { return a->rawPointer < b->rawPointer; });
    for (size_t i = 1; i < byRaw.size(); ++i) {
        if (uint64_t(byRaw[i - 1]->rawPointer) + byRaw[i - 1]->rawSize > byRaw[i]->rawPointer) {
            error = "sections '" + byRaw[i - 1]->name + "' and '" + byRaw[i]->name + "' overlap in the file";
            return false;
        }
    }
    // Apart in memory too: an address of the rewritten resources must not
    // also fall into an earlier section, whose bytes a reader would take.
    std::vector<const SectionHeader*> byAddress;
    for (const SectionHeader& s : pe.sections) byAddress.push_back(&s);
    std::sort(byAddress.begin(), byAddress.end(), [](const SectionHeader* a, const SectionHeader* b) {
        return a->virtualAddress < b->virtualAddress;
    });
    for (size_t i = 1; i < byAddress.size(); ++i) {
        const SectionHeader& a = *byAddress[i - 1];
        if (uint64_t(a.virtualAddress) + std::max(a.virtualSize, a.rawSize) > byAddress[i]->virtualAddress) {
            error = "sections '" + a.name + "' and '" + byAddress[i]->name + "' overlap in memory";
            return false;
        }
    }
    return true;
}

uint32_t peChecksum(const std::vector<uint8_t>& file, size_t checksumOffset) {
    const size_t n = file.size();
    auto byteAt = [&](size_t i) -> uint32_t {
        if (i >= n || (i >= checksumOffset && i < checksumOffset + 4)) return 0;
        return file[i];
    };
    uint64_t sum = 0;
    for (size_t i = 0; i < n; i += 2) {
        sum += byteAt(i) | byteAt(i + 1) << 8;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint32_t>(sum + n);
}

}  // namespace plmpack::detail
