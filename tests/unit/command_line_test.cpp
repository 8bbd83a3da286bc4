#include <gtest/gtest.h>

#include "base/command_line.h"

namespace {

struct TokenCase {
    const wchar_t* text;
    std::vector<std::wstring> tokens;
};

class Tokenizer : public ::testing::TestWithParam<TokenCase> {};

TEST_P(Tokenizer, SplitsLikeTheLauncher) {
    TokenList list;
    tokenizeCommandLine(GetParam().text, list);
    EXPECT_EQ(list, GetParam().tokens) << "text: " << ::testing::PrintToString(std::wstring(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Tokenizer,
    ::testing::Values(
        TokenCase{L"", {}},
        TokenCase{L"a b", {L"a", L"b"}},
        TokenCase{L"   a    b   ", {L"a", L"b"}},
        TokenCase{L"a\tb c", {L"a\tb", L"c"}},
        TokenCase{L"\"\"", {L""}},
        TokenCase{L"a \"\" b", {L"a", L"", L"b"}},
        // A word joined with a quoted piece; the text after the closing quote starts a new token.
        TokenCase{L"pre\"x y\"post", {L"prex y", L"post"}},
        TokenCase{L"\"it's\" 'say \"hi\"'", {L"it's", L"say \"hi\""}},
        // An unmatched quote takes the rest of the text, and an apostrophe swallows the rest.
        TokenCase{L"a \"b c", {L"a", L"b c"}},
        TokenCase{L"don't stop me", {L"dont stop me"}},
        // One blank after a closing quote is skipped, more are skipped as separators.
        TokenCase{L"\"a\"   b", {L"a", L"b"}},
        // A backslash does not protect a quote.
        TokenCase{L"a\\\"b c\" d", {L"a\\b c", L"d"}},
        TokenCase{L"C:\\app\\app.exe -create-twl-log x", {L"C:\\app\\app.exe", L"-create-twl-log", L"x"}},
        TokenCase{L"\"C:\\Program Files\\app.exe\" arg", {L"C:\\Program Files\\app.exe", L"arg"}},
        // The README's examples: an apostrophe, and a folder with its final backslash.
        TokenCase{L"Bob's file.txt", {L"Bobs file.txt"}},
        TokenCase{L"\"Bob's file.txt\" next", {L"Bob's file.txt", L"next"}},
        TokenCase{L"\"C:\\My Files\\\" next", {L"C:\\My Files\\", L"next"}},
        TokenCase{L"'say \"hi\"' \"a\"\"b\"", {L"say \"hi\"", L"a", L"b"}}));

TEST(Tokenizer, AppendsToExistingItems) {
    TokenList list{L"keep"};
    tokenizeCommandLine(L"x", list);
    EXPECT_EQ(list, (TokenList{L"keep", L"x"}));
}

TEST(LogOption, OnlyTheFirstArgumentCounts) {
    for (const wchar_t* option : {L"-create-twl-log", L"-create-plm-log", L"/create-twl-log", L"/create-plm-log"}) {
        TokenList list{L"app.exe", option, L"x"};
        EXPECT_TRUE(takeLogOption(list));
        EXPECT_EQ(list, (TokenList{L"app.exe", L"x"}));
    }
    TokenList second{L"app.exe", L"x", L"-create-twl-log"};
    EXPECT_FALSE(takeLogOption(second));
    EXPECT_EQ(second.size(), 3u);
    TokenList capitals{L"app.exe", L"-CREATE-TWL-LOG"};
    EXPECT_FALSE(takeLogOption(capitals));
    TokenList alone{L"app.exe"};
    EXPECT_FALSE(takeLogOption(alone));
}

TEST(TextAfterProgramName, AsTheStartUpCodeCutsIt) {
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"C:\\app\\app.exe __twl_reboot", L"__twl_reboot"},
        {L"\"C:\\Program Files\\app.exe\"  -q_twl_internal x", L"-q_twl_internal x"},
        {L"\"C:\\odd\"name.exe\tnext", L"next"},  // quotes toggle inside the name; a tab ends it
        {L"app.exe", L""},
        {L"app.exe   ", L""},
        {L"", L""},
        // A fullwidth text stays what it is, so it is not taken for the special argument.
        {L"app.exe \uFF3F\uFF3Ftwl_reboot", L"\uFF3F\uFF3Ftwl_reboot"},
    };
    for (const auto& c : cases) EXPECT_EQ(textAfterProgramName(c.first), c.second) << ::testing::PrintToString(c.first);
}

}  // namespace
