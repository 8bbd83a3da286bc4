#include <gtest/gtest.h>

#include <string>

#include "launch/exact_properties.h"

namespace {

TEST(ExactProperties, EachPropertyOptionBecomesAnEntryOfPlainAscii) {
    struct Case {
        const char* option;  // UTF-8
        bool property;
        const char* entry;
    } cases[] = {
        {"-Dacme.ru=\xd0\x9f\xd1\x80\xd0\xb8", true, "acme.ru=%D0%9F%D1%80%D0%B8"},  // "При"
        {"-Dacme.ja=\xe6\x97\xa5\xe6\x9c\xac", true, "acme.ja=%E6%97%A5%E6%9C%AC"},  // "日本"
        // The first "=" ends the name; the others, ";", "%" and blanks are written as bytes.
        {"-Da=x;y=z% C:\\d", true, "a=x%3By%3Dz%25%20C:\\d"},
        {"-Dflag", true, "flag="},
        {"-D\xc3\xa4=", true, "%C3%A4="},
        {"-D=v", false, ""},
        {"-D", false, ""},
        {"-Xmx1g", false, ""},
        {"-javaagent:C:\\\xe6\x97\xa5\\a.jar", false, ""},
    };
    for (const Case& c : cases) {
        std::string list;
        EXPECT_EQ(appendExactProperty(list, c.option), c.property) << c.option;
        EXPECT_EQ(list, c.entry) << c.option;
    }
}

TEST(ExactProperties, EntriesAreSeparatedBySemicolons) {
    std::string list;
    ASSERT_TRUE(appendExactProperty(list, "-Da=1"));
    ASSERT_FALSE(appendExactProperty(list, "-Xss1m"));
    ASSERT_TRUE(appendExactProperty(list, "-Db=2"));
    EXPECT_EQ(list, "a=1;b=2");
}

}  // namespace
