#include <gtest/gtest.h>

#include <cstring>

#include "base/config_store.h"
#include "format/config_keys.h"
#include "jvm/version.h"
#ifndef _WIN32
#include "support/host_log.h"
#endif

namespace {

// Host builds record log lines in memory; the Windows build writes them to its
// log file, where the in-process Windows tests read them instead.
#ifdef _WIN32
void clearLog() {}
void expectLogged(const std::vector<std::wstring>&, const char*) {}
#else
void clearLog() { hostLogLines().clear(); }
void expectLogged(const std::vector<std::wstring>& lines, const char* context) {
    EXPECT_EQ(hostLogLines(), lines) << context;
}
#endif

VersionComponents parsed(const char* text) {
    VersionComponents list;
    parseVersion(text, list);
    return list;
}

class VersionRange : public ::testing::Test {
protected:
    void SetUp() override { configValues.clear(); }
    void TearDown() override { configValues.clear(); }
};

TEST(ParseVersion, WorkedExamples) {
    struct {
        const char* text;
        VersionComponents components;
    } cases[] = {
        {"1.8.0_151", {1, 8, 0, 151}},
        {"11.0.2+9", {11, 0, 2, 9}},
        {"9-ea", {9, 0}},
        {"1.8.0_151-b12", {1, 8, 0, 151, 0}},
        {"1..8", {1, 8}},
        {"_1.8_", {1, 8}},
        {"1.8.0_05", {1, 8, 0, 5}},
        {"1.8.0_08", {1, 8, 0, 8}},
        {"abc", {0}},
        {"", {}},
        {"1.8.0-Beta", {1, 8, 0, 0}},
        {" 7.x", {7, 0}},          // white space before the digits, letters after them
        {"12a34.5", {12, 5}},      // digits after letters are not read
        {"1.99999999999", {1, 2147483647}},
        {"+-._", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.components) << '"' << c.text << '"';
    EXPECT_EQ(parsed(nullptr), VersionComponents());
}

TEST(ParseVersion, AppendsAndLeavesTheTextAlone) {
    VersionComponents list = {4};
    char text[] = "1.8.0_151";
    parseVersion(text, list);
    EXPECT_EQ(list, (VersionComponents{4, 1, 8, 0, 151}));
    EXPECT_STREQ(text, "1.8.0_151");
}

// The search splits its own lists with the C library's tokenizer state in
// use; parsing a version in between must not take that state over.
TEST(ParseVersion, DoesNotDisturbACallersTokenizing) {
    char list[] = "a;b;c";
    std::vector<std::string> tokens;
    for (char* token = std::strtok(list, ";"); token != nullptr; token = std::strtok(nullptr, ";")) {
        tokens.push_back(token);
        VersionComponents v;
        parseVersion("1.8.0_151;2", v);
        EXPECT_EQ(v.size(), 4u);
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(CheckVersionBound, MinimumAndMaximumAreInclusivePrefixes) {
    struct {
        const char* bound;
        const char* version;
        bool isMax;
        bool strict;
        bool lenient;
    } cases[] = {
        {"1.7", "1.7", false, true, true},        {"1.7", "1.7.0_80", false, true, true},
        {"1.7", "1.6.0_45", false, false, false}, {"1.7", "1.10", false, true, true},
        {"1.7", "1", false, false, true},         {"1.7", "", false, false, true},
        {"1.8", "1.8.0_151", true, true, true},   {"1.8", "1.9", true, false, false},
        {"1.8", "1", true, false, true},          {"1.8", "9", true, false, false},
        {"", "", false, true, true},              {"", "", true, true, true},
        {"", "25.0.3", true, true, true},         {"1.8.0_20", "1.8", false, false, true},
        {"1.8.0_20", "1.8.0_5", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkVersionBound(parsed(c.bound), parsed(c.version), c.isMax, false), c.strict)
            << (c.isMax ? "max " : "min ") << c.bound << " strict " << c.version;
        EXPECT_EQ(checkVersionBound(parsed(c.bound), parsed(c.version), c.isMax, true), c.lenient)
            << (c.isMax ? "max " : "min ") << c.bound << " lenient " << c.version;
    }
}

TEST_F(VersionRange, WorkedExamplesStrictAndLenient) {
    const VersionComponents min = parsed("1.7"), max = parsed("1.8");
    struct {
        const char* version;
        bool strict;
        bool lenient;
    } cases[] = {
        {"1.7", true, true},   {"1.7.0_80", true, true}, {"1.8.0_151", true, true}, {"1.9", false, false},
        {"9", false, false},   {"1.6.0_45", false, false}, {"1", false, true},       {"", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isVersionInRange(c.version, min, max, true), c.strict) << c.version;
        EXPECT_EQ(isVersionFamilyInRange(c.version, min, max), c.lenient) << c.version;
    }
}

TEST_F(VersionRange, EmptyBoundsAcceptEverything) {
    for (const char* version : {"", "1", "1.8.0_151", "25.0.3", "abc"}) {
        EXPECT_TRUE(isVersionInRange(version, {}, {}, false)) << version;
        EXPECT_TRUE(isVersionFamilyInRange(version, {}, {})) << version;
    }
}

TEST_F(VersionRange, FamilyNameAgainstALongerMinimum) {
    const VersionComponents min = parsed("1.8.0_20");
    EXPECT_TRUE(isVersionFamilyInRange("1.8", min, {}));
    EXPECT_FALSE(isVersionInRange("1.8", min, {}, true));
}

TEST_F(VersionRange, PrereleaseRule) {
    struct {
        const char* version;
        bool prerelease;
    } cases[] = {{"9-ea", true},         {"1.8.0-release", true}, {"1.9.0-beta", true}, {"11-rc2", true},
                 {"1.9.0-Beta", false},  {"9-EA", false},         {"1.8.0_151", false}, {"", false}};
    for (const auto& c : cases) {
        clearLog();
        EXPECT_EQ(isVersionInRange(c.version, {}, {}, false), !c.prerelease) << c.version;
        expectLogged(c.prerelease ? std::vector<std::wstring>{L"beta vm not allowed"} : std::vector<std::wstring>{},
                     c.version);
        // allowBeta, or the configuration, lifts the rule; the family test never applies it.
        EXPECT_TRUE(isVersionInRange(c.version, {}, {}, true)) << c.version;
        EXPECT_TRUE(isVersionFamilyInRange(c.version, {}, {})) << c.version;
        configValues[ConfigKey::allow_prerelease] = "1";
        EXPECT_TRUE(isVersionInRange(c.version, {}, {}, false)) << c.version;
        configValues.erase(ConfigKey::allow_prerelease);
    }
}

TEST_F(VersionRange, PrereleaseRuleComesBeforeTheRange) {
    clearLog();
    EXPECT_FALSE(isVersionInRange("1.6-ea", parsed("1.7"), {}, false));
    expectLogged({L"beta vm not allowed"}, "1.6-ea");
    configValues[ConfigKey::allow_prerelease] = "1";
    EXPECT_FALSE(isVersionInRange("1.6-ea", parsed("1.7"), {}, false));
    EXPECT_TRUE(isVersionInRange("9-ea", parsed("1.7"), {}, false));
}

TEST(IsNewerVersion, WorkedExamples) {
    struct {
        const char* a;
        const char* b;
        bool newer;
    } cases[] = {
        {"1.8.0_151", "1.8.0_91", true}, {"1.8.0", "1.8", true},   {"1.8", "1.8.0", false}, {"1.8", "1.8", false},
        {"1.7", "", true},               {"", "1.7", false},       {"", "", false},         {"9", "1.8.0_151", true},
        {"9-ea", "9", true},             {"9", "9-ea", false},     {"1.8.0_91", "1.8.0_151", false},
        {"10", "9", true},               {"1.10", "1.9.9", true},
    };
    for (const auto& c : cases) EXPECT_EQ(isNewerVersion(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

}  // namespace
