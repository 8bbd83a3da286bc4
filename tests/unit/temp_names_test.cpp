#include <gtest/gtest.h>

#include <set>

#include "files/temp_names.h"

namespace {

TempRootSources<std::string> allSources() {
    TempRootSources<std::string> s;
    s.tempPath = "T:\\tmp\\";
    s.userProfile = "U:\\prof";
    s.homeDrive = "H:";
    s.homePath = "\\home";
    s.shortTempPath = "T:\\TMP~1\\";
    s.shortUserProfileTemp = "U:\\PROF~1\\AppData\\Local\\Temp";
    s.shortHomeDirectory = "H:\\HOME~1";
    return s;
}

std::vector<int> rows(const std::vector<TempRootCandidate<std::string>>& candidates) {
    std::vector<int> out;
    for (const auto& c : candidates) out.push_back(c.row);
    return out;
}

// Only the user's own folders: first as they are, then by their short
// names, then as they are without the long-name test.
TEST(TempRootCandidates, NineRowsInOrderWithTheirFlags) {
    struct Row {
        const char* path;
        bool create, longName;
    } expected[] = {
        {"T:\\tmp\\", true, true},
        {"U:\\prof\\AppData\\Local\\Temp", false, true},
        {"H:\\home", false, true},
        {"T:\\TMP~1\\", false, false},
        {"U:\\PROF~1\\AppData\\Local\\Temp", false, false},
        {"H:\\HOME~1", false, false},
        {"T:\\tmp\\", true, false},
        {"U:\\prof\\AppData\\Local\\Temp", false, false},
        {"H:\\home", false, false},
    };
    auto candidates = tempRootCandidates(allSources());
    ASSERT_EQ(candidates.size(), 9u);
    for (size_t i = 0; i < candidates.size(); ++i) {
        EXPECT_EQ(candidates[i].row, int(i + 1));
        EXPECT_EQ(candidates[i].path, expected[i].path) << "row " << i + 1;
        EXPECT_EQ(candidates[i].create, expected[i].create) << "row " << i + 1;
        EXPECT_EQ(candidates[i].longName, expected[i].longName) << "row " << i + 1;
    }
}

TEST(TempRootCandidates, RowsWithoutTheirSourceAreSkipped) {
    struct Case {
        const char* name;
        void (*change)(TempRootSources<std::string>&);
        std::vector<int> rows;
    } cases[] = {
        {"no temp path", [](TempRootSources<std::string>& s) { s.tempPath.reset(); }, {2, 3, 4, 5, 6, 8, 9}},
        {"no USERPROFILE", [](TempRootSources<std::string>& s) { s.userProfile.reset(); }, {1, 3, 4, 5, 6, 7, 9}},
        {"HOMEDRIVE without HOMEPATH", [](TempRootSources<std::string>& s) { s.homePath.reset(); },
         {1, 2, 4, 5, 6, 7, 8}},
        {"HOMEPATH without HOMEDRIVE", [](TempRootSources<std::string>& s) { s.homeDrive.reset(); },
         {1, 2, 4, 5, 6, 7, 8}},
        {"no short names", [](TempRootSources<std::string>& s) {
             s.shortTempPath.reset();
             s.shortUserProfileTemp.reset();
             s.shortHomeDirectory.reset();
         }, {1, 2, 3, 7, 8, 9}},
        // No machine-wide folder stands in for the user's own.
        {"nothing at all", [](TempRootSources<std::string>& s) { s = TempRootSources<std::string>(); }, {}},
        // The suffix would not fit a path buffer: skipped rather than cut.
        {"USERPROFILE too long", [](TempRootSources<std::string>& s) { s.userProfile = std::string(5990, 'u'); },
         {1, 3, 4, 5, 6, 7, 9}},
    };
    for (const Case& c : cases) {
        TempRootSources<std::string> s = allSources();
        c.change(s);
        EXPECT_EQ(rows(tempRootCandidates(s)), c.rows) << c.name;
    }
}

TEST(TempRootCandidates, WideFormBuildsTheSameRows) {
    TempRootSources<std::wstring> s;
    s.userProfile = L"C:\\Users\\\u0416";
    s.homeDrive = L"C:";
    s.homePath = L"\\Users\\\u0416";
    auto candidates = tempRootCandidates(s);
    ASSERT_EQ(candidates.size(), 4u);
    EXPECT_EQ(candidates[0].path, L"C:\\Users\\\u0416\\AppData\\Local\\Temp");
    EXPECT_EQ(candidates[1].path, L"C:\\Users\\\u0416");
    EXPECT_EQ(candidates[2].row, 8);
    EXPECT_EQ(candidates[3].row, 9);
}

// A root whose long name the code page cannot hold fails every row with the
// long-name test; its short name is taken before the name itself, which
// comes only when every other row failed.
TEST(TempRootSearch, UnrepresentableLongNameOnlyAfterEveryOtherRow) {
    const std::string unrepresentable = "T:\\tmp\\";
    struct Case {
        const char* name;
        std::set<std::string> writable;
        std::string expected;
    } cases[] = {
        {"only the temporary path", {unrepresentable}, unrepresentable},
        {"profile temp also writable", {unrepresentable, "U:\\prof\\AppData\\Local\\Temp"},
         "U:\\prof\\AppData\\Local\\Temp"},
        {"its short name also usable", {unrepresentable, "T:\\TMP~1\\"}, "T:\\TMP~1\\"},
        {"the short name of the home directory usable", {unrepresentable, "H:\\HOME~1"}, "H:\\HOME~1"},
        {"nothing writable", {}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        auto usable = [&](const std::string& path, bool, bool longName) {
            asked.push_back(path);
            if (longName && path == unrepresentable) return false;
            return c.writable.count(path) > 0;
        };
        EXPECT_EQ(searchTempRoot<std::string>(tempRootCandidates(allSources()), usable), c.expected) << c.name;
        if (c.expected.empty()) EXPECT_EQ(asked.size(), 9u) << c.name;
    }
}

TEST(TempRootSearch, StopsAtTheFirstUsableCandidate) {
    int asked = 0;
    auto usable = [&](const std::wstring& path, bool create, bool longName) {
        ++asked;
        return path == L"H:\\home" && !create && longName;
    };
    TempRootSources<std::wstring> s;
    s.tempPath = L"T:\\";
    s.homeDrive = L"H:";
    s.homePath = L"\\home";
    EXPECT_EQ(searchTempRoot<std::wstring>(tempRootCandidates(s), usable), L"H:\\home");
    EXPECT_EQ(asked, 2);
}

TEST(TempRootCache, KeepsTheFirstRootButNotAnEmptyResult) {
    TempRootCache<std::wstring> cache;
    int searches = 0;
    std::wstring next;
    auto search = [&] {
        ++searches;
        return next;
    };
    EXPECT_EQ(cache.get(search), L"");
    EXPECT_EQ(cache.get(search), L"");
    EXPECT_EQ(searches, 2);
    next = L"C:\\first";
    EXPECT_EQ(cache.get(search), L"C:\\first");
    next = L"C:\\second";
    EXPECT_EQ(cache.get(search), L"C:\\first");
    EXPECT_EQ(searches, 3);
}

TEST(TempNames, ComposedNames) {
    // No separator handling: a root with a trailing backslash gets a doubled one.
    EXPECT_EQ(probeDirectoryName(std::string("C:\\t\\"), 12, 345), "C:\\t\\\\plmtw12345");
    EXPECT_EQ(probeDirectoryName(std::string("C:\\t"), 4000, 0), "C:\\t\\plmtw40000");
    EXPECT_EQ(probeDirectoryName(std::wstring(L"C:\\\u0416"), -3, 32767), L"C:\\\u0416\\plmtw-332767");

    struct {
        const char* root;
        const char* name;
    } fallback[] = {{"C:\\t", "C:\\t\\plm77"}, {"C:\\t\\", "C:\\t\\plm77"}, {"C:/t/", "C:/t/plm77"}};
    for (const auto& c : fallback) EXPECT_EQ(fallbackTempFileName(c.root, 77), c.name) << c.root;

    EXPECT_EQ(launcherTempDirName("C:\\Users\\a\\AppData\\Local\\Temp\\plm3F2A.tmp", 1700000000),
              "C:\\Users\\a\\AppData\\Local\\Temp\\plm3F2A.tmp_dir1700000000");
    EXPECT_EQ(launcherTempDirName("C:\\t\\plm1", -2), "C:\\t\\plm1_dir-2");
}

// Only names the launcher composes are looked at by a later start.
TEST(TempNames, RunDirectoryNames) {
    struct {
        const char* name;
        bool run;
    } cases[] = {
        {"plm3F2A.tmp_dir1700000000", true},
        {"plma.tmp_dir-5", true},
        {"plm123_dir0", true},  // the fallback name of a failed unique file
        {"plm3F2A.tmp_dir", false},  // no seconds
        {"plm3F2A.tmp_dir12x", false},
        {"plm3F2A.tmp_dir--1", false},
        {"plm_dir1", false},
        {"xplm1.tmp_dir1", false},
        {"plm1.tmp_dir1\\..", false},
        {"plm1.tmp_dir1 ", false},
        {"plm1.tmp", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isRunDirectoryName(c.name), c.run) << c.name;
}

TEST(TempNames, RunMarkerRoundTripAndRefusals) {
    const RunMarker run{0x01DB123456789ABCull};
    const std::string bytes = runMarkerBytes(run);
    EXPECT_EQ(bytes.size(), kRunMarkerBytes);
    EXPECT_EQ(bytes.compare(0, 8, "plmrun1\n"), 0);
    RunMarker read;
    ASSERT_TRUE(parseRunMarker(bytes, read));
    EXPECT_EQ(read.processId, run.processId);

    std::string otherHead = bytes;
    otherHead[0] = 'q';
    for (const std::string& bad : {std::string(), bytes.substr(0, 15), bytes + "x", otherHead}) {
        RunMarker untouched{1};
        EXPECT_FALSE(parseRunMarker(bad, untouched)) << bad.size();
        EXPECT_EQ(untouched.processId, 1u);
    }
}

}  // namespace
