#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"

namespace {

using Strings = std::vector<std::string>;

// The one splitter of ";" lists: path lists, class-path entries, included
// file names, the search sequence, registry directory lists.
TEST(TextHelpers, SplitListKeepsNonEmptyPieces) {
    struct Case {
        const char* list;
        Strings pieces;
    } cases[] = {
        {"", {}},
        {";;;", {}},
        {"a", {"a"}},
        {"only.jar", {"only.jar"}},
        {"a;b", {"a", "b"}},
        {";a;;b;", {"a", "b"}},
        {";;a;;;b;;", {"a", "b"}},
        {"a.jar;;lib\\b.jar;", {"a.jar", "lib\\b.jar"}},
        {"x\\y\\z.jar;c", {"x\\y\\z.jar", "c"}},
        {"A1lib\\a.jar;E0CP;", {"A1lib\\a.jar", "E0CP"}},
        {"B.\\jre;Y;EJAVA_HOME;EJDK_HOME;", {"B.\\jre", "Y", "EJAVA_HOME", "EJDK_HOME"}},
        {" ; ", {" ", " "}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitList(c.list), c.pieces) << c.list;
    EXPECT_EQ(splitList("a,,b;c,", ','), (Strings{"a", "b;c"}));
}

TEST(TextHelpers, PrefixAndSuffix) {
    EXPECT_TRUE(startsWith(std::string("__twl_lang_restart x"), "__twl_lang_restart"));
    EXPECT_FALSE(startsWith(std::string("__twl_lang"), "__twl_lang_restart"));
    EXPECT_TRUE(startsWith(std::wstring(L"-Jx"), L"-J"));
    EXPECT_FALSE(startsWith(std::wstring(L"x-J"), L"-J"));
    EXPECT_TRUE(startsWith(std::string("any"), ""));
    EXPECT_TRUE(endsWith(std::string("C:\\jre\\bin\\javaw.exe"), "javaw.exe"));
    EXPECT_FALSE(endsWith(std::string("C:\\jre\\bin\\java.exe"), "javaw.exe"));
    EXPECT_FALSE(endsWith(std::string("w.exe"), "javaw.exe"));
    EXPECT_TRUE(endsWith(std::string(""), ""));
}

TEST(TextHelpers, CutToCapacityKeepsRoomForTheTerminator) {
    struct Case {
        std::string text;
        size_t capacity;
        std::string kept;
        bool cut;
    } cases[] = {
        {"abcdef", 4, "abc", true},
        {"abc", 4, "abc", false},
        {"abcd", 4, "abc", true},
        {"", 1, "", false},
        {"a", 1, "", true},
        {"abc", 0, "abc", false},  // no buffer at all: nothing to cut to
    };
    for (Case c : cases) {
        EXPECT_EQ(cutTo(c.text, c.capacity), c.kept) << c.text << " " << c.capacity;
        EXPECT_EQ(cutToCapacity(c.text, c.capacity), c.cut) << c.text << " " << c.capacity;
        EXPECT_EQ(c.text, c.kept);
    }
    std::wstring wide(10, L'x');
    EXPECT_TRUE(cutToCapacity(wide, 6));
    EXPECT_EQ(wide, L"xxxxx");
}

}  // namespace
