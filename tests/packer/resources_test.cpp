// The resource section: directory encoding and reading, where the section
// goes in the image, icons, the version block and the manifest.
#include <gtest/gtest.h>

#include <cstring>

#include <fstream>
#include <sstream>

#include "plmpack/plmpack.h"
#include "support/image_fixtures.h"
#include "test_support.h"

using plmpack::Resource;
using plmpack::ResourceId;
using testsupport::get16;
using testsupport::get32;
using testsupport::ImageSection;
using testsupport::makeImage;

namespace {

namespace RT = plmpack::ResourceType;

ResourceId num(uint32_t n) {
    ResourceId id;
    id.number = n;
    return id;
}
ResourceId named(const std::u16string& s) {
    ResourceId id;
    id.name = s;
    return id;
}
Resource res(ResourceId type, ResourceId name, uint16_t language, std::vector<uint8_t> data,
             uint32_t codePage = 0) {
    Resource r;
    r.type = std::move(type);
    r.name = std::move(name);
    r.language = language;
    r.codePage = codePage;
    r.data = std::move(data);
    return r;
}

std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<Resource> sorted(std::vector<Resource> v) {
    plmpack::sortResources(v);
    return v;
}

// A mix of everything a directory can hold.
std::vector<Resource> mixedResources() {
    return {
        res(num(RT::version), num(1), 1033, bytes("version")),
        res(num(RT::icon), num(2), 1033, bytes("icon two")),
        res(num(RT::icon), num(1), 1033, bytes("icon one, odd size")),
        res(named(u"PNG"), named(u"LOGO"), 1031, bytes("named type, named entry")),
        res(num(RT::rcdata), named(u"about"), 1033, bytes("lower-case name"), 1252),
        res(num(RT::rcdata), named(u"Zeta"), 1033, {}),
        res(num(RT::rcdata), num(10000), 1031, bytes("german")),
        res(num(RT::rcdata), num(10000), 1033, bytes("english")),
    };
}

struct Section {
    std::string name;
    uint32_t virtualSize, virtualAddress, rawSize, rawPointer;
};

std::vector<Section> sections(const std::vector<uint8_t>& pe) {
    std::vector<Section> out;
    const uint32_t h = get32(pe, 60);
    const uint32_t n = get16(pe, h + 6);
    const uint32_t table = h + 24 + get16(pe, h + 20);
    for (uint32_t i = 0; i < n; ++i) {
        const size_t e = table + 40 * i;
        std::string name(reinterpret_cast<const char*>(&pe[e]), 8);
        name.resize(name.find('\0') == std::string::npos ? 8 : name.find('\0'));
        out.push_back({name, get32(pe, e + 8), get32(pe, e + 12), get32(pe, e + 16), get32(pe, e + 20)});
    }
    return out;
}

uint32_t directoryRva(const std::vector<uint8_t>& pe, int index) {
    return get32(pe, testsupport::imageDirectories + 8 * index);
}
uint32_t directorySize(const std::vector<uint8_t>& pe, int index) {
    return get32(pe, testsupport::imageDirectories + 8 * index + 4);
}

// An image whose section `at` holds `resources` as its resource directory.
std::vector<uint8_t> imageWithResources(std::vector<ImageSection> layout, size_t at,
                                        const std::vector<Resource>& resources) {
    std::vector<uint8_t> probe = makeImage(layout);
    const Section s = sections(probe)[at];
    const std::vector<uint8_t> dir = plmpack::encodeResourceDirectory(resources, s.virtualAddress);
    layout[at].virtualSize = static_cast<uint32_t>(dir.size());
    layout[at].rawSize = static_cast<uint32_t>((dir.size() + 0x1FF) / 0x200 * 0x200);
    std::vector<uint8_t> pe = makeImage(layout);
    const Section placed = sections(pe)[at];
    std::copy(dir.begin(), dir.end(), pe.begin() + placed.rawPointer);
    std::fill(pe.begin() + placed.rawPointer + dir.size(), pe.begin() + placed.rawPointer + placed.rawSize, 0);
    testsupport::setDirectory(pe, 2, placed.virtualAddress, static_cast<uint32_t>(dir.size()));
    return pe;
}

TEST(ResourceDirectory, RoundTripsEveryKindOfEntry) {
    const auto stub = makeImage({{".text", 0x800, 0x800}});
    std::vector<uint8_t> exe;
    std::string error;
    ASSERT_TRUE(plmpack::writeResources(stub, mixedResources(), exe, error)) << error;
    std::vector<Resource> back;
    ASSERT_TRUE(plmpack::readResources(exe, back, error)) << error;
    EXPECT_EQ(back, sorted(mixedResources()));

    // Windows looks entries up by binary search: names first, then ids ascending.
    const Section rsrc = sections(exe).back();
    const size_t root = rsrc.rawPointer;
    EXPECT_EQ(get16(exe, root + 12), 1u);  // the named type
    EXPECT_EQ(get16(exe, root + 14), 3u);  // RT_ICON, RT_RCDATA, RT_VERSION
    EXPECT_EQ(get32(exe, root + 16 + 8) & 0x7FFFFFFFu, RT::icon);
    EXPECT_EQ(get32(exe, root + 16 + 16), RT::rcdata);
    EXPECT_EQ(get32(exe, root + 16 + 24), RT::version);
    // Every resource's data starts 8-aligned (each data text above is unique).
    size_t checked = 0;
    for (size_t i = 0; i < back.size(); ++i) {
        const auto& data = back[i].data;
        if (data.empty()) continue;
        auto hit = std::search(exe.begin() + rsrc.rawPointer, exe.end(), data.begin(), data.end());
        ASSERT_NE(hit, exe.end());
        EXPECT_EQ((rsrc.virtualAddress + (hit - exe.begin() - rsrc.rawPointer)) % 8, 0u) << i;
        ++checked;
    }
    EXPECT_EQ(checked, back.size() - 1);
}

TEST(ResourceDirectory, AnImageWithoutResourcesHasNone) {
    std::vector<Resource> out = {res(num(1), num(1), 0, {})};
    std::string error;
    ASSERT_TRUE(plmpack::readResources(makeImage({{".text", 0x200, 0x200}}), out, error)) << error;
    EXPECT_TRUE(out.empty());
}

struct PlacementCase {
    const char* name;
    std::vector<uint8_t> stub;
    size_t expectedSections;
    const char* oldName;  // the stub's resource section afterwards, or nullptr
};

TEST(WriteResources, PutsTheSectionWhereTheBlockRuleFindsIt) {
    const std::vector<Resource> old = {res(num(RT::version), num(1), 1033, bytes("old version"))};
    std::vector<uint8_t> withTail = makeImage({{".text", 0x900, 0xA00}, {".data", 0x10, 0x200}});
    withTail.insert(withTail.end(), 300, 0xEE);  // an old block and files
    // The first section's raw data moved behind the last one's: it must survive.
    std::vector<uint8_t> reordered = makeImage({{".text", 0x100, 0x200}, {".data", 0x10, 0x200}});
    testsupport::put32(reordered, testsupport::imageSectionTable + 20, static_cast<uint32_t>(reordered.size()));
    reordered.insert(reordered.end(), 0x200, 0x77);
    const PlacementCase cases[] = {
        {"earlier section's raw data last in the file", reordered, 3, nullptr},
        {"no resource section", makeImage({{".text", 0x900, 0xA00}, {".data", 0x10, 0x200}}), 3, nullptr},
        {"an old tail after the image", withTail, 3, nullptr},
        {"resource section followed by another",
         imageWithResources({{".text", 0x900, 0xA00}, {".rsrc", 0, 0}, {".reloc", 0x30, 0x200}}, 1, old), 4,
         ".oldrsrc"},
        {"resource section last", imageWithResources({{".text", 0x900, 0xA00}, {".rsrc", 0, 0}}, 1, old), 2,
         nullptr},
        // A directory inside a section with other data: that section is left whole.
        {"resources inside another last section",
         imageWithResources({{".text", 0x900, 0xA00}, {".data", 0, 0}}, 1, old), 3, nullptr},
    };
    const std::vector<Resource> wanted = mixedResources();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> exe;
        std::string error;
        ASSERT_TRUE(plmpack::writeResources(c.stub, wanted, exe, error)) << error;
        const auto before = sections(c.stub);
        const auto after = sections(exe);
        ASSERT_EQ(after.size(), c.expectedSections);

        // The new resource section is the last one and the image ends with it.
        const Section& last = after.back();
        EXPECT_EQ(last.name, ".rsrc");
        EXPECT_EQ(directoryRva(exe, 2), last.virtualAddress);
        EXPECT_EQ(directorySize(exe, 2), last.virtualSize);
        EXPECT_EQ(last.rawPointer % 0x200, 0u);
        EXPECT_EQ(last.rawSize % 0x200, 0u);
        EXPECT_GE(last.rawSize, last.virtualSize);
        EXPECT_EQ(uint64_t(last.rawPointer) + last.rawSize, exe.size());
        uint32_t blockOffset = 0;
        ASSERT_TRUE(plmpack::findBlockOffset(exe, blockOffset, error)) << error;
        EXPECT_EQ(blockOffset, exe.size());

        // Address space contiguous and complete.
        uint32_t va = 0x1000;
        for (const Section& s : after) {
            EXPECT_EQ(s.virtualAddress, va) << s.name;
            va += (std::max(s.virtualSize, s.rawSize) + 0xFFF) / 0x1000 * 0x1000;
        }
        EXPECT_EQ(get32(exe, testsupport::imageOptional + 56), va);

        // The other sections keep their headers and their bytes.
        const size_t kept = c.expectedSections > before.size() ? before.size() : before.size() - 1;
        for (size_t i = 0; i < kept; ++i) {
            EXPECT_EQ(after[i].rawPointer, before[i].rawPointer) << i;
            EXPECT_EQ(after[i].virtualAddress, before[i].virtualAddress) << i;
            EXPECT_TRUE(std::equal(c.stub.begin() + before[i].rawPointer,
                                   c.stub.begin() + before[i].rawPointer + before[i].rawSize,
                                   exe.begin() + after[i].rawPointer))
                << i;
            EXPECT_EQ(after[i].name, c.oldName && before[i].name == ".rsrc" ? c.oldName : before[i].name);
        }
        std::vector<Resource> back;
        ASSERT_TRUE(plmpack::readResources(exe, back, error)) << error;
        EXPECT_EQ(back, sorted(wanted));
    }
}

TEST(WriteResources, WritingAgainRewritesTheLastSectionInPlace) {
    const auto stub = imageWithResources({{".text", 0x900, 0xA00}, {".rsrc", 0, 0}, {".reloc", 0x30, 0x200}}, 1,
                                         {res(num(RT::version), num(1), 1033, bytes("v"))});
    std::vector<uint8_t> once, twice;
    std::string error;
    ASSERT_TRUE(plmpack::writeResources(stub, mixedResources(), once, error)) << error;
    // Smaller and then larger than the first: the section shrinks and grows at its place.
    for (size_t size : {size_t(10), size_t(70000)}) {
        const std::vector<Resource> next = {res(num(RT::rcdata), num(10000), 1033, std::vector<uint8_t>(size, 7))};
        ASSERT_TRUE(plmpack::writeResources(once, next, twice, error)) << error;
        const auto a = sections(once), b = sections(twice);
        ASSERT_EQ(b.size(), a.size());
        EXPECT_EQ(b.back().rawPointer, a.back().rawPointer);
        EXPECT_EQ(b.back().virtualAddress, a.back().virtualAddress);
        EXPECT_EQ(uint64_t(b.back().rawPointer) + b.back().rawSize, twice.size());
        EXPECT_EQ(get32(twice, testsupport::imageOptional + 56),
                  b.back().virtualAddress + (b.back().virtualSize + 0xFFF) / 0x1000 * 0x1000);
        std::vector<Resource> back;
        ASSERT_TRUE(plmpack::readResources(twice, back, error)) << error;
        EXPECT_EQ(back, next);
    }
}

TEST(WriteResources, RefusesHeadersWithoutRoomForASection) {
    // Fifteen entries fill the section table up to the first section's raw data.
    std::vector<ImageSection> full(15, {".s", 0x10, 0x200});
    std::vector<uint8_t> exe = {1};
    std::string error;
    EXPECT_FALSE(plmpack::writeResources(makeImage(full), mixedResources(), exe, error));
    EXPECT_NE(error.find("no room in the headers"), std::string::npos) << error;
    EXPECT_EQ(exe, std::vector<uint8_t>{1});

    // An address space past 4 GiB would put the new section at a wrapped address.
    auto huge = makeImage({{".text", 0x900, 0xA00}, {".data", 0x10, 0x200}});
    // (The last section's size: the first one's would also overlap the next in memory.)
    testsupport::put32(huge, testsupport::imageSectionTable + 40 + 8, 0xFFFFFF00u);
    EXPECT_FALSE(plmpack::writeResources(huge, mixedResources(), exe, error));
    EXPECT_NE(error.find("more than 4 GiB of address space"), std::string::npos) << error;
    EXPECT_EQ(exe, std::vector<uint8_t>{1});

    std::vector<uint8_t> notPe(0x400, 0);
    EXPECT_FALSE(plmpack::writeResources(notPe, mixedResources(), exe, error));
    EXPECT_NE(error.find("MZ"), std::string::npos) << error;
}

// The review's stub: its PE header far behind a section whose raw data
// starts at offset 0, inside the 512 bytes the headers claim. Read, it has a
// resource directory with nothing in it (the DOS header's zeros).
std::vector<uint8_t> stubWithHeadersBehindItsSection() {
    const uint32_t peOffset = 16384;
    std::vector<uint8_t> pe(peOffset + 24 + 0xF0 + 40, 0);
    pe[0] = 'M';
    pe[1] = 'Z';
    testsupport::put32(pe, 60, peOffset);
    pe[peOffset] = 'P';
    pe[peOffset + 1] = 'E';
    testsupport::put16(pe, peOffset + 4, 0x8664);
    testsupport::put16(pe, peOffset + 6, 1);
    testsupport::put16(pe, peOffset + 20, 0xF0);
    const uint32_t optional = peOffset + 24;
    testsupport::put16(pe, optional, 0x20B);
    testsupport::put32(pe, optional + 32, 0x1000);
    testsupport::put32(pe, optional + 36, 0x200);
    testsupport::put32(pe, optional + 56, 0x2000);
    testsupport::put32(pe, optional + 60, 512);  // size of headers
    testsupport::put32(pe, optional + 108, 16);
    testsupport::put32(pe, optional + 112 + 8 * 2, 0x1000);  // the resource directory
    testsupport::put32(pe, optional + 112 + 8 * 2 + 4, 16);
    const uint32_t entry = optional + 0xF0;
    std::memcpy(&pe[entry], ".rsrc", 5);
    testsupport::put32(pe, entry + 8, 512);
    testsupport::put32(pe, entry + 12, 0x1000);
    testsupport::put32(pe, entry + 16, 512);
    testsupport::put32(pe, entry + 20, 0);
    testsupport::put32(pe, entry + 36, 0x40000040);
    return pe;
}

// Header fields are written where the headers claim to be; a stub whose
// layout puts them outside what is kept of it is refused, not written past.
TEST(WriteResources, RefusesAStubWhoseHeadersDoNotLieInFrontOfItsSections) {
    std::vector<uint8_t> insideHeaders = imageWithResources({{".text", 0x100, 0x200}, {".rsrc", 0, 0}}, 1, {});
    const Section rsrc = sections(insideHeaders)[1];
    testsupport::put32(insideHeaders, testsupport::imageSectionTable + 40 + 20, 12);
    testsupport::setDirectory(insideHeaders, 2, rsrc.virtualAddress, 16);
    std::vector<uint8_t> overlapping = makeImage({{".text", 0x100, 0x200}, {".data", 0x10, 0x200}});
    testsupport::put32(overlapping, testsupport::imageSectionTable + 16, 0x400);
    std::vector<uint8_t> overlappingInMemory = makeImage({{".text", 0x100, 0x200}, {".data", 0x10, 0x200}});
    testsupport::put32(overlappingInMemory, testsupport::imageSectionTable + 8, 0x1800);
    struct Case {
        const char* name;
        std::vector<uint8_t> stub;
        const char* error;
    };
    const Case cases[] = {
        {"the PE header behind the section", stubWithHeadersBehindItsSection(), "past the headers (512 bytes)"},
        {"the resource section inside the headers", insideHeaders, "starts at offset 12, inside the headers"},
        {"two sections over the same bytes", overlapping, "overlap in the file"},
        {"two sections over the same addresses", overlappingInMemory, "overlap in memory"},
    };
    for (const Case& c : cases) {
        std::string error;
        std::vector<uint8_t> exe = {1};
        EXPECT_FALSE(plmpack::writeResources(c.stub, mixedResources(), exe, error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(exe, std::vector<uint8_t>{1}) << c.name;
    }
    // The review's stub reads as having no resources, which is how a build got to the writer.
    std::vector<Resource> none;
    std::string error;
    EXPECT_TRUE(plmpack::readResources(stubWithHeadersBehindItsSection(), none, error)) << error;
    EXPECT_TRUE(none.empty());
}

// Tables may point at one shared subtable: 300 type entries that each lead
// to 300 name entries are 90,000 visits from a few KiB.
TEST(ReadResources, BoundsTheEntriesAWalkVisits) {
    auto pe = makeImage({{".text", 0x200, 0x200}, {".rsrc", 0x1400, 0x1400}});
    const size_t root = sections(pe)[1].rawPointer;
    constexpr uint16_t fanOut = 300;
    const size_t shared = 16 + 8 * fanOut, leaf = shared + 16 + 8 * fanOut;
    std::fill(pe.begin() + static_cast<std::ptrdiff_t>(root), pe.end(), 0);
    for (size_t table : {size_t(0), shared}) {
        testsupport::put16(pe, root + table + 14, fanOut);
        for (uint16_t i = 0; i < fanOut; ++i) {
            testsupport::put32(pe, root + table + 16 + 8 * i, i + 1u);
            testsupport::put32(pe, root + table + 20 + 8 * i, 0x80000000u | static_cast<uint32_t>(table ? leaf : shared));
        }
    }
    testsupport::setDirectory(pe, 2, sections(pe)[1].virtualAddress, 0x1400);
    std::vector<Resource> out;
    std::string error;
    EXPECT_FALSE(plmpack::readResources(pe, out, error));
    EXPECT_NE(error.find("its tables name too many entries"), std::string::npos) << error;
}

TEST(ReadResources, RejectsDamagedDirectoriesWithoutReadingOutOfBounds) {
    const std::vector<Resource> one = {res(num(RT::rcdata), named(u"N"), 1033, bytes("data"))};
    const auto good = imageWithResources({{".text", 0x200, 0x200}, {".rsrc", 0, 0}}, 1, one);
    const Section rsrc = sections(good)[1];
    const size_t root = rsrc.rawPointer;
    // A one-resource directory: root table with its entry at 16, the type's
    // table at 24 (entry at 40, naming "N"), the language table at 48 (entry
    // at 64), the data entry at 72, the name at 88.
    using Patch = void (*)(std::vector<uint8_t>&, size_t);
    struct Case {
        const char* name;
        Patch patch;
        const char* error;
    };
    const Case cases[] = {
        {"root entry count past the section", [](std::vector<uint8_t>& v, size_t r) { testsupport::put16(v, r + 14, 0xFFFF); },
         "runs past the section"},
        {"type entry pointing at data", [](std::vector<uint8_t>& v, size_t r) { testsupport::put32(v, r + 20, 24); },
         "points at data"},
        {"table offset outside", [](std::vector<uint8_t>& v, size_t r) { testsupport::put32(v, r + 20, 0x80100000u); },
         "outside the section"},
        {"name outside", [](std::vector<uint8_t>& v, size_t r) { testsupport::put32(v, r + 40, 0x8000F000u); },
         "outside the directory"},
        {"data entry outside", [](std::vector<uint8_t>& v, size_t r) { testsupport::put32(v, r + 68, 0xF000); },
         "outside the section"},
        {"data outside the image", [](std::vector<uint8_t>& v, size_t r) { testsupport::put32(v, r + 72, 0x00F00000u); },
         "outside the image's raw data"},
        {"data size past its section", [](std::vector<uint8_t>& v, size_t r) { testsupport::put32(v, r + 76, 0x100000u); },
         "outside the image's raw data"},
        {"a fourth level", [](std::vector<uint8_t>& v, size_t r) { testsupport::put32(v, r + 68, 0x80000000u); },
         "more than three levels"},
        {"a loop back to the root", [](std::vector<uint8_t>& v, size_t r) { testsupport::put32(v, r + 44, 0x80000000u); },
         "more than three levels"},
        {"data in headers that claim more than the file",
         [](std::vector<uint8_t>& v, size_t r) {
             testsupport::put32(v, testsupport::imageOptional + 60, 0x7FFFFFFFu);
             testsupport::put32(v, r + 72, 0);
             testsupport::put32(v, r + 76, static_cast<uint32_t>(v.size()) + 1);
         },
         "outside the image's raw data"},
        {"data in a section whose raw size runs past the file",
         [](std::vector<uint8_t>& v, size_t r) {
             testsupport::put32(v, testsupport::imageSectionTable + 16, 0x100000u);
             testsupport::put32(v, r + 72, 0x1000);
             testsupport::put32(v, r + 76, static_cast<uint32_t>(v.size()));
         },
         "outside the image's raw data"},
        {"directory address outside the image",
         [](std::vector<uint8_t>& v, size_t) { testsupport::setDirectory(v, 2, 0x00900000u, 100); },
         "outside the image's raw data"},
    };
    std::vector<Resource> check;
    std::string error;
    ASSERT_TRUE(plmpack::readResources(good, check, error)) << error;
    ASSERT_EQ(check, one);  // the offsets above describe this directory
    ASSERT_EQ(get32(good, root + 40), 0x80000000u | 88u);
    ASSERT_EQ(get32(good, root + 68), 72u);
    for (const auto& c : cases) {
        auto pe = good;
        c.patch(pe, root);
        std::vector<Resource> out;
        EXPECT_FALSE(plmpack::readResources(pe, out, error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

// ---- Icons ----

TEST(ParseIcon, ReadsEveryImage) {
    const auto ico = fixtures::applicationIco();
    std::vector<plmpack::IconImage> images;
    std::string error;
    ASSERT_TRUE(plmpack::parseIcon(ico, images, error)) << error;
    ASSERT_EQ(images.size(), 4u);
    const uint8_t widths[] = {16, 32, 48, 0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(images[i].width, widths[i]);
        EXPECT_EQ(images[i].height, widths[i]);
        EXPECT_EQ(images[i].bitCount, 32);
        EXPECT_EQ(images[i].planes, 1);
        const size_t offset = get32(ico, 6 + 16 * i + 12);
        const size_t size = get32(ico, 6 + 16 * i + 8);
        EXPECT_EQ(images[i].data, std::vector<uint8_t>(ico.begin() + offset, ico.begin() + offset + size));
    }
}

TEST(ParseIcon, RejectsWhatIsNoIcon) {
    const auto good = fixtures::makeIco({{16, false}, {32, true}});
    using Patch = void (*)(std::vector<uint8_t>&);
    struct Case {
        const char* name;
        Patch patch;
        const char* error;
    };
    const Case cases[] = {
        {"empty file", [](std::vector<uint8_t>& v) { v.clear(); }, "not an icon file"},
        {"a PNG file", [](std::vector<uint8_t>& v) { v = fixtures::makePng(4, 4); }, "not an icon file"},
        {"a cursor", [](std::vector<uint8_t>& v) { testsupport::put16(v, 2, 2); }, "cursor"},
        {"no images", [](std::vector<uint8_t>& v) { testsupport::put16(v, 4, 0); }, "no images"},
        {"directory cut short", [](std::vector<uint8_t>& v) { v.resize(30); }, "cut short"},
        {"image past the end", [](std::vector<uint8_t>& v) { testsupport::put32(v, 6 + 8, 0x100000); }, "outside the file"},
        {"image inside the directory", [](std::vector<uint8_t>& v) { testsupport::put32(v, 6 + 12, 2); },
         "outside the file"},
        {"image of unknown format", [](std::vector<uint8_t>& v) { testsupport::put32(v, get32(v, 6 + 12), 12); },
         "neither a bitmap nor a PNG"},
    };
    for (const auto& c : cases) {
        auto ico = good;
        c.patch(ico);
        std::vector<plmpack::IconImage> images;
        std::string error;
        EXPECT_FALSE(plmpack::parseIcon(ico, images, error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

std::vector<uint8_t> group(const std::vector<uint16_t>& ids) {
    std::vector<uint8_t> g = {0, 0, 1, 0, static_cast<uint8_t>(ids.size()), 0};
    for (uint16_t id : ids) {
        const uint8_t entry[14] = {32, 32, 0, 0, 1, 0, 32, 0, 4, 0, 0, 0, static_cast<uint8_t>(id),
                                   static_cast<uint8_t>(id >> 8)};
        g.insert(g.end(), entry, entry + 14);
    }
    return g;
}

TEST(ApplyResourceSettings, IconReplacesTheFirstGroupAndTheImagesOnlyItShows) {
    const std::vector<Resource> stub = {
        res(num(RT::groupIcon), num(1), 1031, group({1, 2})),
        res(num(RT::groupIcon), num(7), 1031, group({3, 2})),
        res(num(RT::icon), num(1), 1031, bytes("only group 1")),
        res(num(RT::icon), num(2), 1031, bytes("shared")),
        res(num(RT::icon), num(3), 1031, bytes("only group 7")),
    };
    plmpack::ResourceSettings settings;
    settings.icon = fixtures::applicationIco();
    std::vector<Resource> out = stub;
    std::string error;
    ASSERT_TRUE(plmpack::applyResourceSettings(settings, 0x8664, out, error)) << error;
    std::vector<plmpack::IconImage> images;
    ASSERT_TRUE(plmpack::parseIcon(*settings.icon, images, error));

    // Image 1 went, 2 and 3 stay for group 7; the new images take ids 1, 4, 5, 6.
    const uint16_t newIds[] = {1, 4, 5, 6};
    std::vector<Resource> expected = {stub[1], stub[3], stub[4]};
    std::vector<uint8_t> g = {0, 0, 1, 0, 4, 0};
    for (size_t i = 0; i < 4; ++i) {
        expected.push_back(res(num(RT::icon), num(newIds[i]), 1031, images[i].data));
        const uint32_t size = static_cast<uint32_t>(images[i].data.size());
        const uint8_t entry[14] = {images[i].width, images[i].height, 0, 0, 1, 0, 32, 0,
                                   uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24),
                                   uint8_t(newIds[i]), 0};
        g.insert(g.end(), entry, entry + 14);
    }
    expected.push_back(res(num(RT::groupIcon), num(1), 1031, g));
    EXPECT_EQ(out, sorted(expected));
}

TEST(ApplyResourceSettings, EachSettingReplacesOneResourceAndKeepsItsLanguage) {
    const std::vector<Resource> stub = {
        res(num(RT::version), num(1), 1031, bytes("old version, German")),
        res(num(RT::version), num(1), 1033, bytes("old version, English")),
        res(num(RT::manifest), num(1), 1033, bytes("<old manifest/>")),
        res(num(RT::rcdata), num(10000), 2057, bytes("old splash")),
        res(num(RT::rcdata), num(5), 1033, bytes("unrelated")),
    };
    plmpack::ResourceSettings settings;
    settings.version = plmpack::VersionInfo{"1.2", "", "Co", "", "", "", ""};
    settings.dpiAwareness = plmpack::DpiAwareness::system;
    settings.splash = fixtures::makePng(3, 2);
    std::vector<Resource> out = stub;
    std::string error;
    ASSERT_TRUE(plmpack::applyResourceSettings(settings, 0x8664, out, error)) << error;
    std::vector<uint8_t> version;
    ASSERT_TRUE(plmpack::encodeVersionInfo(*settings.version, version, error)) << error;
    const std::string manifest =
        plmpack::manifestText(plmpack::ExecutionLevel::asInvoker, plmpack::DpiAwareness::system, 0x8664);
    EXPECT_EQ(out, sorted({
                       res(num(RT::version), num(1), 1031, version),
                       res(num(RT::manifest), num(1), 1033, bytes(manifest)),
                       res(num(RT::rcdata), num(10000), 2057, *settings.splash),
                       stub[4],
                   }));

    // Nothing set: the stub's resources as they were; in a stub without them, the default language.
    out = stub;
    ASSERT_TRUE(plmpack::applyResourceSettings(plmpack::ResourceSettings(), 0x8664, out, error));
    EXPECT_EQ(out, sorted(stub));
    out.clear();
    ASSERT_TRUE(plmpack::applyResourceSettings(settings, 0x8664, out, error));
    ASSERT_EQ(out.size(), 3u);
    for (const Resource& r : out) EXPECT_EQ(r.language, plmpack::defaultResourceLanguage);
}

// ---- Version block ----

TEST(ParseVersionNumber, TakesOneToFourNumbers) {
    struct Case {
        const char* text;
        bool ok;
        uint64_t value;
    };
    const Case cases[] = {
        {"1.2.3.4", true, 0x0001000200030004ull}, {"7", true, 0x0007000000000000ull},
        {"65535.0.0.65535", true, 0xFFFF00000000FFFFull}, {"10.20", true, 0x000A001400000000ull},
        {"", false, 0}, {"1.", false, 0}, {".1", false, 0}, {"1..2", false, 0}, {"1.2.3.4.5", false, 0},
        {"65536", false, 0}, {"1.a", false, 0}, {"1.-2", false, 0}, {" 1", false, 0}, {"000001", false, 0},
    };
    for (const auto& c : cases) {
        uint64_t v = 0;
        EXPECT_EQ(plmpack::parseVersionNumber(c.text, v), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(VersionInfo, EncodesTheFixedNumbersAndEveryGivenString) {
    const plmpack::VersionInfo info{"1.2.3.4", "5.6", "Example Ltd", "Example app ✓", "(c) 2026 Example",
                                    "app.exe", "Example"};
    std::vector<uint8_t> data;
    std::string error;
    ASSERT_TRUE(plmpack::encodeVersionInfo(info, data, error)) << error;
    plmpack::VersionBlock block;
    ASSERT_TRUE(plmpack::decodeVersionInfo(data, block, error)) << error;
    EXPECT_EQ(block.fileVersion, 0x0001000200030004ull);
    EXPECT_EQ(block.productVersion, 0x0005000600000000ull);
    EXPECT_EQ(block.fileOs, 0x00040004u);
    EXPECT_EQ(block.fileType, 1u);
    EXPECT_EQ(block.stringTable, "040904B0");
    EXPECT_EQ(block.translations, std::vector<uint32_t>{0x04B00409u});
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"CompanyName", "Example Ltd"},  {"FileDescription", "Example app ✓"},
        {"FileVersion", "1.2.3.4"},      {"InternalName", "app"},
        {"LegalCopyright", "(c) 2026 Example"}, {"OriginalFilename", "app.exe"},
        {"ProductName", "Example"},      {"ProductVersion", "5.6"},
    };
    EXPECT_EQ(block.strings, expected);
    // The layout the version functions expect: total length first, the fixed
    // information 4-aligned after the key "VS_VERSION_INFO".
    EXPECT_EQ(get16(data, 0), data.size());
    EXPECT_EQ(get16(data, 2), 52u);
    EXPECT_EQ(get32(data, 40), 0xFEEF04BDu);
}

TEST(VersionInfo, LeavesOutWhatIsNotGiven) {
    std::vector<uint8_t> data;
    std::string error;
    ASSERT_TRUE(plmpack::encodeVersionInfo({"3.1", "", "", "", "", "", ""}, data, error)) << error;
    plmpack::VersionBlock block;
    ASSERT_TRUE(plmpack::decodeVersionInfo(data, block, error)) << error;
    const std::vector<std::pair<std::string, std::string>> expected = {{"FileVersion", "3.1"},
                                                                      {"ProductVersion", "3.1"}};
    EXPECT_EQ(block.strings, expected);
    EXPECT_EQ(block.productVersion, 0x0003000100000000ull);

    EXPECT_FALSE(plmpack::encodeVersionInfo({"1.x", "", "", "", "", "", ""}, data, error));
    EXPECT_NE(error.find("file version '1.x'"), std::string::npos) << error;
    EXPECT_FALSE(plmpack::encodeVersionInfo({"1", "2..3", "", "", "", "", ""}, data, error));
    EXPECT_NE(error.find("product version '2..3'"), std::string::npos) << error;
}

TEST(VersionInfo, DecoderRejectsWhatIsNoVersionBlock) {
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(plmpack::encodeVersionInfo({"1", "", "Co", "", "", "", ""}, good, error));
    std::vector<std::vector<uint8_t>> bad = {{}, {1, 2, 3}, bytes("not a version block at all")};
    auto wrongSignature = good;
    wrongSignature[40] ^= 1;
    bad.push_back(wrongSignature);
    auto tooLong = good;
    testsupport::put16(tooLong, 0, static_cast<uint16_t>(good.size() + 2));
    bad.push_back(tooLong);
    for (const auto& data : bad) {
        plmpack::VersionBlock block;
        EXPECT_FALSE(plmpack::decodeVersionInfo(data, block, error)) << data.size();
    }
}

// ---- Manifest ----

std::string stubManifest() {
    std::ifstream in(PLUMA_SOURCE_DIR "/src/resources/launcher.manifest", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

TEST(ManifestText, IsTheStubsManifestForItsDefaults) {
    const std::string stub = stubManifest();
    ASSERT_FALSE(stub.empty());
    EXPECT_EQ(plmpack::manifestText(plmpack::ExecutionLevel::asInvoker, plmpack::DpiAwareness::unaware, 0x8664),
              stub);
}

TEST(ManifestText, SetsTheLevelAndTheDpiAwareness) {
    using plmpack::DpiAwareness;
    using plmpack::ExecutionLevel;
    struct Case {
        ExecutionLevel level;
        DpiAwareness dpi;
        const char* levelText;
        const char* dpiAware;     // nullptr: no element
        const char* dpiAwareness;
    };
    const Case cases[] = {
        {ExecutionLevel::asInvoker, DpiAwareness::unaware, "asInvoker", nullptr, nullptr},
        {ExecutionLevel::highestAvailable, DpiAwareness::system, "highestAvailable", "true", nullptr},
        {ExecutionLevel::requireAdministrator, DpiAwareness::perMonitorV2, "requireAdministrator", "true/pm",
         "PerMonitorV2, PerMonitor"},
    };
    const std::string stub = stubManifest();
    for (const auto& c : cases) {
        const std::string text = plmpack::manifestText(c.level, c.dpi, 0x8664);
        EXPECT_NE(text.find(std::string("<requestedExecutionLevel level=\"") + c.levelText + "\""), std::string::npos)
            << text;
        const size_t aware = text.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">");
        const size_t awareness =
            text.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">");
        EXPECT_EQ(aware != std::string::npos, c.dpiAware != nullptr) << text;
        EXPECT_EQ(awareness != std::string::npos, c.dpiAwareness != nullptr) << text;
        if (c.dpiAware) EXPECT_NE(text.find(std::string(">") + c.dpiAware + "</dpiAware>"), std::string::npos);
        if (c.dpiAwareness)
            EXPECT_NE(text.find(std::string(">") + c.dpiAwareness + "</dpiAwareness>"), std::string::npos);
        // Everything of the stub's manifest but the level line stays.
        std::istringstream lines(stub);
        for (std::string line; std::getline(lines, line);)
            if (line.find("requestedExecutionLevel") == std::string::npos && line != "</assembly>")
                EXPECT_NE(text.find(line + "\n"), std::string::npos) << line;
        EXPECT_EQ(text.substr(text.size() - 12), "</assembly>\n");
    }
    EXPECT_NE(plmpack::manifestText(ExecutionLevel::asInvoker, DpiAwareness::unaware, 0x014C)
                  .find("processorArchitecture=\"x86\""),
              std::string::npos);
}

}  // namespace
