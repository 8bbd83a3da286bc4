// Judging one candidate: normalised path, version from the cache or from a
// run, range test, javaw.exe for GUI applications, and the Java home rules.
#include "base/config_store.h"
#include "format/config_keys.h"
#include "jvm/java_probe.h"
#include "jvm_test_support.h"

namespace {

class CheckJavaExe : public JvmTest {
protected:
    bool check(const std::wstring& javaExe, const char* min = "", const char* max = "", bool allowBeta = true,
               bool useCache = true) {
        path = narrow(javaExe);
        return checkJavaExe(path, version, versionOf(min), versionOf(max), allowBeta, useCache);
    }
    size_t runs(const std::wstring& relativeBinDir = L"jre\\bin") const { return dir.javaRuns(relativeBinDir).size(); }
    void touch(const std::wstring& file, uint64_t time) {
        HANDLE h = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        FILETIME ft = {DWORD(time), DWORD(time >> 32)};
        EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
        CloseHandle(h);
    }
    std::string path;
    std::string version;
};

TEST_F(CheckJavaExe, ProbesOnceThenUsesTheCache) {
    std::wstring exe = dir.makeJavaHome(L"jre", "java version \"1.8.0_151\"");
    {
        LogCapture log;
        ASSERT_TRUE(check(exe, "1.7"));
        EXPECT_EQ(version, "1.8.0_151");
        EXPECT_EQ(path, lowerNarrow(exe));
        EXPECT_EQ(log.lines(), (std::vector<std::string>{"checkJavaExe (" + narrow(exe) + ", [out], 2, 0, 1)",
                                                         "file exists", "Exit Code 0", "Java version: 1.8.0_151",
                                                         "got version from execution 1.8.0_151",
                                                         "checkJavaExe returning 1"}));
    }
    CacheEntry entry = cacheEntryOf(exe);
    ASSERT_TRUE(entry.exists);
    EXPECT_EQ(entry.timeType, DWORD(REG_BINARY));
    EXPECT_EQ(entry.time, fileTimeBytes(lastWriteTimeOf(exe)));
    EXPECT_EQ(entry.versionType, DWORD(REG_SZ));
    EXPECT_EQ(entry.version, "1.8.0_151");  // no terminating zero: the data length is the text length

    LogCapture log;
    ASSERT_TRUE(check(exe, "1.7"));
    EXPECT_EQ(version, "1.8.0_151");
    EXPECT_EQ(runs(), 1u) << "the second check started the executable again";
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"checkJavaExe (" + narrow(exe) + ", [out], 2, 0, 1)",
                                                     "file exists", "got version from registry 1.8.0_151",
                                                     "checkJavaExe returning 1"}));
}

// Entries that must not be trusted: the executable is run again and the entry rewritten.
TEST_F(CheckJavaExe, StaleOrUnusableEntriesAreProbedAgain) {
    struct Case {
        const char* name;
        int timeShift;           // added to the real last-write time
        size_t timeBytes;        // bytes of "LastWriteTime" written
        std::string cached;
    } cases[] = {
        {"changed last-write time", 1, 8, "1.8.0_151"},
        {"older last-write time", -1, 8, "1.8.0_151"},
        {"four-byte last-write time", 0, 4, "1.8.0_151"},
        {"1.7. from an earlier release", 0, 8, "1.7."},
        {"1.6. from an earlier release", 0, 8, "1.6."},
        {"failed-run marker", 0, 8, "1.0.0"},
        {"version longer than its buffer", 0, 8, "1.8." + std::string(7000, '1')},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::wstring home = L"home" + std::to_wstring(n++);
        std::wstring exe = dir.makeJavaHome(home, "java version \"1.7.0_80\"");
        std::string stamp = fileTimeBytes(lastWriteTimeOf(exe) + c.timeShift).substr(0, c.timeBytes);
        setRegistryValue(HKEY_CURRENT_USER, cacheKeyOf(exe), "LastWriteTime", REG_BINARY, stamp);
        setRegistryValue(HKEY_CURRENT_USER, cacheKeyOf(exe), "Version", REG_SZ, c.cached);

        EXPECT_TRUE(check(exe, "1.7")) << c.name;
        EXPECT_EQ(version, "1.7.0_80") << c.name;
        EXPECT_EQ(dir.javaRuns(home + L"\\bin").size(), 1u) << c.name;
        CacheEntry entry = cacheEntryOf(exe);
        EXPECT_EQ(entry.time, fileTimeBytes(lastWriteTimeOf(exe))) << c.name;
        EXPECT_EQ(entry.version, "1.7.0_80") << c.name;
    }
}

TEST_F(CheckJavaExe, ACurrentEntryIsTrustedWithoutARun) {
    std::wstring exe = dir.makeJavaHome(L"jre", "java version \"1.8.0_151\"");
    setRegistryValue(HKEY_CURRENT_USER, cacheKeyOf(exe), "LastWriteTime", REG_BINARY,
                     fileTimeBytes(lastWriteTimeOf(exe)));
    // Stored with and without a terminating zero: both read as the same text.
    for (std::string cached : {std::string("1.7.0_80"), std::string("1.7.0_80", 9)}) {
        setRegistryValue(HKEY_CURRENT_USER, cacheKeyOf(exe), "Version", REG_SZ, cached);
        EXPECT_TRUE(check(exe, "1.7", "1.7"));
        EXPECT_EQ(version, "1.7.0_80");
    }
    EXPECT_EQ(runs(), 0u);
}

TEST_F(CheckJavaExe, WithoutTheCacheItStillWritesIt) {
    std::wstring exe = dir.makeJavaHome(L"jre", "java version \"1.8.0_151\"");
    setRegistryValue(HKEY_CURRENT_USER, cacheKeyOf(exe), "LastWriteTime", REG_BINARY,
                     fileTimeBytes(lastWriteTimeOf(exe)));
    setRegistryValue(HKEY_CURRENT_USER, cacheKeyOf(exe), "Version", REG_SZ, "1.6.0_45");
    EXPECT_TRUE(check(exe, "1.7", "", true, false));
    EXPECT_EQ(version, "1.8.0_151");
    EXPECT_EQ(runs(), 1u);
    EXPECT_EQ(cacheEntryOf(exe).version, "1.8.0_151");
}

TEST_F(CheckJavaExe, FailedRunIsProbedAgainNextTime) {
    std::wstring exe = dir.makeJavaHome(L"jre", "java version \"1.8.0_151\"", 1);
    LogCapture log;
    EXPECT_FALSE(check(exe));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"checkJavaExe (" + narrow(exe) + ", [out], 0, 0, 1)",
                                                     "file exists", "Exit Code 1", "couldn't get version",
                                                     "checkJavaExe returning 0"}));
    EXPECT_EQ(cacheEntryOf(exe).version, "1.0.0");
    EXPECT_FALSE(check(exe));
    EXPECT_EQ(runs(), 2u);
}

TEST_F(CheckJavaExe, MissingFileLeavesTheVersionAlone) {
    version = "kept";
    path = narrow(dir.file(L"jre\\bin\\java.exe"));
    const std::string given = path;
    LogCapture log;
    EXPECT_FALSE(checkJavaExe(path, version, versionOf("1.7"), versionOf("1.8"), false, true));
    EXPECT_EQ(version, "kept");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"checkJavaExe (" + given + ", [out], 2, 2, 0)",
                                                     "file doesn't exist", "checkJavaExe returning 0"}));
}

TEST_F(CheckJavaExe, RefusedVersionsStayInTheBuffer) {
    struct {
        const char* line;
        bool allowBeta;
        bool prerelease;
    } cases[] = {
        {"java version \"1.6.0_45\"", true, false},
        {"java version \"1.9.0\"", true, false},
        {"java version \"1.8.0-ea\"", false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::wstring home = L"home" + std::to_wstring(n++);
        std::wstring exe = dir.makeJavaHome(home, c.line);
        LogCapture log;
        EXPECT_FALSE(check(exe, "1.7", "1.8", c.allowBeta)) << c.line;
        std::string expected = std::string(c.line).substr(14);
        expected.pop_back();
        EXPECT_EQ(version, expected) << c.line;
        EXPECT_EQ(contains(log.lines(), "beta vm not allowed"), c.prerelease) << c.line;
        EXPECT_EQ(cacheEntryOf(exe).version, expected) << "a refused version is still cached";
    }
}

TEST_F(CheckJavaExe, GuiApplicationsNeedJavaw) {
    configValues[ConfigKey::app_type] = "1";
    JavaHomeLayout withoutJavaw;
    withoutJavaw.errorLines = {"java version \"1.8.0_151\""};
    withoutJavaw.javaw = false;
    std::wstring bare = dir.makeJavaHome(L"bare", withoutJavaw);
    EXPECT_FALSE(check(bare, "1.7"));
    EXPECT_EQ(path, lowerNarrow(dir.file(L"bare\\bin\\javaw.exe")));

    std::wstring full = dir.makeJavaHome(L"full", "java version \"1.8.0_151\"");
    EXPECT_TRUE(check(full, "1.7"));
    EXPECT_EQ(path, lowerNarrow(dir.file(L"full\\bin\\javaw.exe")));
    EXPECT_EQ(version, "1.8.0_151");

    // A candidate that already names javaw.exe keeps that name.
    EXPECT_TRUE(check(dir.file(L"full\\bin\\javaw.exe"), "1.7"));
    EXPECT_EQ(path, lowerNarrow(dir.file(L"full\\bin\\javaw.exe")));

    configValues[ConfigKey::app_type] = "0";
    EXPECT_TRUE(check(bare, "1.7"));
    EXPECT_EQ(path, lowerNarrow(bare));
}

// A relative candidate belongs to the launcher's directory (here: the test
// program's), never to the current directory.
TEST_F(CheckJavaExe, RelativePathsBelongToTheLauncherDirectory) {
    const std::wstring name = L"Rel-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring launcherHome = testBinDir() + name;
    CreateDirectoryW(launcherHome.c_str(), nullptr);
    CreateDirectoryW((launcherHome + L"\\bin").c_str(), nullptr);
    CopyFileW((testBinDir() + L"testruntime-java.exe").c_str(), (launcherHome + L"\\bin\\java.exe").c_str(), FALSE);
    writeBytes(launcherHome + L"\\bin\\testruntime.cfg", "stderr=java version \"1.8.0_151\"\r\n");

    // The same relative path below the current directory holds another version.
    dir.makeJavaHome(name, "java version \"1.7.0_80\"");
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    SetCurrentDirectoryW(dir.path().c_str());
    bool ok = check(name + L"\\BIN\\Java.exe");
    SetCurrentDirectoryW(previous);
    removeTree(launcherHome);

    EXPECT_TRUE(ok);
    EXPECT_EQ(version, "1.8.0_151");
    EXPECT_EQ(path, lowerNarrow(launcherHome + L"\\bin\\java.exe"));
}

TEST_F(CheckJavaExe, JavaHomeLayouts) {
    struct Case {
        const char* name;
        bool laidOut;  // false: an empty directory
        bool privateJre;
        bool toolsJar;
        bool javac;
        bool jdkRequired;
        bool result;
        const wchar_t* exe;  // below the home
    } cases[] = {
        {"runtime", true, false, false, false, false, true, L"\\bin\\java.exe"},
        {"JDK with its own runtime", true, true, true, false, false, true, L"\\jre\\bin\\java.exe"},
        {"JDK required, JDK with its own runtime", true, true, true, false, true, true, L"\\jre\\bin\\java.exe"},
        {"JDK required, runtime", true, false, false, false, true, false, L"\\jre\\bin\\java.exe"},
        {"JDK required, JDK without its own runtime", true, false, true, false, true, true, L"\\jre\\bin\\java.exe"},
        {"JDK required, JDK of Java 9 and later", true, false, false, true, true, true, L"\\bin\\java.exe"},
        {"JDK required, tools.jar before javac.exe", true, true, true, true, true, true, L"\\jre\\bin\\java.exe"},
        {"JDK of Java 9 and later", true, false, false, true, false, true, L"\\bin\\java.exe"},
        {"empty home", false, false, false, false, false, true, L"\\bin\\java.exe"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::wstring relative = L"home" + std::to_wstring(n++);
        const std::wstring home = dir.file(relative);
        if (c.laidOut) {
            JavaHomeLayout layout;
            layout.privateJre = c.privateJre;
            layout.toolsJar = c.toolsJar;
            layout.javac = c.javac;
            dir.makeJavaHome(relative, layout);
        } else {
            dir.makeDir(relative);
        }
        configValues[ConfigKey::jdk_required] = c.jdkRequired ? "1" : "0";
        std::string exe;
        EXPECT_EQ(javaExeForHome(exe, narrow(home)), c.result) << c.name;
        EXPECT_EQ(exe, narrow(home + c.exe)) << c.name;
    }
}

// With a JDK required, a home without tools.jar is refused before anything runs.
TEST_F(CheckJavaExe, JdkRequiredRefusesBeforeProbing) {
    configValues[ConfigKey::jdk_required] = "1";
    JavaHomeLayout layout;
    layout.errorLines = {"java version \"1.8.0_151\""};
    layout.privateJre = true;
    dir.makeJavaHome(L"jre8", layout);
    std::string exe;
    EXPECT_FALSE(javaExeForHome(exe, narrow(dir.file(L"jre8"))));
    EXPECT_EQ(runs(L"jre8\\jre\\bin"), 0u);

    // Without the requirement, a home without any java.exe fails in the check.
    configValues[ConfigKey::jdk_required] = "0";
    ASSERT_TRUE(javaExeForHome(exe, narrow(dir.file(L"nothing"))));
    LogCapture log;
    EXPECT_FALSE(checkJavaExe(exe, version, {}, {}, true, true));
    EXPECT_TRUE(contains(log.lines(), "file doesn't exist"));
}

}  // namespace
