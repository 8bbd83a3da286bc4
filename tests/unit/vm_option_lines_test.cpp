#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "launch/vm_option_lines.h"

namespace {

TEST(VmOptionLines, Trimming) {
    struct Case {
        const char* line;
        bool kept;
        const char* trimmed;
    } cases[] = {
        {"-Xmx512m\n", true, "-Xmx512m"},
        {"   -Xmx512m   \r\n", true, "-Xmx512m"},
        {"-Da=b\r\r\n\n", true, "-Da=b"},
        {"\t-Xss1m", true, "\t-Xss1m"},        // tabs are not blanks
        {"-Dx=1 \t \n", true, "-Dx=1 \t"},     // only the blanks behind the tab go
        {"-Dmsg=a # b", true, "-Dmsg=a # b"},  // "#" inside the option
        {"-Dx=\"a  b\"", true, "-Dx=\"a  b\""},
        {"# comment\n", false, ""},
        {"    # indented comment", false, ""},
        {"#", false, ""},
        {"      \n", false, ""},
        {"\r\n", false, ""},
        {"", false, ""},
        {"\t# tab before the mark", true, "\t# tab before the mark"},
        {"\xEF\xBB\xBF-Xmx1g", true, "\xEF\xBB\xBF-Xmx1g"},  // no byte-order-mark handling
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        EXPECT_EQ(trimVmOptionLine(line), c.kept) << c.line;
        if (c.kept) EXPECT_EQ(line, c.trimmed) << c.line;
    }
}

std::vector<std::string> readLines(const std::string& content) {
    FILE* file = tmpfile();
    EXPECT_NE(file, nullptr);
    if (!file) return {};
    fwrite(content.data(), 1, content.size(), file);
    rewind(file);
    std::vector<std::string> lines;
    forEachVmOptionLine(file, [&](const std::string& line) { lines.push_back(line); });
    fclose(file);
    return lines;
}

TEST(VmOptionLines, ReadsEveryKeptLineInOrder) {
    EXPECT_EQ(readLines("-Xmx1g\n\n# note\n  -Dsp=a b  \n\t-Dtab\n-Dlast"),
              (std::vector<std::string>{"-Xmx1g", "-Dsp=a b", "\t-Dtab", "-Dlast"}));
    EXPECT_TRUE(readLines("").empty());
    EXPECT_TRUE(readLines("\n\n#x\n   \n").empty());
    EXPECT_EQ(readLines("-Da\r\n-Db\r\n"), (std::vector<std::string>{"-Da", "-Db"}));
    forEachVmOptionLine(nullptr, [](const std::string&) { ADD_FAILURE() << "a null file has no lines"; });
}

TEST(VmOptionLines, LongLinesAreSplitIntoBufferSizedPieces) {
    const std::string longLine(100000, 'y');
    std::vector<std::string> lines = readLines("-Dfirst\n" + longLine + "\n-Dafter\n");
    const size_t piece = kOptionLineBytes - 1;
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "-Dfirst");
    EXPECT_EQ(lines[1], std::string(piece, 'y'));
    EXPECT_EQ(lines[2], std::string(piece, 'y'));
    EXPECT_EQ(lines[3], std::string(piece, 'y'));
    EXPECT_EQ(lines[4], std::string(100000 - 3 * piece, 'y'));
    EXPECT_EQ(lines[5], "-Dafter");
    // A line that just fills the buffer with its line end is one piece.
    lines = readLines(std::string(piece - 1, 'z') + "\n-Dnext");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), piece - 1);
}

TEST(VmOptionLines, Classification) {
    struct Case {
        const wchar_t* line;
        VmOptionLineKind kind;
        const wchar_t* rest;
    } cases[] = {
        {L"-include-options more.vmoptions", VmOptionLineKind::IncludeOptions, L"more.vmoptions"},
        {L"-include-options  two blanks", VmOptionLineKind::IncludeOptions, L" two blanks"},
        {L"-classpath a.jar;b.jar", VmOptionLineKind::ClassPathReplace, L"a.jar;b.jar"},
        {L"-classpath/p first.jar", VmOptionLineKind::ClassPathPrepend, L"first.jar"},
        {L"-classpath/a last.jar", VmOptionLineKind::ClassPathAppend, L"last.jar"},
        {L"-classpath ", VmOptionLineKind::ClassPathReplace, L""},
        {L"-classpath", VmOptionLineKind::Option, L"-classpath"},
        {L"-classpath/a", VmOptionLineKind::Option, L"-classpath/a"},
        {L"-include-options", VmOptionLineKind::Option, L"-include-options"},
        {L"-Classpath a.jar", VmOptionLineKind::Option, L"-Classpath a.jar"},
        {L"-classpath/x c.jar", VmOptionLineKind::Option, L"-classpath/x c.jar"},
        {L"-cp a.jar", VmOptionLineKind::Option, L"-cp a.jar"},
        {L"-Xmx1g", VmOptionLineKind::Option, L"-Xmx1g"},
        {L"", VmOptionLineKind::Option, L""},
    };
    for (const Case& c : cases) {
        ClassifiedVmOptionLine got = classifyVmOptionLine(c.line);
        EXPECT_EQ(int(got.kind), int(c.kind)) << ::testing::PrintToString(std::wstring(c.line));
        EXPECT_EQ(got.rest, c.rest) << ::testing::PrintToString(std::wstring(c.line));
    }
}

TEST(VmOptionLines, SlotsAreOverwrittenOptionsAccumulate) {
    VmOptionSet set;
    storeVmOptionLine(VmOptionLineKind::Option, "-Xmx1g", set);
    storeVmOptionLine(VmOptionLineKind::ClassPathAppend, "a1.jar", set);
    storeVmOptionLine(VmOptionLineKind::ClassPathAppend, "a2.jar", set);
    storeVmOptionLine(VmOptionLineKind::ClassPathPrepend, "p.jar", set);
    storeVmOptionLine(VmOptionLineKind::Option, "-Xmx1g", set);
    storeVmOptionLine(VmOptionLineKind::IncludeOptions, "ignored", set);
    EXPECT_EQ(set.vmOptions, (std::vector<std::string>{"-Xmx1g", "-Xmx1g"}));
    EXPECT_EQ(set.classPathAppend.value_or("?"), "a2.jar");
    EXPECT_EQ(set.classPathPrepend.value_or("?"), "p.jar");
    EXPECT_FALSE(set.classPathReplace.has_value());
    storeVmOptionLine(VmOptionLineKind::ClassPathReplace, "", set);
    EXPECT_EQ(set.classPathReplace.value_or("?"), "");  // set, though empty
}

}  // namespace
