#include <gtest/gtest.h>

#include <string>

#include "launch/exact_properties.h"
#include "support/fixtures.h"

namespace {

// The shared table (tests/fixtures/exact-properties.txt): each option gives its entry, or none.
TEST(ExactProperties, TheSharedTableOfOptionsAndEntries) {
    const auto rows = fixtureTable("exact-properties.txt");
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 4u) << row[0];
        if (row[0] == "-") continue;
        std::string list;
        EXPECT_EQ(appendExactProperty(list, fixtureBytes(row[0])), row[1] != "-") << row[0];
        EXPECT_EQ(list, row[1] == "-" ? "" : row[1]) << row[0];
    }
}

// A later plain "-D" of a name takes that name's entries out; others stay.
TEST(ExactProperties, ALaterPlainOptionDropsTheEntriesOfItsName) {
    struct Case {
        const char* list;
        const char* option;
        bool dropped;
        const char* left;
    } cases[] = {
        {"acme.mode=%C5%8Ckami", "-Dacme.mode=safe", true, ""},
        {"a=1;acme.mode=%C5%8Ckami;b=2;acme.mode=x", "-Dacme.mode=safe", true, "a=1;b=2"},
        {"acme.mode2=1;acme.mod=2", "-Dacme.mode=safe", false, "acme.mode2=1;acme.mod=2"},
        {"%C3%A4=1;a=2", "-D\xc3\xa4=plain", true, "a=2"},  // a name the code page holds too
        {"flag=;a=1", "-Dflag", true, "a=1"},
        {"a=1", "-Xmx1g", false, "a=1"},
        {"", "-Da=1", false, ""},
    };
    for (const Case& c : cases) {
        std::string list = c.list;
        EXPECT_EQ(dropExactProperty(list, c.option), c.dropped) << c.list << " " << c.option;
        EXPECT_EQ(list, c.left) << c.list << " " << c.option;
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
