#include <gtest/gtest.h>

#include "base/config_store.h"
#include "base/errors.h"

namespace {

class ConfigStore : public ::testing::Test {
protected:
    void SetUp() override {
        configValues.clear();
        messageTexts.clear();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(ConfigStore, IntegersAsTheCLibraryReadsThem) {
    struct {
        const char* value;
        int expected;
    } cases[] = {{"42", 42}, {"12abc", 12}, {"abc", 0}, {"  -7", -7}, {"+3", 3}, {"", 0}, {"99999999999", 2147483647}};
    for (const auto& c : cases) {
        configValues[107] = c.value;
        EXPECT_EQ(getConfigInt(107), c.expected) << c.value;
    }
    EXPECT_EQ(getConfigInt(999), 0);
}

TEST_F(ConfigStore, StringsAreCutToTheBuffer) {
    configValues[2001] = "installer";
    EXPECT_EQ(getConfigString(2001, 2), "i");
    configValues[10111] = std::string(2500, 'x');
    EXPECT_EQ(getConfigString(10111, 2000).size(), 1999u);
    EXPECT_EQ(getConfigString(12345), "");
    EXPECT_EQ(getConfigStringW(2001, 4), L"ins");
    EXPECT_EQ(dupConfigString(12345), "");
}

TEST_F(ConfigStore, MessagesFallBackToConfiguration) {
    messageTexts[1000] = L"Error";
    EXPECT_EQ(getMessage(1000), L"Error");
    messageTexts[1005] = L"";
    configValues[1005] = "from config";
    EXPECT_EQ(getMessage(1005), L"from config");
    EXPECT_EQ(getMessage(1999), L"");
    messageTexts[1001] = std::wstring(7000, L'm');
    EXPECT_EQ(getMessage(1001).size(), 5999u);
}

TEST(MessageArgument, OnlyTheFirstPlaceholder) {
    EXPECT_EQ(substituteMessageArgument(L"a {0} b {0}", L"X"), L"a X b {0}");
    EXPECT_EQ(substituteMessageArgument(L"no placeholder", L"X"), L"no placeholder");
    EXPECT_EQ(substituteMessageArgument(L"keep {0}", nullptr), L"keep {0}");
    EXPECT_EQ(substituteMessageArgument(L"{0}", L""), L"");
}

TEST(MessageArguments, EachPlaceholderOnceInAnyOrderAndArgumentsStayAsTheyAre) {
    const std::wstring two[] = {L"Acme", L"java.lang.Error: {0} {1}"};
    struct Case {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"{0} stopped because of an error: {1}", L"Acme stopped because of an error: java.lang.Error: {0} {1}"},
        {L"{1} ({0})", L"java.lang.Error: {0} {1} (Acme)"},
        {L"{0} {0} {2} {", L"Acme {0} {2} {"},
        {L"none", L"none"},
    };
    for (const Case& c : cases) EXPECT_EQ(substituteMessageArguments(c.text, two, 2), c.expected);
    EXPECT_EQ(substituteMessageArguments(std::wstring(7000, L'm') + L"{0}", two, 2).size(), 5999u);
}

}  // namespace
