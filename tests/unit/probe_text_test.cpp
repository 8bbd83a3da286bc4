#include <gtest/gtest.h>

#include "jvm/probe_text.h"
#include "support/fixtures.h"

namespace {

// Every case of the fixture: the version a probe takes from the line, or "-"
// where the line must make the probe fail.
TEST(ProbeText, VersionLinesOfRealRuntimes) {
    auto cases = fixtureTable("java-version-lines.txt");
    ASSERT_GE(cases.size(), 10u);
    for (const auto& c : cases) {
        ASSERT_EQ(c.size(), 2u);
        std::string version = "untouched";
        bool read = versionFromProbeLine(c[1], version);
        EXPECT_EQ(read, c[0] != "-") << c[1];
        EXPECT_EQ(version, read ? c[0] : "untouched") << c[1];
    }
}

// Whole outputs captured from runtimes: only the first line counts.
TEST(ProbeText, FirstLineOfCapturedOutputs) {
    auto files = fixtureFiles("java-version-output");
    ASSERT_GE(files.size(), 3u);
    for (const std::string& file : files) {
        std::string text = fixtureText(file);
        std::string firstLine = text.substr(0, text.find('\n') + 1);  // with its line end, as read
        std::string name = file.substr(file.find('/') + 1);
        name = name.substr(0, name.size() - 4);
        std::string version;
        bool read = versionFromProbeLine(firstLine, version);
        EXPECT_EQ(read, name.rfind("none-", 0) != 0) << file;
        if (read) EXPECT_EQ(version, name) << file;
    }
}

TEST(ProbeText, PrefixesAndTheVersionsEnd) {
    struct {
        const char* line;
        bool read;
        const char* version;
    } cases[] = {
        {"java version \"1.8.0_151\"", true, "1.8.0_151"},
        {"openjdk version \"11.0.2\" 2019-01-15", true, "11.0.2"},
        {"java version \"1.8.0_151\r\n", true, "1.8.0_151"},  // no closing quotation mark: up to the line end
        {"openjdk version \"17", true, "17"},
        {"java version \"\"", true, ""},
        {"java version 1.8.0", false, ""},
        {"Java version \"1.8.0\"", false, ""},
        {" java version \"1.8.0\"", false, ""},
        {"openjdk version", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        std::string version;
        EXPECT_EQ(versionFromProbeLine(c.line, version), c.read) << c.line;
        EXPECT_EQ(version, c.version) << c.line;
    }
}

TEST(ProbeText, CacheKeyPath) {
    EXPECT_EQ(cacheKeyPath("c:\\java\\jre8\\bin\\java.exe", "SOFTWARE\\orvelcraft\\pluma\\jvms\\"),
              "SOFTWARE\\orvelcraft\\pluma\\jvms\\c:/java/jre8/bin/java.exe");
    EXPECT_EQ(cacheKeyPath("\\\\server\\share\\java.exe", "P\\"), "P\\//server/share/java.exe");
    EXPECT_EQ(cacheKeyPath("", "P\\"), "P\\");
}

}  // namespace
