#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "config/launcher_data.h"
#include "format/launcher_data_format.h"
#include "support/block_bytes.h"

namespace {

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
    uint32_t read(void* target, uint32_t n) override {
        size_t left = bytes_.size() - pos_;
        size_t take = n < left ? n : left;
        if (take) std::memcpy(target, bytes_.data() + pos_, take);
        pos_ += take;
        return uint32_t(take);
    }
    uint64_t remaining() const override { return bytes_.size() - pos_; }
    size_t position() const { return pos_; }

private:
    std::vector<unsigned char> bytes_;
    size_t pos_ = 0;
};

class FixedLocale : public LocaleChooser {
public:
    explicit FixedLocale(std::string code) : code_(std::move(code)) {}
    std::string chooseLocale() override {
        ++calls;
        return code_;
    }
    int calls = 0;

private:
    std::string code_;
};

struct Parsed {
    bool ok;
    BlockError error;
    IdTable<std::string> config;
    IdTable<std::wstring> messages;
};

Parsed parse(const BlockBytes& bytes, const std::string& locale = "en_US") {
    MemorySource source(bytes.bytes);
    FixedLocale chooser(locale);
    Parsed p;
    p.ok = parseLauncherBlock(source, chooser, p.config, p.messages, p.error);
    return p;
}

TEST(LauncherBlock, EmptyBlockLoads) {
    BlockBytes bytes;
    bytes.header().i32(0).i32(0).i32(0);
    Parsed p = parse(bytes);
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(p.config.empty());
    EXPECT_TRUE(p.messages.empty());
}

TEST(LauncherBlock, NegativeCountsMeanNone) {
    BlockBytes bytes;
    bytes.header().i32(-5).i32(-1).i32(INT32_MIN);
    EXPECT_TRUE(parse(bytes).ok);
}

TEST(LauncherBlock, EntriesMessagesAndDuplicates) {
    BlockBytes bytes;
    bytes.header().i32(3);
    bytes.i32(107).text("1").i32(146).text("").i32(107).text("2");
    bytes.i32(2).i32(1000).wtext(u"Error").i32(1000).wtext(u"Fehler \u00fc");
    bytes.i32(0);
    Parsed p = parse(bytes);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.config.at(107), "2");
    ASSERT_EQ(p.config.count(146), 1u);  // present but empty
    EXPECT_EQ(p.config.at(146), "");
    EXPECT_EQ(p.messages.at(1000), L"Fehler \u00fc");
}

TEST(LauncherBlock, LanguageSetsApplyByPrefixInFileOrder) {
    BlockBytes bytes;
    bytes.header().i32(0);
    bytes.i32(2).i32(1000).wtext(u"Error").i32(1005).wtext(u"base");
    bytes.i32(5);
    bytes.text("").i32(1).i32(1005).wtext(u"all");
    bytes.text("no").i32(1).i32(1000).wtext(u"no");
    bytes.text("no_NO").i32(1).i32(1000).wtext(u"no_NO");
    bytes.text("no_NO_NY").i32(1).i32(1001).wtext(u"nynorsk");
    bytes.text("de").i32(1).i32(1000).wtext(u"de");
    Parsed p = parse(bytes, "no_NO_NY");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.messages.at(1000), L"no_NO");
    EXPECT_EQ(p.messages.at(1001), L"nynorsk");
    EXPECT_EQ(p.messages.at(1005), L"all");
}

TEST(LauncherBlock, LocaleIsChosenBetweenMessagesAndLanguageSets) {
    BlockBytes bytes;
    bytes.header().i32(0).i32(0);  // cut before the language set count
    MemorySource source(bytes.bytes);
    FixedLocale chooser("en");
    IdTable<std::string> config;
    IdTable<std::wstring> messages;
    BlockError error;
    EXPECT_FALSE(parseLauncherBlock(source, chooser, config, messages, error));
    EXPECT_EQ(chooser.calls, 1);
    EXPECT_EQ(error.failure, BlockFailure::ReadInt);
}

TEST(LauncherBlock, OddUtf16LengthKeepsWholeCodeUnits) {
    BlockBytes bytes;
    bytes.header().i32(0).i32(1).i32(1000).i32(3);
    bytes.bytes.insert(bytes.bytes.end(), {'A', 0, 'B'});
    bytes.i32(0);
    Parsed p = parse(bytes);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.messages.at(1000), L"A");
}

struct FailureCase {
    const char* name;
    BlockBytes bytes;
    BlockFailure failure;
};

std::vector<FailureCase> failureCases() {
    std::vector<FailureCase> cases;
    {
        BlockBytes b;
        cases.push_back({"nothing at all", b, BlockFailure::ReadInt});
    }
    {
        BlockBytes b;
        b.i32(0x12345678).i32(0).i32(0).i64(0).i32(0).i32(0).i32(0);
        cases.push_back({"wrong magic", b, BlockFailure::Magic});
    }
    {
        BlockBytes b;
        b.i32(int32_t(LauncherData::magic)).i32(0).i32(0);
        b.bytes.insert(b.bytes.end(), {1, 2, 3});
        cases.push_back({"block length cut", b, BlockFailure::ReadLong});
    }
    {
        BlockBytes b;
        b.header().i32(1).i32(107).i32(-1);
        cases.push_back({"negative string length", b, BlockFailure::ReadString});
    }
    {
        BlockBytes b;
        b.header().i32(1).i32(107).i32(0x7FFFFFFF).i32(0);
        cases.push_back({"huge string length", b, BlockFailure::ReadString});
    }
    {
        BlockBytes b;
        b.header().i32(1).i32(107).i32(10);
        b.bytes.insert(b.bytes.end(), {'1', '2'});
        cases.push_back({"string cut short", b, BlockFailure::ReadString});
    }
    {
        BlockBytes b;
        b.header().i32(0).i32(1).i32(1000).i32(-2);
        cases.push_back({"negative wide length", b, BlockFailure::ReadWString});
    }
    {
        BlockBytes b;
        b.header().i32(0).i32(1).i32(1000).i32(0x7FFFFFFE);
        cases.push_back({"huge wide length", b, BlockFailure::ReadWString});
    }
    {
        BlockBytes b;
        b.header().i32(2000000000).i32(107).text("1");
        cases.push_back({"count beyond the entries", b, BlockFailure::ReadInt});
    }
    {
        BlockBytes b;
        b.header().i32(0).i32(0).i32(1).text("de").i32(1).i32(1000);
        cases.push_back({"language entry cut", b, BlockFailure::ReadInt});
    }
    return cases;
}

TEST(LauncherBlock, DamagedBlocksFailWithTheirReader) {
    for (const FailureCase& c : failureCases()) {
        Parsed p = parse(c.bytes);
        EXPECT_FALSE(p.ok) << c.name;
        EXPECT_EQ(p.error.failure, c.failure) << c.name;
    }
}

TEST(LauncherBlock, FailureTexts) {
    EXPECT_STREQ(blockFailureText(BlockFailure::Magic), L"Internal Error: magic");
    EXPECT_STREQ(blockFailureText(BlockFailure::ReadInt), L"Internal Error: readInt");
    EXPECT_STREQ(blockFailureText(BlockFailure::ReadShort), L"Internal Error: readShort");
    EXPECT_STREQ(blockFailureText(BlockFailure::ReadLong), L"Internal Error: readLong");
    EXPECT_STREQ(blockFailureText(BlockFailure::ReadString), L"Internal Error: readString");
    EXPECT_STREQ(blockFailureText(BlockFailure::ReadWString), L"Internal Error: readWString");
}

TEST(LauncherBlock, ReadersAreLittleEndianAndSigned) {
    MemorySource source({0xFE, 0xFF, 0xD5, 0x13, 0xE4, 0xE8, 1, 0, 0, 0, 0, 0, 0, 0x80});
    BlockError error;
    int16_t s = 0;
    int32_t i = 0;
    int64_t l = 0;
    ASSERT_TRUE(readShort(source, s, error));
    ASSERT_TRUE(readInt(source, i, error));
    ASSERT_TRUE(readLong(source, l, error));
    EXPECT_EQ(s, -2);
    EXPECT_EQ(uint32_t(i), 0xE8E413D5u);
    EXPECT_EQ(l, INT64_MIN + 1);
}

TEST(LanguageSet, PrefixRule) {
    EXPECT_TRUE(languageSetApplies("de", "de"));
    EXPECT_TRUE(languageSetApplies("de", "de_CH"));
    EXPECT_TRUE(languageSetApplies("", "fr"));
    EXPECT_FALSE(languageSetApplies("de_CH", "de"));
    EXPECT_FALSE(languageSetApplies("DE", "de_DE"));
    EXPECT_FALSE(languageSetApplies("de_CH", "de_AT"));
}

}  // namespace
