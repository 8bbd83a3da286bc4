#include <gtest/gtest.h>

#include "files/path_text.h"

TEST(PathText, RelativeTest) {
    struct {
        const char* path;
        bool relative;
    } cases[] = {{"ab", true},         {"C:\\x", false}, {"\"C:\\x\"", false}, {"\\\\server\\share", false},
                 {"\\x\\y", true},      {"\"C:", true},   {"c:x", true},       {"", true},
                 {"lib\\a.jar", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(isRelativePathText(std::string(c.path)), c.relative) << c.path;
        std::wstring wide(c.path, c.path + std::char_traits<char>::length(c.path));
        EXPECT_EQ(isRelativePathText(wide), c.relative) << c.path;
    }
}

TEST(PathText, CollapseBackslashes) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"\\\\\\server", "\\\\server"}, {"\\\\server\\\\x", "\\\\server\\x"}, {"C:\\a\\\\\\b", "C:\\a\\b"},
                 {"a", "a"},                       {"", ""},                          {"x\\\\", "x\\"}};
    for (const auto& c : cases) {
        std::string s = c.in;
        collapseBackslashesText(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(PathText, DriveRoots) {
    for (const char* root : {"C:\\", "C:\\.", "C:\\.\\."}) EXPECT_TRUE(isDriveRootText(std::string(root))) << root;
    for (const char* other : {"C:", "C:\\x", "C", "", "C:\\..", "C:\\.\\"})
        EXPECT_FALSE(isDriveRootText(std::string(other))) << other;
}

TEST(PathText, LowersOnlyAsciiLetters) {
    std::wstring s = L"C:\\\u00C4PP\\X.JAR";
    lowerAsciiLetters(s);
    EXPECT_EQ(s, L"c:\\\u00C4pp\\x.jar");
}
