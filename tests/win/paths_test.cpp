// The launcher's path helpers against the real file system: its own path
// and directory, existence tests, resolution and normalisation.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "files/paths.h"
#include "support/install_dir.h"

namespace {

std::string lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return s;
}

std::string binDirA() { return narrow(testBinDir()); }  // ASCII here

std::string parentOf(const std::string& dirWithSlash) {
    std::string d = dirWithSlash.substr(0, dirWithSlash.size() - 1);
    return d.substr(0, d.find_last_of('\\') + 1);
}

TEST(Paths, LauncherPathAndDirectories) {
    EXPECT_EQ(getLauncherPathW(), testBinDir() + L"win_tests.exe");
    EXPECT_EQ(getLauncherPathA(), binDirA() + "win_tests.exe");
    EXPECT_EQ(launcherDirA(), binDirA());
    EXPECT_EQ(launcherDirW(), testBinDir());
    EXPECT_EQ(launcherDirAW(), testBinDir());
}

TEST(Paths, DriveRootsExistWithoutTheDisk) {
    for (const char* root : {"C:\\", "C:\\.", "C:\\.\\.", "Q:\\"}) EXPECT_TRUE(fileExistsA(root)) << root;
    EXPECT_TRUE(fileExistsW(L"Q:\\."));
    EXPECT_FALSE(fileExistsA("Q:\\nothing-here"));
    EXPECT_TRUE(fileExistsA(binDirA() + "win_tests.exe"));
    EXPECT_TRUE(fileExistsA(binDirA() + "win_test?.exe"));  // a pattern is allowed
}

TEST(Paths, FindFileGivesTheLastWriteTime) {
    InstallDir dir;
    dir.write(L"stamp.txt", "x");
    FILETIME when = {0x12345678, 0x01D00000};
    HANDLE file = CreateFileW(dir.file(L"stamp.txt").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetFileTime(file, nullptr, nullptr, &when);
    CloseHandle(file);
    uint64_t stamp = 0;
    ASSERT_TRUE(findFileA(narrow(dir.file(L"stamp.txt")), &stamp));
    EXPECT_EQ(stamp, (uint64_t(when.dwHighDateTime) << 32) | when.dwLowDateTime);
}

// An entry as the listing gives it: the narrow name, and whether it is the short name.
struct Listed {
    std::string name;
    bool shortName;
    bool operator<(const Listed& o) const { return name < o.name; }
    bool operator==(const Listed& o) const { return name == o.name && shortName == o.shortName; }
};

void PrintTo(const Listed& entry, std::ostream* out) { *out << entry.name << (entry.shortName ? " (short)" : ""); }

std::vector<Listed> listed(const std::string& pattern, FoundEntries::Show show) {
    std::vector<Listed> entries;
    for (FoundEntries found(pattern, show); found.next();) entries.push_back({found.name(), found.isShortName()});
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string shortNameOf(const std::wstring& path) {
    wchar_t shortPath[MAX_PATH] = {0};
    const DWORD n = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
    const std::wstring full(shortPath, n < MAX_PATH ? n : 0);
    return narrow(full.substr(full.find_last_of(L'\\') + 1));
}

TEST(Paths, TheFolderListingNamesAnEntryExactlyOrByItsShortName) {
    // \u014C best-fits to O in code page 1252: the narrow call would name a look-alike.
    if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << GetACP();
    InstallDir install;
    const std::wstring folder = install.file(L"listing\\");
    install.makeDir(L"listing");
    for (const wchar_t* file : {L"a.jar", L"\u014Ckami.jar", L"notes.txt"}) {
        install.write(L"listing\\" + std::wstring(file), "");
    }
    install.makeDir(L"listing\\sub");
    install.makeDir(L"listing\\\u014Cdir");
    const std::string shortJar = shortNameOf(folder + L"\u014Ckami.jar");
    const std::string shortDir = shortNameOf(folder + L"\u014Cdir");
    ASSERT_FALSE(shortJar.empty());
    ASSERT_FALSE(shortDir.empty());
    const std::string root = narrow(folder);
    struct Case {
        const char* name;
        const char* pattern;
        FoundEntries::Show show;
        std::vector<Listed> expected;
    };
    const Case cases[] = {
        {"everything but . and ..", "*", FoundEntries::Show::All,
         {{"a.jar", false}, {"notes.txt", false}, {"sub", false}, {shortJar, true}, {shortDir, true}}},
        {"files only", "*", FoundEntries::Show::Files, {{"a.jar", false}, {"notes.txt", false}, {shortJar, true}}},
        {"folders only", "*", FoundEntries::Show::Directories, {{"sub", false}, {shortDir, true}}},
        {"a pattern", "*.jar", FoundEntries::Show::Files, {{"a.jar", false}, {shortJar, true}}},
        {"nothing matches", "*.zip", FoundEntries::Show::All, {}},
    };
    for (const Case& c : cases) {
        std::vector<Listed> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listed(root + c.pattern, c.show), expected) << c.name;
    }
    // A missing folder lists nothing.
    EXPECT_TRUE(listed(root + "missing\\*", FoundEntries::Show::All).empty());
}

TEST(Paths, ResolveAndNormalise) {
    std::string dir = binDirA();
    EXPECT_EQ(resolvePathA("lib\\\\a.jar"), dir + "lib\\a.jar");
    EXPECT_EQ(resolvePathA("C:\\x\\\\y"), "C:\\x\\y");
    EXPECT_EQ(resolvePathA(""), dir);
    std::string base = "C:\\base\\dir\\file.txt";
    EXPECT_EQ(resolvePathA("inc.vmoptions", &base), "C:\\base\\dir\\inc.vmoptions");
    EXPECT_EQ(normalizePathA("..\\Lib\\X.JAR", false), lower(parentOf(dir)) + "lib\\x.jar");
    EXPECT_EQ(normalizePathA("..\\Lib\\X.JAR", true), parentOf(dir) + "Lib\\X.JAR");
    EXPECT_EQ(normalizePathW(L"..", false, true), widen(parentOf(dir).substr(0, parentOf(dir).size() - 1)));
}

TEST(Paths, ReadFirstLine) {
    InstallDir dir;
    dir.write(L"crlf.txt", "first line\r\nsecond\r\n");
    dir.write(L"empty.txt", "");
    std::string line;
    EXPECT_TRUE(readFirstLine(line, _wfopen(dir.file(L"crlf.txt").c_str(), L"rt")));
    EXPECT_EQ(line, "first line");
    EXPECT_TRUE(readFirstLine(line, _wfopen(dir.file(L"crlf.txt").c_str(), L"rb")));
    EXPECT_EQ(line, "first line");  // both line-end characters go in binary mode too
    EXPECT_FALSE(readFirstLine(line, _wfopen(dir.file(L"empty.txt").c_str(), L"rt")));
    EXPECT_FALSE(readFirstLine(line, nullptr));
    // The file was closed: it can be deleted now.
    EXPECT_TRUE(DeleteFileW(dir.file(L"empty.txt").c_str()));
}

}  // namespace
