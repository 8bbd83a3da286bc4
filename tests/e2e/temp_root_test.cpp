// The temporary root search as a launched process sees it, steered through
// its environment (TMP/TEMP, USERPROFILE, HOMEDRIVE/HOMEPATH) and the file
// system. The wide root shows where the log goes.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <set>

#include "support/install_dir.h"
#include "support/user_sid.h"
#include "support/text.h"

namespace {

std::wstring withoutSlash(std::wstring path) {
    if (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}

std::wstring windowsTemp() {
    wchar_t buffer[MAX_PATH];
    UINT n = GetWindowsDirectoryW(buffer, MAX_PATH);
    return std::wstring(buffer, n) + L"\\temp\\";
}

std::set<std::wstring> logsIn(const std::wstring& dir) {
    std::vector<std::wstring> logs = directoryEntries(dir, L"twl_nlog_*.log");
    return std::set<std::wstring>(logs.begin(), logs.end());
}

std::string fileText(const std::wstring& path) {
    std::vector<uint8_t> bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> linesWithPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& line : lines) {
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    }
    return out;
}

// The accounts that the file's access list lets in.
bool allowedSids(const std::wstring& path, std::vector<std::string>& sids) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry)) break;
        const ACCESS_ALLOWED_ACE* ace = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if (ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE) {
            sids.push_back(sidText(const_cast<DWORD*>(&ace->SidStart)));
        }
    }
    LocalFree(descriptor);
    return dacl != nullptr;
}

const wchar_t kCyrillic[] = L"\u0412\u0440\u0435\u043c\u0435\u043d\u043d\u0430\u044f";
// Code page 1252 lacks "ā" and best-fits it to "a".
const wchar_t kBestFit[] = L"J\u0101n";
const wchar_t kLookAlike[] = L"Jan";

// One environment of the launched process and where both roots land. Paths
// are relative to the install directory, "<short>x" is the short form of x.
// Environment values: "" unsets, "<drive>" is the install directory's drive,
// "<path>x" its path without the drive followed by x, "<short>x" the short
// form of x.
struct RootCase {
    const char* name;
    std::vector<std::wstring> makeDirs;
    std::map<std::wstring, std::wstring> env;
    std::wstring wideDir;     // where the log goes
    std::wstring narrowRoot;  // the root of the launcher temporary directory, as logged
};

std::wstring shortForm(const std::wstring& path) {
    wchar_t buffer[MAX_PATH];
    DWORD n = GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

TEST(TempRoot, BothRootsFollowTheSearchOrder) {
    const std::wstring cyrillic = std::wstring(L"long-") + kCyrillic;
    const std::vector<std::wstring> profile = {L"profile", L"profile\\AppData", L"profile\\AppData\\Local",
                                               L"profile\\AppData\\Local\\Temp"};
    const std::wstring profileTemp = L"profile\\AppData\\Local\\Temp";
    const std::vector<RootCase> cases = {
        {"row 1 creates a missing temporary path",
         {},
         {{L"TMP", L"fresh"}, {L"TEMP", L"fresh"}},
         L"fresh\\",
         L"fresh\\"},
        // The narrow temporary path is the long name with "?" for what the code page lacks.
        {"a long name the code page cannot hold: wide row 1, narrow row 2",
         {cyrillic, L"profile", L"profile\\AppData", L"profile\\AppData\\Local", profileTemp},
         {{L"TMP", cyrillic}, {L"TEMP", cyrillic}, {L"USERPROFILE", L"profile"}},
         cyrillic + L"\\",
         profileTemp},
        // Its short form is plain ASCII, but the long-name test still rejects it in narrow row 1.
        {"the short form of that long name: wide row 1, narrow row 2",
         {cyrillic, L"profile", L"profile\\AppData", L"profile\\AppData\\Local", profileTemp},
         {{L"TMP", L"<short>" + cyrillic}, {L"TEMP", L"<short>" + cyrillic}, {L"USERPROFILE", L"profile"}},
         cyrillic + L"\\",
         profileTemp},
        {"row 2: USERPROFILE temp",
         profile,
         {{L"TMP", L"gone\\deeper"}, {L"TEMP", L"gone\\deeper"}, {L"USERPROFILE", L"profile"}},
         profileTemp + L"\\",
         profileTemp},
        {"row 3: HOMEDRIVE and HOMEPATH",
         {L"home"},
         {{L"TMP", L"gone\\deeper"},
          {L"TEMP", L"gone\\deeper"},
          {L"USERPROFILE", L"gone"},
          {L"HOMEDRIVE", L"<drive>"},
          {L"HOMEPATH", L"<path>home"}},
         L"home\\",
         L"home"},
        // A user name the code page cannot hold is in all three folders: the
        // narrow root is the temporary path's short name, never a folder that
        // other users can write to, such as the Windows temp directory.
        {"a user name the code page cannot hold: narrow row 4, the short name",
         {cyrillic, cyrillic + L"\\AppData", cyrillic + L"\\AppData\\Local", cyrillic + L"\\AppData\\Local\\Temp",
          L"tmp-" + std::wstring(kCyrillic)},
         {{L"TMP", L"tmp-" + std::wstring(kCyrillic)},
          {L"TEMP", L"tmp-" + std::wstring(kCyrillic)},
          {L"USERPROFILE", cyrillic},
          {L"HOMEDRIVE", L"<drive>"},
          {L"HOMEPATH", L"<path>" + cyrillic}},
         L"tmp-" + std::wstring(kCyrillic) + L"\\",
         L"<short>tmp-" + std::wstring(kCyrillic) + L"\\"},
        // The narrow temporary path best-fits to another user's folder (Jān
        // as Jan): never that one, but the short name of the real one.
        {"a user name with a best-fit look-alike: narrow row 4, never the look-alike",
         {kBestFit, kLookAlike},
         {{L"TMP", kBestFit}, {L"TEMP", kBestFit}},
         std::wstring(kBestFit) + L"\\",
         L"<short>" + std::wstring(kBestFit) + L"\\"},
    };
    for (const RootCase& c : cases) {
        InstallDir dir;
        dir.config.addIncludedFile("lib\\a.jar", {1, 2, 3});
        ASSERT_TRUE(dir.pack());
        for (const auto& d : c.makeDirs) dir.makeDir(d);
        ProcessOptions options;
        options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
        for (const auto& kv : c.env) {
            if (kv.second.empty()) {
                options.unsetEnv.push_back(kv.first);
            } else if (kv.second == L"<drive>") {
                options.setEnv[kv.first] = dir.path().substr(0, 2);
            } else if (startsWith(kv.second, L"<path>")) {
                options.setEnv[kv.first] = dir.path().substr(2) + kv.second.substr(6);
            } else if (startsWith(kv.second, L"<short>")) {
                std::wstring shortPath = shortForm(dir.file(kv.second.substr(7)));
                ASSERT_FALSE(shortPath.empty()) << c.name;
                ASSERT_EQ(narrow(shortPath), std::string(shortPath.begin(), shortPath.end())) << c.name;
                options.setEnv[kv.first] = shortPath;
            } else {
                options.setEnv[kv.first] = withoutSlash(dir.file(kv.second));
            }
        }
        for (const wchar_t* name : {L"USERPROFILE", L"HOMEDRIVE", L"HOMEPATH"}) {
            if (!c.env.count(name)) options.unsetEnv.push_back(name);
        }
        const std::wstring wideDir = dir.file(c.wideDir);
        const std::wstring narrowRoot = startsWith(c.narrowRoot, L"<short>")
                                            ? shortForm(dir.file(c.narrowRoot.substr(7)))
                                            : dir.file(c.narrowRoot);
        ASSERT_FALSE(narrowRoot.empty()) << c.name;
        const std::set<std::wstring> before = logsIn(wideDir);
        const std::vector<std::wstring> sharedBefore = directoryEntries(windowsTemp());

        // What the running program finds in its launcher temporary directory.
        std::vector<uint8_t> jar;
        ProcessResult r = dir.runHeld(L"", options, [&](RunningProcess&) {
            const std::wstring root = narrowRoot.back() == L'\\' ? narrowRoot : narrowRoot + L"\\";
            const std::vector<std::wstring> made = directoryEntries(root, L"plm*.tmp_dir*");
            if (made.size() == 1) jar = readBytes(root + made[0] + L"\\lib\\a.jar");
        });
        EXPECT_EQ(r.exitCode, 0u) << c.name << ": " << r.err;

        std::vector<std::wstring> added;
        for (const auto& name : logsIn(wideDir)) {
            if (!before.count(name)) added.push_back(name);
        }
        ASSERT_EQ(added.size(), 1u) << c.name;
        const std::wstring logPath = wideDir + added[0];
        std::vector<std::string> lines = splitLogLines(fileText(logPath));
        EXPECT_TRUE(contains(lines, "extracting files done")) << c.name;
        // Every unique temporary name (the launcher directory's, the java.exe probe's) lies in the narrow root.
        std::vector<std::string> roots = linesWithPrefix(lines, "tempPath is ");
        ASSERT_FALSE(roots.empty()) << c.name;
        for (const auto& root : roots) EXPECT_EQ(root, narrow(narrowRoot)) << c.name;

        // The launcher temporary directory lies below the narrow root.
        std::vector<std::string> made = linesWithPrefix(lines, "Temp dir3: ");
        ASSERT_EQ(made.size(), 1u) << c.name;
        const std::wstring launcherDir = widen(made[0]);
        EXPECT_TRUE(startsWith(launcherDir, narrowRoot)) << c.name;
        EXPECT_TRUE(jar == std::vector<uint8_t>({1, 2, 3})) << c.name;
        EXPECT_EQ(directoryEntries(windowsTemp()), sharedBefore) << c.name;
        EXPECT_TRUE(logsIn(dir.tempRoot()).empty()) << c.name;
    }
}

// None of the user's own folders is usable: the launcher stops with message
// 1015 rather than put its files where other users can reach them.
TEST(TempRoot, NoMachineWideFolderStandsInForTheUsersOwn) {
    InstallDir dir;
    dir.config.addIncludedFile("lib\\a.jar", {1, 2, 3});
    ASSERT_TRUE(dir.pack());
    dir.makeDir(L"home");
    ProcessOptions options;
    options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
    options.setEnv[L"TMP"] = dir.file(L"gone\\deeper");
    options.setEnv[L"TEMP"] = dir.file(L"gone\\deeper");
    options.setEnv[L"USERPROFILE"] = dir.file(L"gone");
    options.setEnv[L"HOMEDRIVE"] = dir.path().substr(0, 2);  // without HOMEPATH: no home directory
    options.unsetEnv = {L"HOMEPATH"};
    const std::vector<std::wstring> sharedBefore = directoryEntries(windowsTemp());

    ProcessResult r = dir.run(L"", options);
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_NE(r.err.find("You must be at least Poweruser to run this program."), std::string::npos) << r.err;
    EXPECT_EQ(directoryEntries(windowsTemp()), sharedBefore);
    EXPECT_TRUE(directoryEntries(dir.path(), L"plm*").empty());
}

// The launcher's directory lets in only the user and SYSTEM: no entry for
// everyone, the users group or any other account.
TEST(TempRoot, LauncherTempDirIsPrivate) {
    InstallDir dir;
    dir.config.addIncludedFile("lib\\a.jar", {1, 2, 3});
    ASSERT_TRUE(dir.pack());
    const std::string user = currentUserSidText();
    ASSERT_FALSE(user.empty());
    ProcessResult r = dir.runHeld(L"", ProcessOptions(), [&](RunningProcess&) {
        std::vector<std::wstring> made = directoryEntries(dir.tempRoot(), L"plm*.tmp_dir*");
        ASSERT_EQ(made.size(), 1u);
        const std::wstring launcherDir = dir.tempRoot() + made[0];
        // (What is inside inherits the entries on Windows; Wine keeps no inherited entries.)
        std::vector<std::string> sids;
        ASSERT_TRUE(allowedSids(launcherDir, sids));
        EXPECT_FALSE(sids.empty());
        for (const std::string& sid : sids) EXPECT_TRUE(sid == user || sid == "S-1-5-18") << sid;
    });
    EXPECT_EQ(r.exitCode, 0u) << r.err;
}

// A root in which the unique file fits the platform's path limit for narrow
// names, but the directory beside it does not: the directory is created in
// its long form (it used to fail with error 206 and internal error 7), and
// removed in it at the end.
TEST(TempRoot, LauncherTempDirPastTheNarrowPathLimit) {
    InstallDir dir;
    dir.config.addIncludedFile("a.jar", {1});
    ASSERT_TRUE(dir.pack());
    std::wstring root = dir.path() + L"r";
    while (root.size() < 239) root += L'x';
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
    root += L'\\';  // 240 characters: the probe needs about 255, the directory 265
    ProcessOptions options;
    options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
    options.setEnv[L"TMP"] = withoutSlash(root);
    options.setEnv[L"TEMP"] = withoutSlash(root);

    ProcessResult r = dir.runHeld(L"", options, [&](RunningProcess&) {
        // While it runs: the unique file and the directory beside it, with the extracted file in it.
        EXPECT_EQ(directoryEntries(root, L"plm*").size(), 2u);
        const std::vector<std::wstring> dirs = directoryEntries(root, L"plm*.tmp_dir*");
        ASSERT_EQ(dirs.size(), 1u);
        EXPECT_EQ(directoryEntries(L"\\\\?\\" + root + dirs[0] + L"\\", L"a.jar").size(), 1u);
    });
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    std::vector<std::string> lines = splitLogLines(fileText(root + L"twl_nlog_1.log"));
    std::vector<std::string> created = linesWithPrefix(lines, "Temp dir3: ");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_GT(created[0].size(), 260u);  // the rest of the line: the directory's path
    EXPECT_TRUE(linesWithPrefix(lines, "Could not create dir (").empty());
    // After the run both are gone.
    EXPECT_TRUE(directoryEntries(root, L"plm*").empty());
}

}  // namespace
