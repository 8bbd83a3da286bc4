#include <gtest/gtest.h>

#include <set>

#include "config/locale.h"
#include "config/locale_code.h"

namespace {

TEST(LcidTable, RowsAreCompleteAndUnique) {
    ASSERT_EQ(lcidTableSize, 215u);
    std::set<uint16_t> ids;
    size_t primary = 0;
    for (size_t i = 0; i < lcidTableSize; ++i) {
        EXPECT_TRUE(ids.insert(lcidTable[i].id).second) << std::hex << lcidTable[i].id;
        if (lcidTable[i].id < 0x400) ++primary;
        const std::string code = lcidTable[i].code;
        EXPECT_TRUE(code.size() == 2 || code.size() == 5 || code == "no_NO_NY") << code;
    }
    EXPECT_EQ(primary, 71u);
    struct {
        uint16_t id;
        const char* code;
    } rows[] = {{0x01, "ar"},      {0x0D, "iw"},      {0x21, "in"},      {0x1A, "sr"},       {0x56, "gl"},
                {0x0401, "ar_SA"}, {0x0416, "pt_BR"}, {0x0431, "ts"},    {0x0812, "ko_KR"},  {0x0C1A, "sr_CS"},
                {0x2409, "en"},    {0x500A, "es_PR"}, {0x083C, "ga_IE"}, {0x0814, "no_NO_NY"}};
    for (const auto& row : rows) {
        bool found = false;
        for (size_t i = 0; i < lcidTableSize; ++i) {
            if (lcidTable[i].id == row.id) {
                EXPECT_STREQ(lcidTable[i].code, row.code) << std::hex << row.id;
                found = true;
            }
        }
        EXPECT_TRUE(found) << std::hex << row.id;
    }
}

TEST(LocaleCode, ExactThenPrimaryThenEnglish) {
    struct {
        uint16_t id;
        const char* code;
        const char* language;
        const char* country;  // nullptr: none
    } cases[] = {
        {0x0C07, "de_AT", "de", "AT"},         // German, Austria
        {0x0407, "de_DE", "de", "DE"},
        {0x4009, "en", "en", nullptr},         // English, India: no row, primary row 09
        {0x0814, "no_NO_NY", "no", nullptr},   // Nynorsk has no country part
        {0x0414, "no_NO", "no", "NO"},
        {0x0428, "en", "en", nullptr},         // no row and no primary row
        {0x0000, "en", "en", nullptr},         // neutral
        {0x041A, "hr_HR", "hr", "HR"},         // although its primary row 1A gives "sr"
        {0x101A, "sr", "sr", nullptr},         // no row of its own: the primary row
        {0x083C, "ga_IE", "ga", "IE"},         // although its primary row 3C gives "gd"
        {0x0C3C, "gd", "gd", nullptr},
        {0x0009, "en", "en", nullptr},         // a primary identifier matches its row exactly
        {0x0444, "tt", "tt", nullptr},
        {0x040D, "iw_IL", "iw", "IL"},
        {0x0828, "en", "en", nullptr},         // primary 0x28 has no row either
    };
    for (const auto& c : cases) {
        const std::string code = localeCodeForLanguage(c.id);
        EXPECT_EQ(code, c.code) << std::hex << c.id;
        setLocaleParts(code);
        std::string language = "unset", country = "unset";
        EXPECT_TRUE(getLocaleLanguage(language));
        EXPECT_EQ(language, c.language) << code;
        EXPECT_EQ(getLocaleCountry(country), c.country != nullptr) << code;
        if (c.country) EXPECT_EQ(country, c.country) << code;
    }
}

TEST(LocaleCode, FormatAsDefaultTokens) {
    struct {
        TokenList tokens;
        bool requested;
    } cases[] = {
        {{L"app.exe"}, false},
        {{L"app.exe", L"-Dsun.locale.formatasdefault=true"}, true},
        {{L"-Dsun.locale.formatasdefault=true"}, true},  // index 0 counts too
        {{L"app.exe", L"-Dsun.locale.formatasdefault=TRUE"}, false},
        {{L"app.exe", L"-Dsun.locale.formatasdefault=true", L"-Dsun.locale.formatasdefault=no"}, false},
        {{L"app.exe", L"-Dsun.locale.formatasdefault=", L"-Dsun.locale.formatasdefault=true"}, true},
        {{L"app.exe", L"-Dsun.locale.formatasdefault=true", L"x", L"-Dsun.locale.formatasdefault=1"}, false},
        {{L"app.exe", L"-Dsun.locale.formatasdefault=true "}, false},
        {{L"app.exe", L"-Dsun.locale.formatasdefault"}, false},
    };
    for (const auto& c : cases) {
        std::wstring joined;
        for (const auto& t : c.tokens) joined += t + L" ";
        EXPECT_EQ(formatAsDefaultRequested(c.tokens), c.requested) << std::string(joined.begin(), joined.end());
    }
}

}  // namespace
