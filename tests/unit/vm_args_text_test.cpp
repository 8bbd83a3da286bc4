#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launch/vm_args_text.h"

namespace {

using Strings = std::vector<std::string>;

TEST(VmArgsText, ClassPathEntries) {
    struct Case {
        const char* entry;
        char type;
        bool required;
        const char* value;
    } cases[] = {
        {"A1lib\\app.jar", 'A', true, "lib\\app.jar"},
        {"D0classes", 'D', false, "classes"},
        {"Exsome_var", 'E', false, "some_var"},
        {"S1lib", 'S', true, "lib"},
        {"A2x", 'A', false, "x"},
        {"A1", 'A', true, ""},
        {"A", 'A', false, ""},
        {"", 0, false, ""},
    };
    for (const Case& c : cases) {
        ClassPathEntry e = parseClassPathEntry(c.entry);
        EXPECT_EQ(e.type, c.type) << c.entry;
        EXPECT_EQ(e.required, c.required) << c.entry;
        EXPECT_EQ(e.value, c.value) << c.entry;
    }
}

TEST(VmArgsText, QuotesAndSeparators) {
    struct Case {
        const char* in;
        const char* out;
    } quotes[] = {{"\"C:\\a;C:\\b\"", "C:\\a;C:\\b"}, {"\"\"", ""},  {"\"", "\""},
                  {"\"a", "\"a"},                   {"a\"", "a\""}, {"\"\"x\"\"", "\"x\""}};
    for (const Case& c : quotes) EXPECT_EQ(unquoteClassPathValue(c.in), c.out) << c.in;

    Case trailing[] = {{"a;;", "a;"}, {"a;", "a"}, {"a", "a"}, {"", ""}, {";", ""}};
    for (const Case& c : trailing) {
        std::string s = c.in;
        removeOneTrailingSeparator(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
    Case separator[] = {{"a", "a;"}, {"a;", "a;"}, {"", ";"}, {"-Djava.class.path=", "-Djava.class.path=;"}};
    for (const Case& c : separator) {
        std::string s = c.in;
        appendSeparatorUnlessPresent(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(VmArgsText, VersionPrefixes) {
    struct Case {
        const char* version;
        const char* prefix;
        bool match;
    } cases[] = {
        {"1.8.0_202", "1.8", true}, {"1.8.0_202", "", true},      {"1.8", "1.8.0", false},
        {"11.0.2", "1", true},      {"11.0.2", "1.", false},      {"17", "17", true},
        {"1.8.0", "1.7", false},    {"", "", true},               {"", "1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(versionMatchesPrefix(c.version, c.prefix), c.match) << c.version << " / " << c.prefix;
    }
}

TEST(VmArgsText, LastTokenWithPrefix) {
    const std::wstring prefix = L"-Dsun.locale.formatasdefault=";
    TokenList tokens = {L"app.exe", L"-Dsun.locale.formatasdefault=true", L"x",
                        L"-Dsun.locale.formatasdefault=false", L"-Dsun.locale.formatasdefault"};
    const std::wstring* last = lastTokenWithPrefix(tokens, prefix);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last, &tokens[3]);
    EXPECT_EQ(lastTokenWithPrefix(TokenList{L"app.exe", L"-Dsun.locale.formatasdefault"}, prefix), nullptr);
    EXPECT_EQ(lastTokenWithPrefix(TokenList{}, prefix), nullptr);
}

TEST(VmArgsText, OptionRecordsPointIntoTheList) {
    const Strings options = {"-Da=1", "-Xmx1g", "-Djava.class.path=x.jar"};
    VmOptionEntry entries[4] = {{"unset", &entries[0]}, {"unset", &entries[0]}, {"unset", &entries[0]},
                                {"untouched", nullptr}};
    EXPECT_EQ(fillVmOptionEntries(options, entries, 4), 3u);
    for (size_t i = 0; i < options.size(); ++i) {
        EXPECT_EQ(entries[i].optionString, options[i].c_str());
        EXPECT_EQ(entries[i].extraInfo, nullptr);
    }
    EXPECT_STREQ(entries[3].optionString, "untouched");
    VmOptionEntry two[2] = {};
    EXPECT_EQ(fillVmOptionEntries(options, two, 2), 2u);
    EXPECT_EQ(two[1].optionString, options[1].c_str());
    EXPECT_EQ(fillVmOptionEntries(Strings{}, two, 2), 0u);
}

}  // namespace
