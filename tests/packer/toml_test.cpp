// The TOML form: reading, errors, and TOML -> block -> TOML round trips.
#include <gtest/gtest.h>

#include "format/config_keys.h"
#include "format/message_ids.h"
#include "plmpack/plmpack.h"
#include "test_support.h"

using plmpack::LauncherConfig;
using plmpack::u16;

namespace {

// The launcher's default messages, counted from their table so that a new
// message needs no change here.
#define PLMPACK_TEST_COUNT_MESSAGE(name, id, text) +1
constexpr size_t kDefaultMessageCount = 0 LAUNCHER_MESSAGES(PLMPACK_TEST_COUNT_MESSAGE);
#undef PLMPACK_TEST_COUNT_MESSAGE


LauncherConfig parse(const std::string& toml, const std::string& baseDir = "") {
    LauncherConfig c;
    std::string error;
    EXPECT_TRUE(plmpack::configFromToml(toml, baseDir, c, error)) << error << "\n" << toml;
    return c;
}

const char* const richToml = R"(
[config]
app_name = "Démo \"quoted\" \\ app"
single_instance = true
output_log_enabled = false
splash = 2
app_type = 1
splash_line1_x = -20
main_class = "com.example.Main"
vm_options = "-Xmx512m\t-Dtab=1\n-Dsecond=line"
"99999" = "raw value"
"102" = "yes"

[[version_options]]
prefix = "1.8"
options = "-Xmx1g"

[[version_options]]
prefix = "11"
options = "--add-opens=java.base/java.lang=ALL-UNNAMED"

[messages]
error_title = "Fehler ✓ 😀"
"1099" = "extra message"

[[language_set]]
code = "de"
[language_set.messages]
error_title = "Fehler"
ok = "OK"

[[language_set]]
code = ""
[language_set.messages]
"1013" = "always"

[[language_set]]
code = "no_NO_NY"
)";

TEST(ConfigFromToml, StoresEveryKindOfValue) {
    const LauncherConfig c = parse(richToml);
    const std::vector<std::pair<int, std::string>> expected = {
        {101, "D\xC3\xA9mo \"quoted\" \\ app"},
        {102, "yes"},  // raw id, stored as written
        {104, "0"},
        {107, "1"},
        {108, "2"},  // a Bool key also takes integers
        {122, "com.example.Main"},
        {123, "-Xmx512m\t-Dtab=1\n-Dsecond=line"},
        {10005, "1"},
        {10109, "-20"},
        {10200, "2"},
        {10201, "1.8"},
        {10202, "-Xmx1g"},
        {10203, "11"},
        {10204, "--add-opens=java.base/java.lang=ALL-UNNAMED"},
        {99999, "raw value"},
    };
    EXPECT_EQ(c.entries, expected);

    // Every default message plus the extra one, sorted by id.
    ASSERT_EQ(c.messages.size(), kDefaultMessageCount + 1);
    EXPECT_EQ(c.messages.front(), std::make_pair(1000, std::u16string(u"Fehler \u2713 \U0001F600")));
    EXPECT_EQ(*c.message(MessageId::ok), u"Ok");
    EXPECT_EQ(c.messages.back(), std::make_pair(1099, std::u16string(u"extra message")));

    ASSERT_EQ(c.languageSets.size(), 3u);
    EXPECT_EQ(c.languageSets[0].code, "de");
    EXPECT_EQ(c.languageSets[0].messages,
              (plmpack::MessageList{{1000, u"Fehler"}, {1013, u"OK"}}));
    EXPECT_EQ(c.languageSets[1].code, "");
    EXPECT_EQ(c.languageSets[1].messages, (plmpack::MessageList{{1013, u"always"}}));
    EXPECT_EQ(c.languageSets[2].code, "no_NO_NY");
    EXPECT_TRUE(c.languageSets[2].messages.empty());
}

TEST(ConfigFromToml, ErrorsNameTheProblem) {
    struct Case {
        const char* toml;
        const char* error;
    };
    const Case cases[] = {
        {"[config]\napp_nmae = \"x\"", "unknown configuration key 'app_nmae'"},
        {"[config]\napp_type = \"1\"", "'app_type' (107) must be an integer, not a string"},
        {"[config]\nsplash = \"yes\"", "'splash' (108) must be true, false or an integer"},
        {"[config]\napp_name = 3", "'app_name' (101) must be a string, not an integer"},
        {"[config]\nmain_class = 1.5", "'main_class' (122) must be a string, not a float"},
        {"[config]\n\"146\" = 1", "raw configuration key \"146\" must be a string"},
        {"[config]\napp_name = \"a\"\n\"101\" = \"b\"", "101 is set twice"},
        {"[config]\nversion_option_count = 1\n[[version_options]]\nprefix = \"1\"\noptions = \"\"",
         "10200 is set twice"},
        {"[config]\n\"10202\" = \"x\"\n[[version_options]]\nprefix = \"1\"\noptions = \"\"",
         "10202 is set twice"},
        {"[[version_options]]\nprefix = \"1\"", "needs 'options'"},
        {"[[version_options]]\nprefix = \"1\"\noptions = \"\"\nextra = 1", "unknown key 'extra'"},
        {"[confg]\n", "unknown section 'confg'"},
        {"[messages]\nno_such = \"x\"", "unknown message 'no_such'"},
        {"[messages]\nerror_title = 1", "message 'error_title' must be a string"},
        {"[messages]\ndefaults = \"no\"", "'defaults' in 'messages' must be true or false"},
        {"[[language_set]]\n[language_set.messages]\nok = \"x\"", "needs a string 'code'"},
        {"[[language_set]]\ncode = \"de\"\n[language_set.messages]\ndefaults = false",
         "unknown message 'defaults'"},
        {"language_set = { code = \"de\" }", "must be an array of tables"},
        {"[config\napp_name = 1", "line 1"},
        {"[[include]]\nsource = \"a\"\nname = \"a\\\\b\\\\c.jar\"", "more than one directory level"},
        {"[[include]]\nsource = \"a\"\nname = \"a;b\"", "contains one of"},
        {"[[include]]\nsource = \"a\"\nname = \"\\\\b\"", "empty part"},
        {"[[include]]\nsource = \"a\"\nname = \"..\\\\b\"", "'.' or '..'"},
        {"[[include]]\nsource = \"does-not-exist.jar\"\nname = \"a.jar\"", "cannot open"},
    };
    for (const auto& c : cases) {
        LauncherConfig out;
        out.set(1, "untouched");
        std::string error;
        EXPECT_FALSE(plmpack::configFromToml(c.toml, "", out, error)) << c.toml;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.toml << "\n-> " << error;
        EXPECT_EQ(out.entries.size(), 1u) << c.toml;
    }
}

TEST(ConfigFromToml, ErrorsCarryTheLineNumber) {
    LauncherConfig out;
    std::string error;
    EXPECT_FALSE(plmpack::configFromToml("[config]\napp_name = \"x\"\n\nbad_key = 1\n", "", out, error));
    EXPECT_EQ(error.rfind("line 4: ", 0), 0u) << error;
}

TEST(ConfigFromToml, DefaultMessagesCanBeSwitchedOff) {
    const LauncherConfig all = parse("");
    EXPECT_TRUE(all.entries.empty());
    ASSERT_EQ(all.messages.size(), kDefaultMessageCount);
    EXPECT_EQ(all.messages[0], std::make_pair(1000, std::u16string(u"Error")));
    EXPECT_EQ(all.messages[20].first, 1020);
    EXPECT_EQ(all.messages[21].first, 1021);
    EXPECT_EQ(all.messages[22], std::make_pair(1022, std::u16string(u"{0} stopped because of an error: {1}")));
    EXPECT_EQ(all.messages[23].first, 1025);
    EXPECT_EQ(all.messages[27].first, 1029);

    const LauncherConfig none = parse("[messages]\ndefaults = false\n");
    EXPECT_TRUE(none.messages.empty());
    const LauncherConfig one = parse("[messages]\ndefaults = false\nok = \"Fine\"\n");
    EXPECT_EQ(one.messages, (plmpack::MessageList{{1013, u"Fine"}}));
}

TEST(ConfigFromToml, EmptyVersionOptionsWriteACountOfZero) {
    const LauncherConfig c = parse("version_options = []\n");
    EXPECT_EQ(c.entries, (std::vector<std::pair<int, std::string>>{{10200, "0"}}));
}

// TOML -> config -> TOML -> config, and through a built executable.
TEST(ConfigToToml, RoundTripsThroughTheExecutable) {
    const LauncherConfig c = parse(richToml);
    const std::string toml = plmpack::configToToml(c);
    EXPECT_EQ(parse(toml), c) << toml;

    std::vector<uint8_t> exe;
    std::string error;
    ASSERT_TRUE(plmpack::buildExecutable(testsupport::makePe({{0x400, 0x200}}), c, exe, error));
    LauncherConfig back;
    ASSERT_TRUE(plmpack::decodeExecutable(exe, back, error)) << error;
    EXPECT_EQ(back, c);
    EXPECT_EQ(plmpack::configToToml(back), toml);
    EXPECT_EQ(plmpack::encodeBlock(parse(toml)), plmpack::encodeBlock(c));
}

TEST(ConfigToToml, WritesReadableNamesAndRawIdsWhereNeeded) {
    const std::string toml = plmpack::configToToml(parse(richToml));
    const char* const expectedLines[] = {
        "single_instance = true\n",
        "output_log_enabled = false\n",
        "splash = 2\n",
        "splash_line1_x = -20\n",
        "\"102\" = \"yes\"\n",
        "\"99999\" = \"raw value\"\n",
        "vm_options = \"-Xmx512m\\t-Dtab=1\\n-Dsecond=line\"\n",
        "[[version_options]]\nprefix = \"1.8\"\noptions = \"-Xmx1g\"\n",
        "error_title = \"Fehler \xE2\x9C\x93 \xF0\x9F\x98\x80\"\n",
        "[[language_set]]\ncode = \"\"\n[language_set.messages]\nok = \"always\"\n",
    };
    for (const char* line : expectedLines)
        EXPECT_NE(toml.find(line), std::string::npos) << line << "\nin:\n" << toml;
    // Unchanged default texts are left out; the counts of version options too.
    EXPECT_EQ(toml.find("no_jvm"), std::string::npos) << toml;
    EXPECT_EQ(toml.find("version_option_count"), std::string::npos) << toml;
    EXPECT_EQ(toml.find("defaults"), std::string::npos) << toml;
}

// Blocks that did not come from a TOML file still dump to a TOML file that
// rebuilds them: partial message lists, odd values, incomplete option lists.
TEST(ConfigToToml, RoundTripsBlocksWithoutTomlOrigin) {
    std::vector<LauncherConfig> cases(4);
    cases[0].setMessage(1005, u"only this one");
    cases[1].entries = {{107, "007"}, {108, "-3"}, {10200, "2"}, {10201, "1.8"}};
    cases[2].entries = {{-5, "negative id"}, {0, ""}, {101, std::string("nul\0byte\x7f", 9)}};
    cases[2].languageSets = {{"", {}}, {"de_AT", {{1000, u"\u00d6"}, {2000, u"x"}}}};
    cases[3].entries = {{10200, "0"}};
    for (const auto& c : cases) {
        const std::string toml = plmpack::configToToml(c);
        EXPECT_EQ(parse(toml), c) << toml;
    }
}

TEST(ConfigToToml, WarnsWhereTomlCannotCarryTheValue) {
    LauncherConfig c;
    c.entries = {{101, "caf\xE9"}, {101, "again"}};
    c.setMessage(1000, std::u16string(1, char16_t(0xD800)));
    const std::string toml = plmpack::configToToml(c);
    EXPECT_NE(toml.find("app_name = \"caf\xC3\xA9\"  # warning: not UTF-8"), std::string::npos) << toml;
    EXPECT_NE(toml.find("# warning: key 101 appears again"), std::string::npos) << toml;
    EXPECT_NE(toml.find("error_title = \"\xEF\xBF\xBD\"  # warning: unpaired surrogate"),
              std::string::npos)
        << toml;
    LauncherConfig back;
    std::string error;
    EXPECT_TRUE(plmpack::configFromToml(toml, "", back, error)) << error;
}

}  // namespace
