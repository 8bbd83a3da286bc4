// The usability test, the root search and emptyDirectory on the real file
// system, with candidate lists chosen by the test.
#include <windows.h>

#include <gtest/gtest.h>

#include "files/temp_dir.h"
#include "support/install_dir.h"

namespace {

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t buffer[MAX_PATH];
        GetTempPathW(MAX_PATH, buffer);
        root_ = std::wstring(buffer) + L"pluma-unit-temp-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(root_.c_str(), nullptr);
    }
    void TearDown() override { removeTree(root_); }

    static std::string ascii(const std::wstring& text) {
        std::string out;
        for (wchar_t c : text) out.push_back(c < 0x80 ? char(c) : '?');
        return out;
    }

    static bool isDirectory(const std::wstring& path) {
        DWORD attributes = GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }


    std::wstring root_;
};

TEST_F(TempDirTest, UsabilityOfDirectories) {
    CreateDirectoryW((root_ + L"existing").c_str(), nullptr);
    HANDLE file = CreateFileW((root_ + L"plain-file").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    struct Case {
        const wchar_t* name;
        bool create, usable;
    } cases[] = {
        {L"existing", false, true},
        {L"missing", false, false},
        {L"created", true, true},  // created by the test itself, then probed
        {L"no-parent\\deeper", true, false},
        {L"plain-file", true, false},
    };
    for (const Case& c : cases) {
        std::wstring dir = root_ + c.name;
        EXPECT_EQ(isUsableTempDirW(dir, c.create, true), c.usable) << ascii(c.name);
        EXPECT_EQ(isUsableTempDirA(ascii(dir), c.create, true), c.usable) << ascii(c.name);
    }
    EXPECT_TRUE(isDirectory(root_ + L"created"));
    EXPECT_FALSE(isUsableTempDirW(L"", true, true));
    EXPECT_FALSE(isUsableTempDirA("", true, true));
    // Probes leave nothing behind.
    EXPECT_TRUE(directoryEntries(root_ + L"existing\\").empty());
    EXPECT_TRUE(directoryEntries(root_ + L"created\\").empty());
}

TEST_F(TempDirTest, LongNameTheCodePageCannotHold) {
    const std::wstring dir = root_ + L"\u0412\u0440\u0435\u043c\u044f-\u4e34\u65f6";
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    wchar_t shortForm[MAX_PATH];
    DWORD n = GetShortPathNameW(dir.c_str(), shortForm, MAX_PATH);
    ASSERT_GT(n, 0u);
    const std::string narrowShort = ascii(std::wstring(shortForm, n));
    ASSERT_EQ(narrowShort.find('?'), std::string::npos) << narrowShort;

    EXPECT_TRUE(isUsableTempDirW(dir, false, true));
    EXPECT_FALSE(isUsableTempDirA(narrowShort, false, true));
    EXPECT_TRUE(isUsableTempDirA(narrowShort, false, false));
    EXPECT_TRUE(probeTempDirA(narrowShort));
}

TEST_F(TempDirTest, SearchTakesTheFirstUsableCandidate) {
    const std::wstring good = root_ + L"good";
    CreateDirectoryW(good.c_str(), nullptr);
    std::vector<TempRootCandidate<std::wstring>> candidates = {
        {1, root_ + L"missing-a", false, true},
        {2, root_ + L"no-parent\\x", true, true},
        {3, good, false, false},
        {4, root_ + L"no-parent\\y", true, false},
    };
    EXPECT_EQ(findTempRootW(false, candidates), good);
    EXPECT_FALSE(isDirectory(root_ + L"missing-a"));

    candidates.erase(candidates.begin() + 2);
    EXPECT_EQ(findTempRootW(false, candidates), L"");
    EXPECT_EQ(directoryEntries(root_), std::vector<std::wstring>{L"good"});
}

TEST_F(TempDirTest, EmptyDirectoryGoesTwoLevelsDeep) {
    for (const wchar_t* d : {L"top", L"top\\sub", L"top\\sub\\nested", L"top\\empty"}) {
        ASSERT_TRUE(CreateDirectoryW((root_ + d).c_str(), nullptr));
    }
    for (const wchar_t* f : {L"top\\a.jar", L"top\\sub\\b.jar", L"top\\sub\\nested\\c.jar"}) {
        HANDLE file = CreateFileW((root_ + f).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    emptyDirectory(ascii(root_) + "top", true);
    // The nested directory keeps its file, so it and its parent survive.
    EXPECT_EQ(directoryEntries(root_ + L"top\\"), std::vector<std::wstring>{L"sub"});
    EXPECT_EQ(directoryEntries(root_ + L"top\\sub\\"), std::vector<std::wstring>{L"nested"});
    EXPECT_EQ(directoryEntries(root_ + L"top\\sub\\nested\\"), std::vector<std::wstring>{L"c.jar"});

    // Without recursion a subdirectory with files stays.
    emptyDirectory(ascii(root_) + "top\\", false);
    EXPECT_EQ(directoryEntries(root_ + L"top\\"), std::vector<std::wstring>{L"sub"});
}

TEST_F(TempDirTest, EmptyDirectoryRefusesEmptyAndDotPaths) {
    ASSERT_TRUE(CreateDirectoryW((root_ + L"keep").c_str(), nullptr));
    HANDLE file = CreateFileW((root_ + L"keep\\x.jar").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW((root_ + L"keep").c_str()));
    for (const char* path : {"", ".", "..\\keep", ".\\"}) emptyDirectory(path, true);
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(directoryEntries(root_ + L"keep\\"), std::vector<std::wstring>{L"x.jar"});
}

}  // namespace
