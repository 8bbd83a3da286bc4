// The resource directory of a PE image: reading it, and writing it as the
// section the data block follows.
#include <algorithm>
#include <cstring>
#include <map>

#include "image/pe_image.h"
#include "plmpack/image.h"

namespace plmpack {

using detail::alignUp;
using detail::get16;
using detail::get32;
using detail::padTo;
using detail::put16;
using detail::put32;
using detail::PeImage;
using detail::SectionHeader;

namespace {

constexpr uint32_t subdirectoryFlag = 0x80000000u;
constexpr uint32_t namedFlag = 0x80000000u;
constexpr size_t directorySize = 16;
constexpr size_t entrySize = 8;
constexpr size_t dataEntrySize = 16;
// A directory that fans out into more than this is damaged, not a stub.
constexpr size_t maxResources = 20000;
constexpr uint64_t maxResourceBytes = 512ull * 1024 * 1024;
// Types, names and languages: every resource takes at most one entry at each level.
constexpr uint64_t maxVisitedEntries = 3 * maxResources;
constexpr uint32_t resourceSectionFlags = 0x40000040u;  // initialised data, readable
const char newSectionName[] = ".rsrc";
const char oldSectionName[] = ".oldrsrc";

std::u16string upper(const std::u16string& s) {
    std::u16string u = s;
    for (char16_t& c : u)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return u;
}

// ---- Reading the directory ----

class DirectoryReader {
public:
    DirectoryReader(const std::vector<uint8_t>& file, const PeImage& pe, size_t base, size_t limit)
        : file_(file), pe_(pe), base_(base), limit_(limit) {}

    bool read(std::vector<Resource>& out, std::string& error) {
        Resource path;
        return table(0, 0, path, out, error);
    }

private:
    bool fits(uint64_t offset, uint64_t size) const { return offset + size <= limit_; }
    const uint8_t* at(uint32_t offset) const { return file_.data() + base_ + offset; }

    bool name(uint32_t field, ResourceId& id, std::string& error) const {
        id = ResourceId();
        if (!(field & namedFlag)) {
            id.number = field;
            return true;
        }
        const uint32_t offset = field & ~namedFlag;
        if (!fits(offset, 2) || !fits(offset + 2ull, 2ull * get16(at(offset)))) {
            error = "resource name at " + std::to_string(offset) + " lies outside the directory";
            return false;
        }
        const uint16_t length = get16(at(offset));
        for (uint16_t i = 0; i < length; ++i)
            id.name.push_back(static_cast<char16_t>(get16(at(offset + 2 + 2 * i))));
        if (id.name.empty()) {
            error = "resource directory has an empty name";
            return false;
        }
        return true;
    }

    bool table(uint32_t offset, int depth, Resource& path, std::vector<Resource>& out,
               std::string& error) {
        if (!fits(offset, directorySize)) {
            error = "resource directory table at " + std::to_string(offset) + " lies outside the section";
            return false;
        }
        const uint32_t count = uint32_t(get16(at(offset + 12))) + get16(at(offset + 14));
        if (!fits(offset + directorySize, uint64_t(count) * entrySize)) {
            error = "resource directory table at " + std::to_string(offset) + " runs past the section";
            return false;
        }
        // Tables may share subtables; without a bound, a few small tables
        // could make the walk visit billions of entries.
        entries_ += count;
        if (entries_ > maxVisitedEntries) {
            error = "resource directory is damaged: its tables name too many entries";
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = at(offset + directorySize + static_cast<uint32_t>(entrySize) * i);
            const uint32_t nameField = get32(e);
            const uint32_t target = get32(e + 4);
            if (depth < 2) {
                if (!(target & subdirectoryFlag)) {
                    error = "resource directory level " + std::to_string(depth + 1) +
                            " points at data instead of a table";
                    return false;
                }
                ResourceId id;
                if (!name(nameField, id, error)) return false;
                (depth == 0 ? path.type : path.name) = id;
                if (!table(target & ~subdirectoryFlag, depth + 1, path, out, error)) return false;
                continue;
            }
            if ((target & subdirectoryFlag) || (nameField & namedFlag) || nameField > 0xFFFF) {
                error = "resource directory has more than three levels";
                return false;
            }
            if (!fits(target, dataEntrySize)) {
                error = "resource data entry at " + std::to_string(target) + " lies outside the section";
                return false;
            }
            const uint32_t rva = get32(at(target));
            const uint32_t size = get32(at(target + 4));
            size_t fileOffset;
            if (!pe_.rvaToOffset(rva, size, fileOffset)) {
                error = "resource data at RVA " + std::to_string(rva) + " (" + std::to_string(size) +
                        " bytes) lies outside the image's raw data";
                return false;
            }
            bytes_ += size;
            if (out.size() >= maxResources || bytes_ > maxResourceBytes) {
                error = "resource directory is damaged: it names too many resources";
                return false;
            }
            Resource r;
            r.type = path.type;
            r.name = path.name;
            r.language = static_cast<uint16_t>(nameField);
            r.codePage = get32(at(target + 8));
            r.data.assign(file_.begin() + static_cast<std::ptrdiff_t>(fileOffset),
                          file_.begin() + static_cast<std::ptrdiff_t>(fileOffset + size));
            out.push_back(std::move(r));
        }
        return true;
    }

    const std::vector<uint8_t>& file_;
    const PeImage& pe_;
    size_t base_;
    size_t limit_;
    uint64_t bytes_ = 0;
    uint64_t entries_ = 0;
};

// ---- Writing the directory ----

struct NameGroup {
    ResourceId name;
    std::vector<const Resource*> languages;
};
struct TypeGroup {
    ResourceId type;
    std::vector<NameGroup> names;
};

void putEntryName(std::vector<uint8_t>& out, const ResourceId& id, std::map<std::u16string, uint32_t>& names) {
    put32(out, id.name.empty() ? id.number : (namedFlag | names[id.name]));
}

// A directory table header: `named` string entries come first, then the numbered ones.
void putDirectory(std::vector<uint8_t>& out, size_t named, size_t total) {
    put32(out, 0);  // characteristics
    put32(out, 0);  // time stamp: 0 keeps builds reproducible
    put16(out, 0);  // version
    put16(out, 0);
    put16(out, static_cast<uint16_t>(named));
    put16(out, static_cast<uint16_t>(total - named));
}

template <class T, class F>
size_t countNamed(const std::vector<T>& v, F id) {
    return static_cast<size_t>(std::count_if(v.begin(), v.end(), [&](const T& x) { return !id(x).name.empty(); }));
}

std::vector<uint8_t> encodeDirectory(std::vector<Resource> resources, uint32_t rva) {
    sortResources(resources);
    std::vector<TypeGroup> types;
    for (const Resource& r : resources) {
        if (types.empty() || !(types.back().type == r.type)) types.push_back({r.type, {}});
        auto& names = types.back().names;
        if (names.empty() || !(names.back().name == r.name)) names.push_back({r.name, {}});
        names.back().languages.push_back(&r);
    }

    // Layout: root table, type tables, name tables, data entries, name strings, data.
    size_t offset = directorySize + entrySize * types.size();
    std::vector<uint32_t> typeTable(types.size());
    std::vector<std::vector<uint32_t>> nameTable(types.size());
    for (size_t t = 0; t < types.size(); ++t) {
        typeTable[t] = static_cast<uint32_t>(offset);
        offset += directorySize + entrySize * types[t].names.size();
    }
    for (size_t t = 0; t < types.size(); ++t) {
        for (const NameGroup& n : types[t].names) {
            nameTable[t].push_back(static_cast<uint32_t>(offset));
            offset += directorySize + entrySize * n.languages.size();
        }
    }
    const size_t entriesAt = offset;
    offset += dataEntrySize * resources.size();
    std::map<std::u16string, uint32_t> nameOffsets;
    for (const TypeGroup& t : types) {
        if (!t.type.name.empty()) nameOffsets[t.type.name] = 0;
        for (const NameGroup& n : t.names)
            if (!n.name.name.empty()) nameOffsets[n.name.name] = 0;
    }
    for (auto& [text, at] : nameOffsets) {
        at = static_cast<uint32_t>(offset);
        offset += 2 + 2 * text.size();
    }

    std::vector<uint8_t> out;
    putDirectory(out, countNamed(types, [](const TypeGroup& t) -> const ResourceId& { return t.type; }),
                 types.size());
    for (size_t t = 0; t < types.size(); ++t) {
        putEntryName(out, types[t].type, nameOffsets);
        put32(out, subdirectoryFlag | typeTable[t]);
    }
    for (size_t t = 0; t < types.size(); ++t) {
        putDirectory(out, countNamed(types[t].names, [](const NameGroup& n) -> const ResourceId& { return n.name; }),
                     types[t].names.size());
        for (size_t n = 0; n < types[t].names.size(); ++n) {
            putEntryName(out, types[t].names[n].name, nameOffsets);
            put32(out, subdirectoryFlag | nameTable[t][n]);
        }
    }
    size_t dataIndex = 0;
    for (const TypeGroup& t : types) {
        for (const NameGroup& n : t.names) {
            putDirectory(out, 0, n.languages.size());
            for (const Resource* r : n.languages) {
                put32(out, r->language);
                put32(out, static_cast<uint32_t>(entriesAt + dataEntrySize * dataIndex++));
            }
        }
    }
    // The data entries are filled in once the data offsets are known.
    out.resize(out.size() + dataEntrySize * resources.size(), 0);
    for (const auto& [text, at] : nameOffsets) {
        (void)at;
        put16(out, static_cast<uint16_t>(text.size()));
        for (char16_t c : text) put16(out, c);
    }
    dataIndex = 0;
    for (const TypeGroup& t : types) {
        for (const NameGroup& n : t.names) {
            for (const Resource* r : n.languages) {
                padTo(out, 8);
                const size_t entry = entriesAt + dataEntrySize * dataIndex++;
                detail::set32(out, entry, rva + static_cast<uint32_t>(out.size()));
                detail::set32(out, entry + 4, static_cast<uint32_t>(r->data.size()));
                detail::set32(out, entry + 8, r->codePage);
                out.insert(out.end(), r->data.begin(), r->data.end());
            }
        }
    }
    return out;
}

}  // namespace

// ---- Comparisons ----

bool operator==(const ResourceId& a, const ResourceId& b) {
    return a.name == b.name && (!a.name.empty() || a.number == b.number);
}

bool operator<(const ResourceId& a, const ResourceId& b) {
    if (a.name.empty() != b.name.empty()) return !a.name.empty();
    if (a.name.empty()) return a.number < b.number;
    const std::u16string ua = upper(a.name), ub = upper(b.name);
    return ua != ub ? ua < ub : a.name < b.name;
}

bool operator==(const Resource& a, const Resource& b) {
    return a.type == b.type && a.name == b.name && a.language == b.language &&
           a.codePage == b.codePage && a.data == b.data;
}

bool operator==(const VersionInfo& a, const VersionInfo& b) {
    return a.fileVersion == b.fileVersion && a.productVersion == b.productVersion &&
           a.company == b.company && a.description == b.description &&
           a.copyright == b.copyright && a.originalFilename == b.originalFilename &&
           a.productName == b.productName;
}

bool operator==(const ResourceSettings& a, const ResourceSettings& b) {
    return a.icon == b.icon && a.splash == b.splash && a.executionLevel == b.executionLevel &&
           a.dpiAwareness == b.dpiAwareness && a.version == b.version;
}

void sortResources(std::vector<Resource>& resources) {
    // Entries a damaged directory lists twice are ordered by their contents
    // too, so that a directory written and read again gives the same list.
    std::stable_sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
        if (!(a.type == b.type)) return a.type < b.type;
        if (!(a.name == b.name)) return a.name < b.name;
        if (a.language != b.language) return a.language < b.language;
        if (a.codePage != b.codePage) return a.codePage < b.codePage;
        return a.data < b.data;
    });
}

// ---- Directory ----

std::vector<uint8_t> encodeResourceDirectory(std::vector<Resource> resources, uint32_t rva) {
    return encodeDirectory(std::move(resources), rva);
}

bool readResources(const std::vector<uint8_t>& exe, std::vector<Resource>& out, std::string& error) {
    PeImage pe;
    if (!detail::parsePe(exe, pe, error)) return false;
    uint32_t rva = 0, size = 0;
    std::vector<Resource> resources;
    if (!pe.dataDirectory(exe, detail::resourceDirectory, rva, size) || rva == 0) {
        out.clear();
        return true;
    }
    // The directory tables lie in the section that holds the root.
    const SectionHeader* home = nullptr;
    for (const auto& s : pe.sections)
        if (rva >= s.virtualAddress && rva < uint64_t(s.virtualAddress) + std::max(s.virtualSize, s.rawSize))
            home = &s;
    if (!home || rva - home->virtualAddress >= home->rawSize ||
        uint64_t(home->rawPointer) + home->rawSize > exe.size()) {
        error = "resource directory at RVA " + std::to_string(rva) + " lies outside the image's raw data";
        return false;
    }
    const size_t base = home->rawPointer + (rva - home->virtualAddress);
    const size_t limit = home->rawPointer + home->rawSize - base;
    DirectoryReader reader(exe, pe, base, limit);
    if (!reader.read(resources, error)) return false;
    sortResources(resources);
    out = std::move(resources);
    return true;
}

namespace {

// Where the image's sections end, in memory and in the file, and which one holds the old resources.
struct SectionExtent {
    int old = -1;
    uint64_t virtualEnd = 0;
    uint64_t rawEnd = 0;
};

SectionExtent sectionExtent(const PeImage& pe, uint32_t oldRva) {
    SectionExtent e;
    e.virtualEnd = e.rawEnd = pe.sizeOfHeaders;
    for (size_t i = 0; i < pe.sections.size(); ++i) {
        const SectionHeader& s = pe.sections[i];
        const uint32_t extent = std::max(s.virtualSize, s.rawSize);
        if (oldRva && oldRva >= s.virtualAddress && oldRva < uint64_t(s.virtualAddress) + extent)
            e.old = static_cast<int>(i);
        e.virtualEnd = std::max<uint64_t>(e.virtualEnd, uint64_t(s.virtualAddress) + extent);
        if (s.rawSize) e.rawEnd = std::max<uint64_t>(e.rawEnd, uint64_t(s.rawPointer) + s.rawSize);
    }
    return e;
}

// A new resource section after the last one: its header goes into the free
// room after the section table, its data at the end of the image.
bool appendSection(const PeImage& pe, const SectionExtent& extent, std::vector<uint8_t>& image,
                   SectionHeader& target, size_t& entry, std::string& error) {
    entry = pe.sections.back().headerOffset + 40;
    uint64_t firstRaw = pe.sizeOfHeaders;
    for (const auto& s : pe.sections)
        if (s.rawSize) firstRaw = std::min<uint64_t>(firstRaw, s.rawPointer);
    bool free = entry + 40 <= firstRaw;
    for (size_t i = entry; free && i < entry + 40; ++i) free = image[i] == 0;
    if (!free) {
        error = "no room in the headers for another section (needed for the resources)";
        return false;
    }
    if (pe.sections.size() >= 96) {
        error = "executable has too many sections to add one";
        return false;
    }
    const uint64_t virtualAddress = alignUp(extent.virtualEnd, pe.sectionAlignment);
    if (virtualAddress > 0xFFFFFFFFu) {
        error = "the stub's sections claim more than 4 GiB of address space";
        return false;
    }
    target.name = newSectionName;
    target.virtualAddress = static_cast<uint32_t>(virtualAddress);
    target.rawPointer = static_cast<uint32_t>(alignUp(extent.rawEnd, pe.fileAlignment));
    target.characteristics = extent.old >= 0 ? pe.sections[extent.old].characteristics : resourceSectionFlags;
    image.resize(target.rawPointer, 0);
    return true;
}

// The header fields of the rewritten image: the section's entry, the section
// count, the size of initialised data, the image size and the resource
// directory. Each through a checked setter: parsePe keeps the headers in
// front of the sections, and a field outside the image fails the build
// instead of writing past it.
bool writeHeaders(const PeImage& pe, const SectionExtent& extent, bool inPlace, const SectionHeader& target,
                  size_t entry, size_t dataSize, uint64_t rawSize, uint64_t imageSize, std::vector<uint8_t>& image) {
    bool inside = true;
    auto setName = [&](size_t at, const std::string& name) {
        inside = inside && detail::setBytes(image, at, 0, 8);
        for (size_t i = 0; inside && i < name.size() && i < 8; ++i) image[at + i] = uint8_t(name[i]);
    };
    if (!inPlace) {
        if (extent.old >= 0 && pe.sections[extent.old].name == newSectionName) {
            // Left where it is (the image's address space must stay contiguous), but no longer used.
            setName(pe.sections[extent.old].headerOffset, oldSectionName);
        }
        setName(entry, target.name);
        inside = inside && detail::set32(image, entry + 12, target.virtualAddress) &&
                 detail::set32(image, entry + 20, target.rawPointer) &&
                 detail::set32(image, entry + 36, target.characteristics) &&
                 detail::set16(image, pe.peOffset + 6, static_cast<uint16_t>(pe.sections.size() + 1));
    }
    // Size of initialised data: the sum over such sections, as the linker wrote it.
    const size_t initialised = pe.optionalOffset + 8;
    inside = inside && detail::fitsIn(image.size(), initialised, 4);
    const uint32_t before = inside ? get32(image.data() + initialised) : 0;
    const uint32_t replaced = inPlace ? pe.sections.back().rawSize : 0;
    return inside && detail::set32(image, entry + 8, static_cast<uint32_t>(dataSize)) &&
           detail::set32(image, entry + 16, static_cast<uint32_t>(rawSize)) &&
           detail::set32(image, initialised, before - replaced + static_cast<uint32_t>(rawSize)) &&
           detail::set32(image, pe.optionalOffset + 56, static_cast<uint32_t>(imageSize)) &&
           detail::set32(image, pe.dataDirectoryOffset + 8 * detail::resourceDirectory, target.virtualAddress) &&
           detail::set32(image, pe.dataDirectoryOffset + 8 * detail::resourceDirectory + 4,
                         static_cast<uint32_t>(dataSize));
}

}  // namespace

bool writeResources(const std::vector<uint8_t>& stub, const std::vector<Resource>& resources,
                    std::vector<uint8_t>& out, std::string& error) {
    PeImage pe;
    if (!detail::parsePe(stub, pe, error) || !detail::checkWritableLayout(pe, error)) return false;
    uint32_t oldRva = 0, oldSize = 0;
    pe.dataDirectory(stub, detail::resourceDirectory, oldRva, oldSize);
    if (pe.dataDirectoryCount <= detail::resourceDirectory) {
        error = "executable has no resource directory entry in its headers";
        return false;
    }
    const SectionExtent extent = sectionExtent(pe, oldRva);
    // Every section's raw data stays; what followed it (an old block) goes.
    if (extent.rawEnd > stub.size() + detail::maxImagePadding) {
        error = "stub image claims to end at offset " + std::to_string(extent.rawEnd) + ", far past its size " +
                std::to_string(stub.size());
        return false;
    }
    std::vector<uint8_t> image(stub.begin(),
                               stub.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(extent.rawEnd, stub.size())));
    image.resize(static_cast<size_t>(extent.rawEnd), 0);

    const size_t lastIndex = pe.sections.size() - 1;
    const SectionHeader& last = pe.sections[lastIndex];
    // Rewritten in place only when it is a resource section of its own and
    // nothing follows it, in memory or in the file.
    const bool inPlace = extent.old == static_cast<int>(lastIndex) && last.name == newSectionName &&
                         oldRva == last.virtualAddress && last.rawSize &&
                         uint64_t(last.rawPointer) + last.rawSize == extent.rawEnd &&
                         uint64_t(last.virtualAddress) + std::max(last.virtualSize, last.rawSize) == extent.virtualEnd;

    SectionHeader target;
    size_t entry = 0;
    if (inPlace) {
        target = last;
        entry = last.headerOffset;
        image.resize(last.rawPointer);
    } else if (!appendSection(pe, extent, image, target, entry, error)) {
        return false;
    }
    const std::vector<uint8_t> data = encodeDirectory(resources, target.virtualAddress);
    const uint64_t rawSize = alignUp(data.size(), pe.fileAlignment);
    const uint64_t imageSize = alignUp(uint64_t(target.virtualAddress) + data.size(), pe.sectionAlignment);
    if (uint64_t(target.rawPointer) + rawSize > 0x7FFFFFFFu || imageSize > 0xFFFFFFFFu) {
        error = "resources make the image larger than 2 GiB";
        return false;
    }
    image.insert(image.end(), data.begin(), data.end());
    image.resize(target.rawPointer + static_cast<size_t>(rawSize), 0);
    if (!writeHeaders(pe, extent, inPlace, target, entry, data.size(), rawSize, imageSize, image)) {
        error = "the stub's headers do not lie in front of its sections";
        return false;
    }
    out.swap(image);
    return true;
}

}  // namespace plmpack
