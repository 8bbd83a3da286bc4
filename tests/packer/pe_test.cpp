// Where the block goes: right after the raw data named by the last entry of
// the section table.
#include <gtest/gtest.h>

#include "plmpack/plmpack.h"
#include "test_support.h"

using testsupport::makePe;
using testsupport::put16;
using testsupport::put32;
using testsupport::Section;

namespace {

struct OffsetCase {
    const char* name;
    std::vector<Section> sections;
    uint16_t optionalSize;
    uint32_t peOffset;
    uint32_t expected;
};

TEST(FindBlockOffset, UsesTheLastSectionTableEntry) {
    const OffsetCase cases[] = {
        {"one section", {{0x400, 0x200}}, 0xF0, 0x80, 0x600},
        {"sections in file order", {{0x400, 0x200}, {0x600, 0x100}}, 0xF0, 0x80, 0x700},
        // The middle section's data ends at 0x1800, yet the last entry decides.
        {"later data in an earlier entry",
         {{0x400, 0x200}, {0x1000, 0x800}, {0x600, 0x100}}, 0xF0, 0x80, 0x700},
        {"other optional header size and PE offset", {{0x200, 0x40}, {0x240, 0x10}}, 0x70, 0x40,
         0x250},
        {"empty raw data", {{0x400, 0x200}, {0x300, 0}}, 0xF0, 0x80, 0x300},
    };
    for (const auto& c : cases) {
        const auto pe = makePe(c.sections, 0, c.optionalSize, c.peOffset);
        uint32_t offset = 0;
        std::string error;
        ASSERT_TRUE(plmpack::findBlockOffset(pe, offset, error)) << c.name << ": " << error;
        EXPECT_EQ(offset, c.expected) << c.name;
    }
}

TEST(FindBlockOffset, RejectsHeadersThatDoNotFit) {
    using Patch = void (*)(std::vector<uint8_t>&);
    struct Case {
        const char* name;
        Patch patch;
        const char* error;
    };
    const Case cases[] = {
        {"shorter than the MZ header", [](std::vector<uint8_t>& v) { v.resize(40); }, "MZ"},
        {"no MZ", [](std::vector<uint8_t>& v) { v[0] = 'X'; }, "MZ"},
        {"PE offset past the end", [](std::vector<uint8_t>& v) { put32(v, 60, 0x100000); },
         "past the end"},
        {"PE offset near 4 GiB", [](std::vector<uint8_t>& v) { put32(v, 60, 0xFFFFFFF8u); },
         "past the end"},
        {"no PE signature", [](std::vector<uint8_t>& v) { v[0x81] = 'X'; }, "PE signature"},
        {"no sections", [](std::vector<uint8_t>& v) { put16(v, 0x80 + 6, 0); }, "no sections"},
        {"section table past the end", [](std::vector<uint8_t>& v) { put16(v, 0x80 + 6, 0xFFFF); },
         "section table"},
        {"optional header size past the end",
         [](std::vector<uint8_t>& v) { put16(v, 0x80 + 20, 0xFFFF); }, "section table"},
        {"image ends past 4 GiB",
         [](std::vector<uint8_t>& v) {
             put32(v, 0x80 + 24 + 0xF0 + 16, 0xFFFFFFF0u);
             put32(v, 0x80 + 24 + 0xF0 + 20, 0x100);
         },
         "4 GiB"},
    };
    for (const auto& c : cases) {
        auto pe = makePe({{0x400, 0x200}});
        c.patch(pe);
        uint32_t offset = 0;
        std::string error;
        EXPECT_FALSE(plmpack::findBlockOffset(pe, offset, error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

TEST(AppendAfterImage, CutsOrPadsTheStubAtTheBlockOffset) {
    const std::vector<uint8_t> tail = {1, 2, 3};
    std::string error;

    // A stub carrying an old block: everything after 0x600 goes.
    auto longStub = makePe({{0x400, 0x200}}, 0x700);
    std::vector<uint8_t> out;
    ASSERT_TRUE(plmpack::appendAfterImage(longStub, tail, out, error)) << error;
    ASSERT_EQ(out.size(), 0x603u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 0x600, longStub.begin()));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 0x600, out.end()), tail);

    // A stub shorter than its image: zeros up to 0x600.
    auto shortStub = makePe({{0x400, 0x200}}, 0x500);
    ASSERT_TRUE(plmpack::appendAfterImage(shortStub, tail, out, error)) << error;
    ASSERT_EQ(out.size(), 0x603u);
    EXPECT_TRUE(std::equal(shortStub.begin(), shortStub.end(), out.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + 0x500, out.begin() + 0x600, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(out[0x600], 1);
}

TEST(AppendAfterImage, RefusesAbsurdPadding) {
    auto stub = makePe({{0x400, 0x200}});
    put32(stub, 0x80 + 24 + 0xF0 + 20, 0x40000000);
    std::vector<uint8_t> out = {9};
    std::string error;
    EXPECT_FALSE(plmpack::appendAfterImage(stub, {1}, out, error));
    EXPECT_NE(error.find("far past"), std::string::npos) << error;
    EXPECT_EQ(out, std::vector<uint8_t>{9});
}

}  // namespace
