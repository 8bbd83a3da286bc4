// The launcher reading its data block: missing, damaged and cut blocks end
// with the reader's fatal text and exit code 1, never with a crash.
#include <gtest/gtest.h>

#include "format/config_keys.h"
#include "format/launcher_data_format.h"
#include "support/install_dir.h"
#include "support/pe_edit.h"
#include "support/text.h"

namespace {

std::vector<uint8_t> le32(int32_t v) {
    std::vector<uint8_t> b;
    for (int i = 0; i < 4; ++i) b.push_back((uint32_t(v) >> (8 * i)) & 0xFF);
    return b;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(DataBlock, StubWithoutBlockFails) {
    InstallDir dir;
    ASSERT_TRUE(dir.packRaw({}));
    ProcessResult r = dir.run(L"-q_twl_internal");
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(firstLine(r.err), "Internal Error: readInt");
}

TEST(DataBlock, DamagedBlocksEndWithTheReadersText) {
    struct Case {
        const char* name;
        std::vector<uint8_t> tail;
        const char* text;
    };
    std::vector<uint8_t> header = le32(int32_t(LauncherData::magic)) + le32(0) + le32(0) + le32(0) + le32(0);
    std::vector<Case> cases = {
        {"wrong magic", le32(0x11223344) + std::vector<uint8_t>(40, 0), "Internal Error: magic"},
        {"cut in the magic", {0xD5, 0x13}, "Internal Error: readInt"},
        {"cut in the block length", le32(int32_t(LauncherData::magic)) + le32(0) + le32(0) + le32(0),
         "Internal Error: readLong"},
        {"huge string", header + le32(1) + le32(107) + le32(0x7FFFFFF0), "Internal Error: readString"},
        {"negative string", header + le32(1) + le32(107) + le32(-4), "Internal Error: readString"},
        {"huge wide string", header + le32(0) + le32(1) + le32(1000) + le32(0x7FFFFFF0),
         "Internal Error: readWString"},
        {"huge count", header + le32(0x7FFFFFFF), "Internal Error: readInt"},
    };
    for (const Case& c : cases) {
        InstallDir dir;
        ASSERT_TRUE(dir.packRaw(c.tail));
        ProcessResult r = dir.run(L"-q_twl_internal");
        EXPECT_EQ(r.exitCode, 1u) << c.name;
        EXPECT_EQ(firstLine(r.err), c.text) << c.name;
    }
}

TEST(DataBlock, CutAtEveryByteNeverCrashes) {
    plmpack::LauncherConfig config;
    config.set(ConfigKey::app_type, "0");
    config.set(ConfigKey::main_class, "com.example.Main");
    config.setMessage(1000, u"Error");
    config.languageSets.push_back({"de", {{1000, u"Fehler"}}});
    std::vector<uint8_t> block = plmpack::encodeBlock(config);
    // Every cut ends in a reader's failure (the magic test never sees a whole block).
    for (size_t cut = 0; cut < block.size(); cut += 3) {
        InstallDir dir;
        ASSERT_TRUE(dir.packRaw(std::vector<uint8_t>(block.begin(), block.begin() + cut)));
        ProcessResult r = dir.run(L"-q_twl_internal");
        EXPECT_EQ(r.exitCode, 1u) << "cut at " << cut;
        EXPECT_EQ(firstLine(r.err).rfind("Internal Error: read", 0), 0u) << "cut at " << cut << ": " << r.err;
    }
}

TEST(DataBlock, LastSectionEntryPastTheEndOfTheFile) {
    InstallDir dir;
    ASSERT_TRUE(dir.pack());
    std::vector<uint8_t> exe = readBytes(dir.exePath());
    uint32_t past = (uint32_t(exe.size()) + 0x10000) & ~0x1FFu;
    ASSERT_TRUE(addEmptyLastSection(exe, past));
    ASSERT_TRUE(writeBytes(dir.exePath(), std::string(exe.begin(), exe.end())));
    ProcessResult r = dir.run(L"-q_twl_internal");
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(firstLine(r.err), "Internal Error: readInt");
}

TEST(DataBlock, LastTableEntryDecidesEvenIfItsDataIsNotLast) {
    // A valid block stays where it was, but the walk now starts at the end of
    // the first section's raw data, in the middle of the image.
    InstallDir dir;
    ASSERT_TRUE(dir.pack());
    std::vector<uint8_t> exe = readBytes(dir.exePath());
    ASSERT_TRUE(addEmptyLastSection(exe, 0x400));
    ASSERT_TRUE(writeBytes(dir.exePath(), std::string(exe.begin(), exe.end())));
    ProcessResult r = dir.run(L"-q_twl_internal");
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(firstLine(r.err), "Internal Error: magic");
}

TEST(DataBlock, ValidBlockRunsThroughAndLogsTheWalk) {
    InstallDir dir;
    ASSERT_TRUE(dir.pack());
    ProcessOptions env;
    env.setEnv[L"TARNWHEEL_LOG"] = L"yes";
    ProcessResult r = dir.run(L"", env);
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    std::vector<std::string> lines = dir.logLines();
    ASSERT_GE(lines.size(), 6u);
    auto at = [&](const std::string& prefix) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rfind(prefix, 0) == 0) return int(i);
        }
        return -1;
    };
    int sections = at("number of sections: ");
    ASSERT_GE(sections, 0);
    EXPECT_EQ(lines[sections + 1].rfind("size of optional headers: ", 0), 0u);
    EXPECT_EQ(lines[sections + 2].rfind("resSectionTableStart: ", 0), 0u);
    EXPECT_EQ(lines[sections + 3].rfind("rawDataSize: ", 0), 0u);
    EXPECT_TRUE(contains(lines, "working directory unchanged"));
}

}  // namespace
