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

TEST(PathText, AbsoluteSearchPathEntries) {
    struct {
        const char* value;
        std::vector<std::string> entries;
    } cases[] = {
        {"C:\\Windows\\system32;C:\\Windows", {"C:\\Windows\\system32", "C:\\Windows"}},
        {";;.;bin;..\\jre\\bin;C:\\java\\bin;", {"C:\\java\\bin"}},
        {"c:jre\\bin;\\jre\\bin;C:", {}},
        {"\\\\server\\share\\bin;d:/java/bin;C:\\", {"\\\\server\\share\\bin", "d:/java/bin", "C:\\"}},
        {"\"C:\\Program Files\\Java\\bin\";1:\\x", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(absolutePathEntries(std::string(c.value)), c.entries) << c.value;
    EXPECT_EQ(absolutePathEntries(std::wstring(L".;C:\\\u0416;x")), std::vector<std::wstring>{L"C:\\\u0416"});
}

TEST(PathText, LongPathPrefix) {
    struct {
        const wchar_t* path;
        const wchar_t* longForm;
    } cases[] = {
        {L"C:\\apps\\acme\\jre\\bin\\java.exe", L"\\\\?\\C:\\apps\\acme\\jre\\bin\\java.exe"},
        {L"z:\\x", L"\\\\?\\z:\\x"},
        {L"\\\\server\\share\\acme", L"\\\\?\\UNC\\server\\share\\acme"},
        {L"\\\\?\\C:\\already", L"\\\\?\\C:\\already"},
        {L"\\\\.\\pipe\\name", L"\\\\.\\pipe\\name"},
        {L"relative\\path", L"relative\\path"},
        {L"C:relative", L"C:relative"},
        {L"\\rooted", L"\\rooted"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(withLongPathPrefix(c.path), c.longForm) << std::wstring(c.path).size();
}
