// The usability test, the root search and emptyDirectory on the real file
// system, with candidate lists chosen by the test.
#include <windows.h>

#include <gtest/gtest.h>

#include <sddl.h>

#include "base/scoped_handle.h"
#include "base/user_security.h"
#include "files/owned_tree.h"
#include "files/temp_dir.h"
#include "support/directory_link.h"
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


    static void makeFile(const std::wstring& path, const char* text) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, text, DWORD(strlen(text)), &written, nullptr);
        CloseHandle(file);
    }

    std::wstring root_;
};

// The swap a user who can write the folder could time with an opportunistic
// lock: between the listing and the opening of its entries, the subfolder
// "zz" is renamed away and a link to the victim put at its name.
std::wstring swapFolder, swapVictim;
bool swapped = false;
void swapForLink(HANDLE) {
    if (swapped || swapFolder.empty()) return;
    swapped = true;
    MoveFileW((swapFolder + L"\\zz").c_str(), (swapFolder + L"\\zz-moved").c_str());
    makeDirectoryLink(swapFolder + L"\\zz", swapVictim);
}

TEST_F(TempDirTest, ALinkSwappedInAfterTheListingIsNotFollowed) {
    const std::wstring top = root_ + L"top", victim = root_ + L"victim";
    for (const std::wstring& d : {top, top + L"\\zz", victim}) ASSERT_TRUE(CreateDirectoryW(d.c_str(), nullptr));
    makeFile(top + L"\\a00.txt", "bait");
    makeFile(top + L"\\zz\\inner.txt", "ours");
    makeFile(victim + L"\\secret1.txt", "keep");
    makeFile(victim + L"\\secret2.txt", "keep");
    swapFolder = top;
    swapVictim = victim;
    swapped = false;
    setListedHook(swapForLink);
    const int left = emptyDirectory(ascii(top), true);
    setListedHook(nullptr);
    struct LinkRemoval {
        std::wstring link;
        ~LinkRemoval() { removeDirectoryLink(link); }
    } removeLinkAtEnd{top + L"\\zz"};
    ASSERT_TRUE(swapped);
    ASSERT_NE(GetFileAttributesW((top + L"\\zz").c_str()), INVALID_FILE_ATTRIBUTES) << "no link was made";
    EXPECT_EQ(directoryEntries(victim + L"\\"), (std::vector<std::wstring>{L"secret1.txt", L"secret2.txt"}));
    EXPECT_EQ(left, 1);  // the link, not the folder listed under its name
    EXPECT_EQ(GetFileAttributesW((top + L"\\a00.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    // The folder that was listed keeps its file: it is no longer in the tree.
    EXPECT_EQ(directoryEntries(top + L"\\zz-moved\\"), std::vector<std::wstring>{L"inner.txt"});
}

// A link that is already there when the folder is listed is never emptied.
TEST_F(TempDirTest, ALinkInsideIsNotEmptied) {
    const std::wstring top = root_ + L"top", victim = root_ + L"victim";
    for (const std::wstring& d : {top, victim}) ASSERT_TRUE(CreateDirectoryW(d.c_str(), nullptr));
    makeFile(victim + L"\\secret.txt", "keep");
    makeFile(top + L"\\a.jar", "ours");
    ASSERT_TRUE(makeDirectoryLink(top + L"\\link", victim));
    struct LinkRemoval {
        std::wstring link;
        ~LinkRemoval() { removeDirectoryLink(link); }
    } removeLinkAtEnd{top + L"\\link"};
    emptyDirectory(ascii(top), true);
    EXPECT_EQ(directoryEntries(victim + L"\\"), std::vector<std::wstring>{L"secret.txt"});
    EXPECT_EQ(GetFileAttributesW((top + L"\\a.jar").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Only a folder the user owns with the DACL the launcher gives its folders
// counts as the launcher's: one made with the default or a wider DACL does not.
TEST_F(TempDirTest, APrivateFolderIsRecognisedByItsOwnerAndDacl) {
    const std::wstring user = currentUserSid();
    ASSERT_FALSE(user.empty());
    struct Case {
        const wchar_t* name;
        std::wstring sddl;  // empty: the default the parent gives
        bool isPrivate;
    } cases[] = {
        {L"launcher", privateFolderSecurity(user), true},
        {L"default", L"", false},
        {L"everyone", L"D:P(A;OICI;FA;;;" + user + L")(A;OICI;FA;;;WD)", false},
        {L"system-only", L"D:P(A;OICI;FA;;;SY)", false},
    };
    for (const Case& c : cases) {
        SecurityDescriptor security(c.sddl);
        const std::wstring path = root_ + c.name;
        ASSERT_TRUE(CreateDirectoryW(path.c_str(), c.sddl.empty() ? nullptr : security.attributes())) << ascii(c.name);
        ScopedHandle held(CreateFileW(path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        ASSERT_TRUE(held.valid()) << ascii(c.name);
        EXPECT_EQ(isPrivateToUser(held.get(), user), c.isPrivate) << ascii(c.name);
        // Nobody else's folder is ever the user's.
        EXPECT_FALSE(isPrivateToUser(held.get(), L"S-1-5-21-1-2-3-4242")) << ascii(c.name);
    }
}

// Where the platform names no temporary folder that only SYSTEM can write,
// a LocalSystem launcher makes its own, and refuses one that someone made
// before it, or a link.
TEST_F(TempDirTest, ThePrivateTemporaryFolderOfASystemLauncher) {
    const std::wstring user = currentUserSid();
    const std::wstring made = root_ + L"made", planted = root_ + L"planted", linked = root_ + L"linked";
    for (const std::wstring& d : {made, planted, linked, root_ + L"elsewhere"}) {
        ASSERT_TRUE(CreateDirectoryW(d.c_str(), nullptr));
    }
    EXPECT_EQ(privateTempFolder(made, user), made + L"\\" + kPrivateTempFolderName + L"\\");
    // Again: the folder made before is the launcher's own.
    EXPECT_EQ(privateTempFolder(made + L"\\", user), made + L"\\" + kPrivateTempFolderName + L"\\");
    ASSERT_TRUE(CreateDirectoryW((planted + L"\\" + kPrivateTempFolderName).c_str(), nullptr));
    EXPECT_EQ(privateTempFolder(planted, user), L"");
    const std::wstring link = linked + L"\\" + kPrivateTempFolderName;
    ASSERT_TRUE(makeDirectoryLink(link, privateTempFolder(root_ + L"elsewhere", user)));
    struct LinkRemoval {
        std::wstring link;
        ~LinkRemoval() { removeDirectoryLink(link); }
    } removeLinkAtEnd{link};
    EXPECT_EQ(privateTempFolder(linked, user), L"");
}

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
