#include <gtest/gtest.h>

#include <string>

#include "launch/exact_properties.h"

namespace {

TEST(ExactProperties, PropertyOptionsSplitAtTheFirstEquals) {
    struct Case {
        const wchar_t* option;
        bool property;
        const wchar_t* name;
        const wchar_t* value;
    } cases[] = {
        {L"-Dacme.greeting=Gr\u00fc\u00dfe", true, L"acme.greeting", L"Gr\u00fc\u00dfe"},
        {L"-Da=b=c", true, L"a", L"b=c"},
        {L"-Dflag", true, L"flag", L""},
        {L"-Dx=", true, L"x", L""},
        {L"-D=v", false, L"", L""},
        {L"-D", false, L"", L""},
        {L"-Xmx1g", false, L"", L""},
        {L"-javaagent:C:\\\u65e5\u672c\\a.jar", false, L"", L""},
    };
    for (const Case& c : cases) {
        std::wstring name, value;
        ASSERT_EQ(splitPropertyOption(c.option, name, value), c.property) << c.property;
        if (!c.property) continue;
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(value, c.value);
    }
}

TEST(ExactProperties, EntriesArePlainAsciiWhateverTheText) {
    std::string list;
    appendExactProperty(list, "acme.ru", "\xd0\x9f\xd1\x80\xd0\xb8");  // "При"
    appendExactProperty(list, "acme.ja", "\xe6\x97\xa5\xe6\x9c\xac");  // "日本"
    appendExactProperty(list, "a=b", "x;y=z% C:\\d");
    EXPECT_EQ(list, "acme.ru=%D0%9F%D1%80%D0%B8;acme.ja=%E6%97%A5%E6%9C%AC;a%3Db=x%3By%3Dz%25%20C:\\d");
}

}  // namespace
