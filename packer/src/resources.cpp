// The resource directory of a PE image: reading it, writing it as a section,
// and the resources the packer composes (icons, version block, manifest).
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "pe_image.h"
#include "plmpack/plmpack.h"

namespace plmpack {

using detail::alignUp;
using detail::get16;
using detail::get32;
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
constexpr uint32_t resourceSectionFlags = 0x40000040u;  // initialised data, readable
const char newSectionName[] = ".rsrc";
const char oldSectionName[] = ".oldrsrc";

std::u16string upper(const std::u16string& s) {
    std::u16string u = s;
    for (char16_t& c : u)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return u;
}

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void padTo(std::vector<uint8_t>& out, size_t alignment) {
    while (out.size() % alignment) out.push_back(0);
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

// ---- Composed resources ----

const Resource* firstOfType(const std::vector<Resource>& resources, uint32_t type) {
    for (const Resource& r : resources)
        if (r.type.name.empty() && r.type.number == type) return &r;
    return nullptr;
}

// Puts `data` at type/name in one language: the one the stub used, or the default.
void replaceResource(std::vector<Resource>& resources, uint32_t type, const ResourceId& name,
                     std::vector<uint8_t> data) {
    Resource r;
    r.type.number = type;
    r.name = name;
    r.language = defaultResourceLanguage;
    bool found = false;
    for (const Resource& old : resources) {
        if (old.type.name.empty() && old.type.number == type && old.name == name && !found) {
            r.language = old.language;
            found = true;
        }
    }
    resources.erase(std::remove_if(resources.begin(), resources.end(),
                                   [&](const Resource& old) {
                                       return old.type.name.empty() && old.type.number == type &&
                                              old.name == name;
                                   }),
                    resources.end());
    r.data = std::move(data);
    resources.push_back(std::move(r));
}

std::vector<uint32_t> groupIconIds(const std::vector<uint8_t>& group) {
    std::vector<uint32_t> ids;
    if (group.size() < 6) return ids;
    const size_t count = get16(group.data() + 4);
    for (size_t i = 0; i < count && 6 + 14 * (i + 1) <= group.size(); ++i)
        ids.push_back(get16(group.data() + 6 + 14 * i + 12));
    return ids;
}

bool applyIcon(const std::vector<uint8_t>& ico, std::vector<Resource>& resources, std::string& error) {
    std::vector<IconImage> images;
    if (!parseIcon(ico, images, error)) return false;
    sortResources(resources);
    const Resource* first = firstOfType(resources, ResourceType::groupIcon);
    ResourceId groupName;
    groupName.number = 1;
    uint16_t language = defaultResourceLanguage;
    if (first) {
        groupName = first->name;
        language = first->language;
    }
    // The old group's images go, unless another group still shows them.
    std::set<uint32_t> oldImages, keptImages;
    for (const Resource& r : resources) {
        if (!(r.type.name.empty() && r.type.number == ResourceType::groupIcon)) continue;
        for (uint32_t id : groupIconIds(r.data)) (r.name == groupName ? oldImages : keptImages).insert(id);
    }
    resources.erase(std::remove_if(resources.begin(), resources.end(),
                                   [&](const Resource& r) {
                                       if (!r.type.name.empty()) return false;
                                       if (r.type.number == ResourceType::groupIcon) return r.name == groupName;
                                       return r.type.number == ResourceType::icon && r.name.name.empty() &&
                                              oldImages.count(r.name.number) && !keptImages.count(r.name.number);
                                   }),
                    resources.end());
    std::set<uint32_t> used;
    for (const Resource& r : resources)
        if (r.type.name.empty() && r.type.number == ResourceType::icon && r.name.name.empty())
            used.insert(r.name.number);

    std::vector<uint8_t> group;
    put16(group, 0);
    put16(group, 1);
    put16(group, static_cast<uint16_t>(images.size()));
    uint32_t next = 1;
    for (const IconImage& image : images) {
        while (used.count(next)) ++next;
        if (next > 0xFFFF) {
            error = "no free icon image ids left";
            return false;
        }
        used.insert(next);
        group.push_back(image.width);
        group.push_back(image.height);
        group.push_back(image.colorCount);
        group.push_back(0);
        put16(group, image.planes);
        put16(group, image.bitCount);
        put32(group, static_cast<uint32_t>(image.data.size()));
        put16(group, static_cast<uint16_t>(next));
        Resource r;
        r.type.number = ResourceType::icon;
        r.name.number = next;
        r.language = language;
        r.data = image.data;
        resources.push_back(std::move(r));
    }
    Resource g;
    g.type.number = ResourceType::groupIcon;
    g.name = groupName;
    g.language = language;
    g.data = std::move(group);
    resources.push_back(std::move(g));
    return true;
}

// ---- Version block ----

struct VersionNode {
    std::u16string key;
    uint16_t type = 1;  // 1: text value, 0: binary
    uint16_t valueLength = 0;
    std::vector<uint8_t> value;
    std::vector<VersionNode> children;
};

std::vector<uint8_t> encodeNode(const VersionNode& node) {
    std::vector<uint8_t> out;
    put16(out, 0);  // length, set below
    put16(out, node.valueLength);
    put16(out, node.type);
    for (char16_t c : node.key) put16(out, c);
    put16(out, 0);
    padTo(out, 4);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const VersionNode& child : node.children) {
        padTo(out, 4);
        const std::vector<uint8_t> bytes = encodeNode(child);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    detail::set16(out, 0, static_cast<uint16_t>(out.size()));
    return out;
}

VersionNode textNode(const std::u16string& key, const std::u16string& text) {
    VersionNode n;
    n.key = key;
    n.valueLength = static_cast<uint16_t>(text.size() + 1);
    for (char16_t c : text) put16(n.value, c);
    put16(n.value, 0);
    return n;
}

constexpr uint32_t fixedInfoSignature = 0xFEEF04BDu;
constexpr uint32_t fileOsNtWindows32 = 0x00040004u;
constexpr uint32_t fileTypeApp = 1;
// The string table the stub uses as well: US English, UTF-16.
const char16_t stringTableKey[] = u"040904B0";
constexpr uint16_t translationLanguage = 0x0409;
constexpr uint16_t translationCodePage = 1200;

struct VersionReader {
    const uint8_t* data;
    size_t size;

    struct Node {
        std::u16string key;
        uint16_t type;
        size_t valueAt, valueSize, childrenAt, end;
    };

    bool node(size_t at, size_t limit, Node& out, std::string& error) const {
        if (at + 6 > limit) {
            error = "version block is cut short";
            return false;
        }
        const size_t length = get16(data + at);
        const size_t valueLength = get16(data + at + 2);
        out.type = get16(data + at + 4);
        if (length < 6 || at + length > limit) {
            error = "version block has an entry of impossible length " + std::to_string(length);
            return false;
        }
        out.end = at + length;
        size_t p = at + 6;
        out.key.clear();
        for (;;) {
            if (p + 2 > out.end) {
                error = "version block key is not terminated";
                return false;
            }
            const char16_t c = static_cast<char16_t>(get16(data + p));
            p += 2;
            if (!c) break;
            out.key.push_back(c);
        }
        p = alignUp(p, 4);
        out.valueAt = std::min(p, out.end);
        // Text values count UTF-16 units, binary ones bytes.
        out.valueSize = std::min(out.type == 1 ? 2 * valueLength : valueLength, out.end - out.valueAt);
        out.childrenAt = alignUp(out.valueAt + out.valueSize, 4);
        return true;
    }

    std::u16string text(const Node& n) const {
        std::u16string s;
        for (size_t i = 0; i + 1 < n.valueSize; i += 2) {
            const char16_t c = static_cast<char16_t>(get16(data + n.valueAt + i));
            if (!c) break;
            s.push_back(c);
        }
        return s;
    }

    template <class F>
    bool children(const Node& parent, F each, std::string& error) const {
        size_t at = parent.childrenAt;
        while (at + 6 <= parent.end) {
            Node child;
            if (!node(at, parent.end, child, error)) return false;
            if (!each(child)) return false;
            at = alignUp(child.end, 4);
        }
        return true;
    }
};

std::string utf8(const std::u16string& s) {
    std::string out;
    utf16ToUtf8(s, out);
    return out;
}

// ---- Manifest ----

struct ArchitectureName {
    uint16_t machine;
    const char* name;
};
const ArchitectureName architectures[] = {{0x8664, "amd64"}, {0x014C, "x86"}, {0xAA64, "arm64"}};

const char* levelName(ExecutionLevel level) {
    switch (level) {
        case ExecutionLevel::highestAvailable: return "highestAvailable";
        case ExecutionLevel::requireAdministrator: return "requireAdministrator";
        case ExecutionLevel::asInvoker: break;
    }
    return "asInvoker";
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
    std::stable_sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
        if (!(a.type == b.type)) return a.type < b.type;
        if (!(a.name == b.name)) return a.name < b.name;
        return a.language < b.language;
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

bool writeResources(const std::vector<uint8_t>& stub, const std::vector<Resource>& resources,
                    std::vector<uint8_t>& out, std::string& error) {
    std::vector<uint8_t> image;
    if (!appendAfterImage(stub, {}, image, error)) return false;
    PeImage pe;
    if (!detail::parsePe(image, pe, error)) return false;

    uint32_t oldRva = 0, oldSize = 0;
    pe.dataDirectory(image, detail::resourceDirectory, oldRva, oldSize);
    if (pe.dataDirectoryCount <= detail::resourceDirectory) {
        error = "executable has no resource directory entry in its headers";
        return false;
    }
    int old = -1;
    uint64_t virtualEnd = pe.sizeOfHeaders, rawEnd = pe.sizeOfHeaders;
    for (size_t i = 0; i < pe.sections.size(); ++i) {
        const SectionHeader& s = pe.sections[i];
        const uint32_t extent = std::max(s.virtualSize, s.rawSize);
        if (oldRva && oldRva >= s.virtualAddress && oldRva < uint64_t(s.virtualAddress) + extent)
            old = static_cast<int>(i);
        virtualEnd = std::max<uint64_t>(virtualEnd, uint64_t(s.virtualAddress) + extent);
        if (s.rawSize) rawEnd = std::max<uint64_t>(rawEnd, uint64_t(s.rawPointer) + s.rawSize);
    }
    const size_t lastIndex = pe.sections.size() - 1;
    const SectionHeader& last = pe.sections[lastIndex];
    // Rewritten in place only when it is a resource section of its own and
    // nothing follows it, in memory or in the file.
    const bool inPlace = old == static_cast<int>(lastIndex) && last.name == newSectionName &&
                         oldRva == last.virtualAddress &&
                         last.rawSize && uint64_t(last.rawPointer) + last.rawSize == rawEnd &&
                         uint64_t(last.virtualAddress) + std::max(last.virtualSize, last.rawSize) == virtualEnd;

    SectionHeader target;
    size_t entry;
    if (inPlace) {
        target = last;
        entry = last.headerOffset;
        image.resize(last.rawPointer);
    } else {
        entry = last.headerOffset + 40;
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
        target.name = newSectionName;
        target.virtualAddress = static_cast<uint32_t>(alignUp(virtualEnd, pe.sectionAlignment));
        target.rawPointer = static_cast<uint32_t>(alignUp(rawEnd, pe.fileAlignment));
        target.characteristics = old >= 0 ? pe.sections[old].characteristics : resourceSectionFlags;
        image.resize(target.rawPointer, 0);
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

    if (!inPlace) {
        if (old >= 0 && pe.sections[old].name == newSectionName) {
            // Left where it is (the image's address space must stay contiguous), but no longer used.
            const size_t at = pe.sections[old].headerOffset;
            std::memset(image.data() + at, 0, 8);
            std::memcpy(image.data() + at, oldSectionName, std::strlen(oldSectionName));
        }
        std::memcpy(image.data() + entry, target.name.data(), target.name.size());
        detail::set32(image, entry + 12, target.virtualAddress);
        detail::set32(image, entry + 20, target.rawPointer);
        detail::set32(image, entry + 36, target.characteristics);
        detail::set16(image, pe.peOffset + 6, static_cast<uint16_t>(pe.sections.size() + 1));
    }
    detail::set32(image, entry + 8, static_cast<uint32_t>(data.size()));
    detail::set32(image, entry + 16, static_cast<uint32_t>(rawSize));
    // Size of initialised data: the sum over such sections, as the linker wrote it.
    const size_t initialised = pe.optionalOffset + 8;
    const uint32_t before = get32(image.data() + initialised);
    const uint32_t replaced = inPlace ? last.rawSize : 0;
    detail::set32(image, initialised, before - replaced + static_cast<uint32_t>(rawSize));
    detail::set32(image, pe.optionalOffset + 56, static_cast<uint32_t>(imageSize));
    detail::set32(image, pe.dataDirectoryOffset + 8 * detail::resourceDirectory, target.virtualAddress);
    detail::set32(image, pe.dataDirectoryOffset + 8 * detail::resourceDirectory + 4,
                  static_cast<uint32_t>(data.size()));
    out.swap(image);
    return true;
}

// ---- Icons ----

bool parseIcon(const std::vector<uint8_t>& ico, std::vector<IconImage>& out, std::string& error) {
    if (ico.size() < 6 || get16(ico.data()) != 0 || (get16(ico.data() + 2) != 1 && get16(ico.data() + 2) != 2)) {
        error = "not an icon file (.ico)";
        return false;
    }
    if (get16(ico.data() + 2) == 2) {
        error = "a cursor file, not an icon file (.ico)";
        return false;
    }
    const size_t count = get16(ico.data() + 4);
    if (count == 0) {
        error = "icon file holds no images";
        return false;
    }
    if (6 + 16 * count > ico.size()) {
        error = "icon file is cut short in its directory of " + std::to_string(count) + " images";
        return false;
    }
    std::vector<IconImage> images;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = ico.data() + 6 + 16 * i;
        const uint32_t size = get32(e + 8);
        const uint32_t offset = get32(e + 12);
        const std::string which = "icon image " + std::to_string(i + 1);
        if (size == 0 || uint64_t(offset) + size > ico.size() || offset < 6 + 16 * count) {
            error = which + " (" + std::to_string(size) + " bytes at offset " + std::to_string(offset) +
                    ") lies outside the file";
            return false;
        }
        IconImage image;
        image.width = e[0];
        image.height = e[1];
        image.colorCount = e[2];
        image.planes = get16(e + 4);
        image.bitCount = get16(e + 6);
        image.data.assign(ico.begin() + offset, ico.begin() + offset + size);
        static const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        const bool isPng = size >= 8 && std::memcmp(image.data.data(), png, 8) == 0;
        const uint32_t header = size >= 16 ? get32(image.data.data()) : 0;
        if (!isPng && header != 40 && header != 108 && header != 124) {
            error = which + " is neither a bitmap nor a PNG image";
            return false;
        }
        // Windows picks the image by these fields; some editors leave them 0.
        if (image.planes == 0) image.planes = 1;
        if (image.bitCount == 0) image.bitCount = isPng ? 32 : get16(image.data.data() + 14);
        images.push_back(std::move(image));
    }
    out = std::move(images);
    return true;
}

// ---- Version block ----

bool parseVersionNumber(const std::string& text, uint64_t& out) {
    uint64_t parts[4] = {0, 0, 0, 0};
    size_t part = 0, digits = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '.') {
            if (digits == 0 || (i < text.size() && part == 3)) return false;
            ++part;
            digits = 0;
            continue;
        }
        if (text[i] < '0' || text[i] > '9' || ++digits > 5) return false;
        parts[part] = parts[part] * 10 + static_cast<uint64_t>(text[i] - '0');
        if (parts[part] > 0xFFFF) return false;
    }
    out = parts[0] << 48 | parts[1] << 32 | parts[2] << 16 | parts[3];
    return true;
}

bool encodeVersionInfo(const VersionInfo& info, std::vector<uint8_t>& out, std::string& error) {
    uint64_t fileVersion, productVersion;
    const std::string& productText = info.productVersion.empty() ? info.fileVersion : info.productVersion;
    if (!parseVersionNumber(info.fileVersion, fileVersion)) {
        error = "file version '" + info.fileVersion + "' must be one to four numbers 0-65535 separated by dots";
        return false;
    }
    if (!parseVersionNumber(productText, productVersion)) {
        error = "product version '" + productText + "' must be one to four numbers 0-65535 separated by dots";
        return false;
    }
    std::string internalName = info.originalFilename;
    const size_t dot = internalName.rfind('.');
    if (dot != std::string::npos && dot > 0) internalName.resize(dot);
    const std::pair<const char16_t*, const std::string*> fields[] = {
        {u"CompanyName", &info.company},           {u"FileDescription", &info.description},
        {u"FileVersion", &info.fileVersion},       {u"InternalName", &internalName},
        {u"LegalCopyright", &info.copyright},      {u"OriginalFilename", &info.originalFilename},
        {u"ProductName", &info.productName},       {u"ProductVersion", &productText},
    };
    VersionNode table;
    table.key = stringTableKey;
    for (const auto& [key, value] : fields) {
        if (value->empty()) continue;
        std::u16string text;
        if (!utf8ToUtf16(*value, text)) {
            error = "version text '" + *value + "' is not UTF-8";
            return false;
        }
        if (text.size() >= 0x7FFF / 2) {
            error = "version text '" + *value + "' is too long";
            return false;
        }
        table.children.push_back(textNode(key, text));
    }
    VersionNode strings;
    strings.key = u"StringFileInfo";
    strings.children.push_back(table);

    VersionNode translation;
    translation.key = u"Translation";
    translation.type = 0;
    translation.valueLength = 4;
    put16(translation.value, translationLanguage);
    put16(translation.value, translationCodePage);
    VersionNode vars;
    vars.key = u"VarFileInfo";
    vars.children.push_back(translation);

    VersionNode root;
    root.key = u"VS_VERSION_INFO";
    root.type = 0;
    root.valueLength = 52;
    const uint32_t fixed[13] = {
        fixedInfoSignature, 0x00010000u,
        static_cast<uint32_t>(fileVersion >> 32), static_cast<uint32_t>(fileVersion),
        static_cast<uint32_t>(productVersion >> 32), static_cast<uint32_t>(productVersion),
        0x3Fu, 0, fileOsNtWindows32, fileTypeApp, 0, 0, 0};
    for (uint32_t v : fixed) put32(root.value, v);
    root.children = {strings, vars};
    std::vector<uint8_t> bytes = encodeNode(root);
    if (bytes.size() > 0xFFFF) {
        error = "version block is larger than 64 KiB";
        return false;
    }
    out.swap(bytes);
    return true;
}

const std::string* VersionBlock::string(const std::string& key) const {
    for (const auto& s : strings)
        if (s.first == key) return &s.second;
    return nullptr;
}

bool decodeVersionInfo(const std::vector<uint8_t>& data, VersionBlock& out, std::string& error) {
    VersionReader r{data.data(), data.size()};
    VersionReader::Node root;
    if (!r.node(0, data.size(), root, error)) return false;
    if (root.key != u"VS_VERSION_INFO" || root.valueSize < 52 ||
        get32(data.data() + root.valueAt) != fixedInfoSignature) {
        error = "not a version block (no VS_VERSION_INFO with fixed file information)";
        return false;
    }
    VersionBlock block;
    const uint8_t* f = data.data() + root.valueAt;
    block.fileVersion = uint64_t(get32(f + 8)) << 32 | get32(f + 12);
    block.productVersion = uint64_t(get32(f + 16)) << 32 | get32(f + 20);
    block.fileOs = get32(f + 32);
    block.fileType = get32(f + 36);
    const bool ok = r.children(root, [&](const VersionReader::Node& section) {
        if (section.key == u"StringFileInfo") {
            return r.children(section, [&](const VersionReader::Node& table) {
                if (block.stringTable.empty()) block.stringTable = utf8(table.key);
                return r.children(table, [&](const VersionReader::Node& s) {
                    block.strings.emplace_back(utf8(s.key), utf8(r.text(s)));
                    return true;
                }, error);
            }, error);
        }
        if (section.key == u"VarFileInfo") {
            return r.children(section, [&](const VersionReader::Node& var) {
                for (size_t i = 0; i + 4 <= var.valueSize; i += 4)
                    block.translations.push_back(get32(data.data() + var.valueAt + i));
                return true;
            }, error);
        }
        return true;
    }, error);
    if (!ok) return false;
    out = std::move(block);
    return true;
}

// ---- Manifest ----

std::string manifestText(ExecutionLevel level, DpiAwareness dpi, uint16_t machine) {
    const char* architecture = "*";
    for (const auto& a : architectures)
        if (a.machine == machine) architecture = a.name;
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
        "  <assemblyIdentity version=\"1.0.0.0\" processorArchitecture=\"" + std::string(architecture) +
        "\" name=\"pluma.launcher\" type=\"win32\"/>\n"
        "  <trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n"
        "    <security>\n"
        "      <requestedPrivileges>\n"
        "        <requestedExecutionLevel level=\"" + levelName(level) + "\" uiAccess=\"false\"/>\n"
        "      </requestedPrivileges>\n"
        "    </security>\n"
        "  </trustInfo>\n"
        "  <dependency>\n"
        "    <dependentAssembly>\n"
        "      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"\n"
        "                        processorArchitecture=\"" + architecture +
        "\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\n"
        "    </dependentAssembly>\n"
        "  </dependency>\n"
        "  <compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">\n"
        "    <application>\n"
        "      <!-- Windows Vista -->\n"
        "      <supportedOS Id=\"{e2011457-1546-43c5-a5fe-008deee3d3f0}\"/>\n"
        "      <!-- Windows 7 -->\n"
        "      <supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>\n"
        "      <!-- Windows 8 -->\n"
        "      <supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>\n"
        "      <!-- Windows 8.1 -->\n"
        "      <supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>\n"
        "      <!-- Windows 10 -->\n"
        "      <supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>\n"
        "    </application>\n"
        "  </compatibility>\n";
    if (dpi != DpiAwareness::unaware) {
        // dpiAware for systems before Windows 10 1607, dpiAwareness after it.
        text +=
            "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n"
            "    <windowsSettings>\n"
            "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">";
        text += dpi == DpiAwareness::perMonitorV2 ? "true/pm" : "true";
        text += "</dpiAware>\n";
        if (dpi == DpiAwareness::perMonitorV2)
            text +=
                "      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                "PerMonitorV2, PerMonitor</dpiAwareness>\n";
        text += "    </windowsSettings>\n  </application>\n";
    }
    text += "</assembly>\n";
    return text;
}

// ---- Settings ----

bool applyResourceSettings(const ResourceSettings& settings, uint16_t machine,
                           std::vector<Resource>& resources, std::string& error) {
    std::vector<Resource> result = resources;
    ResourceId one;
    one.number = 1;
    if (settings.icon && !applyIcon(*settings.icon, result, error)) {
        error = "icon: " + error;
        return false;
    }
    if (settings.version) {
        std::vector<uint8_t> block;
        if (!encodeVersionInfo(*settings.version, block, error)) return false;
        replaceResource(result, ResourceType::version, one, std::move(block));
    }
    if (settings.executionLevel || settings.dpiAwareness) {
        const std::string text =
            manifestText(settings.executionLevel.value_or(ExecutionLevel::asInvoker),
                         settings.dpiAwareness.value_or(DpiAwareness::unaware), machine);
        replaceResource(result, ResourceType::manifest, one, std::vector<uint8_t>(text.begin(), text.end()));
    }
    if (settings.splash) {
        if (settings.splash->empty()) {
            error = "splash image is empty";
            return false;
        }
        ResourceId id;
        id.number = splashResourceId;
        replaceResource(result, ResourceType::rcdata, id, *settings.splash);
    }
    sortResources(result);
    resources = std::move(result);
    return true;
}

}  // namespace plmpack
