// The temporary root search as a launched process sees it, steered through
// its environment (TMP/TEMP, USERPROFILE, HOMEDRIVE/HOMEPATH) and the file
// system. The wide root shows where the log goes.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>

#include "support/install_dir.h"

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
    std::set<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((dir + L"twl_nlog_*.log").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.insert(entry.cFileName);
    while (FindNextFileW(find, &entry));
    FindClose(find);
    return names;
}

std::string fileText(const std::wstring& path) {
    std::vector<uint8_t> bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Where the wide root lands for one environment. Directories are relative to
// the install directory; "*" stands for the Windows temp directory.
struct RootCase {
    const char* name;
    std::vector<std::wstring> makeDirs;
    std::map<std::wstring, std::wstring> env;  // values relative to the install directory, "" = unset
    std::wstring expectedDir;
};

const wchar_t kCyrillic[] = L"\u0412\u0440\u0435\u043c\u0435\u043d\u043d\u0430\u044f";

TEST(TempRoot, WideRootFollowsTheSearchOrder) {
    const std::wstring cyrillic = std::wstring(L"long-") + kCyrillic;
    const std::vector<RootCase> cases = {
        {"row 1 creates a missing temporary path", {}, {{L"TMP", L"fresh"}, {L"TEMP", L"fresh"}}, L"fresh\\"},
        {"row 1 takes a long name the code page cannot hold",
         {cyrillic},
         {{L"TMP", cyrillic}, {L"TEMP", cyrillic}},
         cyrillic + L"\\"},
        {"row 2: USERPROFILE temp",
         {L"profile", L"profile\\AppData", L"profile\\AppData\\Local", L"profile\\AppData\\Local\\Temp"},
         {{L"TMP", L"gone\\deeper"}, {L"TEMP", L"gone\\deeper"}, {L"USERPROFILE", L"profile"}},
         L"profile\\AppData\\Local\\Temp\\"},
        {"row 3: HOMEDRIVE and HOMEPATH",
         {L"home"},
         {{L"TMP", L"gone\\deeper"},
          {L"TEMP", L"gone\\deeper"},
          {L"USERPROFILE", L"gone"},
          {L"HOMEDRIVE", L"<drive>"},
          {L"HOMEPATH", L"<path>home"}},
         L"home\\"},
        {"HOMEDRIVE without HOMEPATH skips row 3: the Windows temp directory",
         {L"home"},
         {{L"TMP", L"gone\\deeper"},
          {L"TEMP", L"gone\\deeper"},
          {L"USERPROFILE", L"gone"},
          {L"HOMEDRIVE", L"<drive>"},
          {L"HOMEPATH", L""}},
         L"*"},
    };
    for (const RootCase& c : cases) {
        InstallDir dir;
        ASSERT_TRUE(dir.pack());
        for (const auto& d : c.makeDirs) dir.makeDir(d);
        ProcessOptions options;
        options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
        for (const auto& kv : c.env) {
            if (kv.second.empty()) {
                options.unsetEnv.push_back(kv.first);
            } else if (kv.second == L"<drive>") {
                options.setEnv[kv.first] = dir.path().substr(0, 2);
            } else if (kv.second.rfind(L"<path>", 0) == 0) {
                options.setEnv[kv.first] = dir.path().substr(2) + kv.second.substr(6);
            } else {
                options.setEnv[kv.first] = withoutSlash(dir.file(kv.second));
            }
        }
        for (const wchar_t* name : {L"USERPROFILE", L"HOMEDRIVE", L"HOMEPATH"}) {
            if (!c.env.count(name)) options.unsetEnv.push_back(name);
        }
        const std::wstring expected = c.expectedDir == L"*" ? windowsTemp() : dir.file(c.expectedDir);
        const std::set<std::wstring> before = logsIn(expected);

        ProcessResult r = dir.run(L"", options);
        EXPECT_EQ(r.exitCode, 0u) << c.name << ": " << r.err;

        std::vector<std::wstring> added;
        for (const auto& name : logsIn(expected)) {
            if (!before.count(name)) added.push_back(name);
        }
        ASSERT_EQ(added.size(), 1u) << c.name;
        std::string log = fileText(expected + added[0]);
        EXPECT_NE(log.find("Started executable "), std::string::npos) << c.name;
        EXPECT_NE(log.find("number of sections: "), std::string::npos) << c.name;
        if (c.expectedDir == L"*") DeleteFileW((expected + added[0]).c_str());
        EXPECT_TRUE(logsIn(dir.tempRoot()).empty()) << c.name;
    }
}

}  // namespace
