// The block's byte layout, and decoding of damaged executables.
#include <gtest/gtest.h>

#include <random>

#include "format/config_keys.h"
#include "format/launcher_data_format.h"
#include "plmpack/plmpack.h"
#include "test_support.h"

using plmpack::LauncherConfig;
using testsupport::makePe;
using testsupport::put32;

namespace {

const uint32_t blockOffset = 0x600;

std::vector<uint8_t> stub() { return makePe({{0x400, 0x200}}); }

LauncherConfig smallConfig() {
    LauncherConfig c;
    c.set(101, "ab");
    c.setMessage(1000, u"E");
    c.languageSets.push_back({"de", {{1000, u"F"}}});
    return c;
}

TEST(EncodeBlock, MatchesHandComputedBytes) {
    const std::vector<uint8_t> expected = {
        0xD5, 0x13, 0xE4, 0xE8,                          // magic
        0, 0, 0, 0,                                      // reserved
        0, 0, 0, 0,                                      // reserved
        60, 0, 0, 0, 0, 0, 0, 0,                         // length from here to the end
        1, 0, 0, 0,                                      // one configuration entry
        101, 0, 0, 0, 2, 0, 0, 0, 'a', 'b',              //   101 = "ab"
        1, 0, 0, 0,                                      // one message
        0xE8, 0x03, 0, 0, 2, 0, 0, 0, 'E', 0,            //   1000 = u"E"
        1, 0, 0, 0,                                      // one language set
        2, 0, 0, 0, 'd', 'e',                            //   "de"
        1, 0, 0, 0,                                      //   one message
        0xE8, 0x03, 0, 0, 2, 0, 0, 0, 'F', 0,            //     1000 = u"F"
    };
    EXPECT_EQ(plmpack::encodeBlock(smallConfig()), expected);
}

TEST(EncodeIncludedFiles, WritesLengthAndScrambledContent) {
    const std::vector<uint8_t> expected = {
        2, 0, 0, 0, 0, 0, 0, 0, 0x00 ^ LauncherData::scrambleKey, 0xFF ^ LauncherData::scrambleKey,
        0, 0, 0, 0, 0, 0, 0, 0,
    };
    EXPECT_EQ(plmpack::encodeIncludedFiles({{"a", {0x00, 0xFF}}, {"lib\\b", {}}}), expected);
}

TEST(DecodeExecutable, ReadsBackWhatBuildWrote) {
    LauncherConfig c = smallConfig();
    c.set(146, std::string("with\0nul", 8));
    c.setMessage(1050, u"\u00e4\u20ac\U0001F600");
    c.languageSets.push_back({"", {}});
    c.addIncludedFile("a.jar", {1, 2, 3});
    c.addIncludedFile("lib\\b.dll", {});
    std::vector<uint8_t> exe;
    std::string error;
    ASSERT_TRUE(plmpack::buildExecutable(stub(), c, exe, error)) << error;
    LauncherConfig back;
    ASSERT_TRUE(plmpack::decodeExecutable(exe, back, error)) << error;
    EXPECT_EQ(back, c);
    EXPECT_EQ(*back.get(ConfigKey::included_file_names), "a.jar;lib\\b.dll");
}

TEST(BuildExecutable, RefusesIncludedFilesTheKeysDoNotDescribe) {
    LauncherConfig c;
    c.includedFiles.push_back({"a.jar", {1}});
    std::vector<uint8_t> exe;
    std::string error;
    EXPECT_FALSE(plmpack::buildExecutable(stub(), c, exe, error));
    EXPECT_NE(error.find("2002"), std::string::npos) << error;
}

// A valid executable with one included file; the cases below break it.
std::vector<uint8_t> goodExe() {
    LauncherConfig c = smallConfig();
    c.addIncludedFile("a.jar", {7, 7});
    std::vector<uint8_t> exe;
    std::string error;
    EXPECT_TRUE(plmpack::buildExecutable(stub(), c, exe, error)) << error;
    return exe;
}

TEST(DecodeExecutable, FailsCleanlyOnEveryTruncation) {
    const auto exe = goodExe();
    for (size_t size = 0; size < exe.size(); ++size) {
        const std::vector<uint8_t> cut(exe.begin(), exe.begin() + size);
        LauncherConfig out;
        out.set(1, "untouched");
        std::string error;
        EXPECT_FALSE(plmpack::decodeExecutable(cut, out, error)) << "size " << size;
        EXPECT_FALSE(error.empty()) << "size " << size;
        EXPECT_EQ(*out.get(1), "untouched") << "size " << size;
    }
}

TEST(DecodeExecutable, RejectsDamagedBlocks) {
    // Offsets inside smallConfig's block with one included file (see the
    // hand-computed layout above; the entries grow by the 2002/2003 keys).
    const size_t b = blockOffset;
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
        const char* error;
    };
    const Case cases[] = {
        {"wrong magic", b, 0x12345678, "magic"},
        {"length past the end", b + 12, 0x7FFFFFFF, "does not fit"},
        {"length below the header", b + 12, 4, "does not fit"},
        {"length longer than the contents", b + 12, 82 + 5, "more bytes"},  // contents use 82
        {"huge configuration count", b + 20, 0x7FFFFFFF, "impossible configuration count"},
        {"negative configuration count", b + 20, 0xFFFFFFFF, "impossible configuration count"},
        {"value length past the block", b + 28, 1000, "impossible length"},
        {"negative value length", b + 28, 0x80000000u, "impossible length"},
    };
    for (const auto& c : cases) {
        auto exe = goodExe();
        put32(exe, c.at, c.value);
        LauncherConfig out;
        std::string error;
        EXPECT_FALSE(plmpack::decodeExecutable(exe, out, error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

TEST(DecodeExecutable, RejectsInconsistentMessagesAndFiles) {
    struct Case {
        const char* name;
        LauncherConfig config;
        std::vector<uint8_t> tail;  // after the block
        const char* error;
    };
    auto with = [](std::vector<std::pair<int, std::string>> entries) {
        LauncherConfig c;
        c.entries = std::move(entries);
        return c;
    };
    std::vector<Case> cases = {
        {"file count not a number", with({{2002, "x"}, {2003, "a"}}), {}, "not a number"},
        {"names do not match the count", with({{2002, "2"}, {2003, "a"}}), {}, "does not match"},
        {"file missing", with({{2002, "1"}, {2003, "a"}}), {}, "cut off"},
        {"file length past the end", with({{2002, "1"}, {2003, "a"}}),
         {0xFF, 0, 0, 0, 0, 0, 0, 0, 1}, "cut off"},
        {"negative file length", with({{2002, "1"}, {2003, "a"}}),
         {0, 0, 0, 0, 0, 0, 0, 0x80}, "cut off"},
    };
    for (auto& c : cases) {
        auto tail = plmpack::encodeBlock(c.config);
        tail.insert(tail.end(), c.tail.begin(), c.tail.end());
        std::vector<uint8_t> exe;
        std::string error;
        ASSERT_TRUE(plmpack::appendAfterImage(stub(), tail, exe, error)) << error;
        LauncherConfig out;
        EXPECT_FALSE(plmpack::decodeExecutable(exe, out, error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }

    // An odd UTF-16 byte length cannot come from encodeBlock: patch it in.
    auto block = plmpack::encodeBlock(smallConfig());
    put32(block, 20 + 4 + 10 + 4 + 4, 1);  // first message's byte length
    std::vector<uint8_t> exe;
    std::string error;
    ASSERT_TRUE(plmpack::appendAfterImage(stub(), block, exe, error));
    LauncherConfig out;
    EXPECT_FALSE(plmpack::decodeExecutable(exe, out, error));
    EXPECT_NE(error.find("odd UTF-16"), std::string::npos) << error;
}

// Valid blocks with a few bytes changed: decoding must either fail or give a
// configuration that encodes to exactly the changed bytes.
TEST(DecodeBlock, DamagedBytesEitherFailOrReencodeExactly) {
    std::mt19937 random(12345);
    int decoded = 0, failed = 0;
    for (int round = 0; round < 2000; ++round) {
        LauncherConfig c;
        const unsigned entries = random() % 3, messages = random() % 3, sets = random() % 2;
        for (unsigned i = 0; i < entries; ++i) c.set(100 + i, std::string(random() % 4, 'v'));
        for (unsigned i = 0; i < messages; ++i)
            c.setMessage(1000 + i, std::u16string(random() % 3, u'm'));
        for (unsigned i = 0; i < sets; ++i) c.languageSets.push_back({"de", {{1000, u"x"}}});
        auto block = plmpack::encodeBlock(c);
        const unsigned changes = 1 + random() % 3;
        for (unsigned i = 0; i < changes; ++i) {
            // Mostly small values, which keep counts and lengths plausible.
            const uint8_t value = static_cast<uint8_t>(random() % 4 ? random() % 4 : random());
            block[20 + random() % (block.size() - 20)] = value;
        }
        LauncherConfig out;
        size_t size = 0;
        std::string error;
        if (plmpack::decodeBlock(block.data(), block.size(), out, size, error)) {
            ++decoded;
            EXPECT_EQ(size, block.size());
            EXPECT_EQ(plmpack::encodeBlock(out), block);
        } else {
            ++failed;
            EXPECT_FALSE(error.empty());
        }
    }
    // Both outcomes are reached, so the property above was really exercised.
    EXPECT_GT(decoded, 0);
    EXPECT_GT(failed, 0);
}

}  // namespace
