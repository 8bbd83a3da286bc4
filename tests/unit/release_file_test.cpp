#include <gtest/gtest.h>

#include "jvm/release_file.h"
#include "support/fixtures.h"

namespace {

// Release files as runtimes ship them, named after the version they hold
// ("none-..." where they hold none).
TEST(ReleaseFile, FilesOfRealRuntimes) {
    auto files = fixtureFiles("release-files");
    ASSERT_GE(files.size(), 4u);
    for (const std::string& file : files) {
        std::string name = file.substr(file.find('/') + 1);
        name = name.substr(0, name.size() - 4);
        std::string version = "untouched";
        const bool read = versionFromReleaseFile(fixtureText(file), version);
        EXPECT_EQ(read, name.rfind("none-", 0) != 0) << file;
        EXPECT_EQ(version, read ? name : "untouched") << file;
    }
}

TEST(ReleaseFile, QuotingAndLayoutOfTheLine) {
    struct {
        const char* text;
        const char* version;  // null: no version
    } cases[] = {
        {"JAVA_VERSION=\"17.0.2\"", "17.0.2"},
        {"JAVA_VERSION=\"17.0.2\"\r\nOS_NAME=\"Windows\"\r\n", "17.0.2"},
        {"JAVA_VERSION=17.0.2\n", "17.0.2"},
        {"JAVA_VERSION='11.0.1'\n", "11.0.1"},
        {"  JAVA_VERSION = \"21\"  \n", "21"},
        {"\xEF\xBB\xBFJAVA_VERSION=\"25\"\n", "25"},
        {"JAVA_VERSION_DATE=\"2022-01-18\"\nJAVA_VERSION=\"17.0.2\"\n", "17.0.2"},
        {"JAVA_VERSION=\"9\"\nJAVA_VERSION=\"10\"\n", "9"},  // the first line counts
        {"JAVA_VERSION=\"1.8.0_392-b08\"", "1.8.0_392-b08"},
        {"JAVA_VERSION=\"17.0.2", nullptr},                // unclosed
        {"JAVA_VERSION=\"17.0.2'", nullptr},
        {"JAVA_VERSION=\"17\" x", nullptr},                // more after the quotes
        {"JAVA_VERSION=\"\"", nullptr},
        {"JAVA_VERSION=", nullptr},
        {"JAVA_VERSION=\"17\"0\"", nullptr},
        {"JAVA_VERSION=17\"", nullptr},
        {"JAVA_VERSION=\"ea-17\"", nullptr},               // not a version
        {"JAVA_VERSION=\"17\t2\"", nullptr},
        {"java_version=\"17\"", nullptr},                  // names are case-sensitive
        {"JAVA_VERSION \"17\"", nullptr},
        {"# JAVA_VERSION=\"17\"", nullptr},
        {"IMPLEMENTOR=\"JAVA_VERSION=17\"", nullptr},
        // The runtime version adds a pre-release, never anything else.
        {"JAVA_VERSION=\"23\"\nJAVA_RUNTIME_VERSION=\"23-ea+24-1995\"\n", "23-ea"},
        {"JAVA_RUNTIME_VERSION=\"17.0.2-internal+0-adhoc\"\nJAVA_VERSION=\"17.0.2\"\n", "17.0.2-internal"},
        {"JAVA_VERSION=\"21.0.5\"\nJAVA_RUNTIME_VERSION=\"21.0.5+11-LTS\"\n", "21.0.5"},
        {"JAVA_VERSION=\"21\"\nJAVA_RUNTIME_VERSION=\"21.0.5-ea\"\n", "21"},
        {"JAVA_VERSION=\"21\"\nJAVA_RUNTIME_VERSION=\"21-\"\n", "21"},
        {"JAVA_VERSION=\"21\"\nJAVA_RUNTIME_VERSION=\"21-ea\n", "21"},
        {"JAVA_RUNTIME_VERSION=\"23-ea+24\"\n", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        std::string version = "untouched";
        EXPECT_EQ(versionFromReleaseFile(c.text, version), c.version != nullptr) << c.text;
        EXPECT_EQ(version, c.version ? c.version : "untouched") << c.text;
    }
}

TEST(ReleaseFile, LongestVersionTaken) {
    const std::string longest(kReleaseVersionMaxChars, '1');
    std::string version;
    EXPECT_TRUE(versionFromReleaseFile("JAVA_VERSION=\"" + longest + "\"", version));
    EXPECT_EQ(version, longest);
    EXPECT_FALSE(versionFromReleaseFile("JAVA_VERSION=\"" + longest + "1\"", version));
}

}  // namespace
