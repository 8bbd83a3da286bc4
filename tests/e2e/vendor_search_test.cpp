// Holds the registry lock (tests/e2e/CMakeLists.txt): it writes the vendors'
// keys of both roots, which every search with "V" or "Y" reads.
// The installed runtimes of current vendors end to end: a launcher whose
// search is "V" finds a runtime that only a vendor installer registered, or
// that was only unzipped into a known folder, takes the newest in range and
// reads versions from release files without running java.exe; and a JDK
// required is met by both forms of JDK.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "format/config_keys.h"
#include "support/install_dir.h"
#include "support/test_jvm.h"
#include "support/vendor_keys.h"

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), ::tolower);
    return text;
}

std::string releaseFile(const std::string& version) { return "JAVA_VERSION=\"" + version + "\"\n"; }

class VendorSearch : public ::testing::Test {
protected:
    void SetUp() override {
        clearVendorKeys();
        dir.withRuntime = false;
        dir.config.set(ConfigKey::jvm_search_sequence, "V");
        dir.config.set(ConfigKey::min_java_version, "1.8");
        for (const wchar_t* folder : {L"pf", L"local", L"profile", L"roaming"}) dir.makeDir(folder);
    }
    void TearDown() override { clearVendorKeys(); }

    // A home with the test JVM whose java.exe reports version; with its release file when release is set.
    std::wstring runtime(const std::wstring& relative, const std::string& version, bool release = true,
                         bool withJvm = true) {
        JavaHomeLayout layout;
        layout.errorLines = {"openjdk version \"" + version + "\" 2025-01-21"};
        layout.javac = true;
        if (release) layout.release = releaseFile(version);
        dir.makeJavaHome(relative, layout);
        if (withJvm) EXPECT_TRUE((TestJvmHome{dir.file(relative + L"\\")}.install()));
        return dir.file(relative);
    }
    size_t runsOf(const std::wstring& relative) { return dir.javaRuns(relative + L"\\bin").size(); }
    bool started(const std::wstring& relative) {
        return (TestJvmHome{dir.file(relative + L"\\")}).transcript().indexOf("JNI_CreateJavaVM") >= 0;
    }
    ProcessResult run(const std::wstring& plantedHome = L"", bool elevated = false) {
        ProcessOptions options;
        // The launcher's hook for the elevated case: the emulator's tokens
        // do not tell the two halves apart reliably.
        if (elevated) options.setEnv[L"PLUMA_ASSUME_ELEVATED"] = L"yes";
        if (!plantedHome.empty()) options.setEnv[L"PLANTED_HOME"] = plantedHome;
        options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
        // A 64-bit process under Wine takes ProgramFiles from ProgramW6432.
        options.setEnv[L"ProgramFiles"] = dir.file(L"pf");
        options.setEnv[L"ProgramW6432"] = dir.file(L"pf");
        options.setEnv[L"LOCALAPPDATA"] = dir.file(L"local");
        options.setEnv[L"USERPROFILE"] = dir.file(L"profile");
        return dir.run(L"", options);
    }
    std::vector<std::string> trials(int log = 1) {
        std::vector<std::string> out;
        for (const std::string& line : dir.logLines(log)) {
            if (line.rfind("Trying candidate ", 0) == 0) out.push_back(line);
        }
        return out;
    }

    InstallDir dir;
};

TEST_F(VendorSearch, OnlyAVendorInstallerRecord) {
    const std::wstring home = runtime(L"Temurin\\jdk-21.0.5.11-hotspot", "21.0.5");
    ASSERT_TRUE(writeVendorKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.5.11\\hotspot\\MSI",
                               "Path", narrow(home) + "\\"));
    ASSERT_TRUE(dir.pack());
    ProcessResult r = run();
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_TRUE(started(L"Temurin\\jdk-21.0.5.11-hotspot"));
    EXPECT_EQ(runsOf(L"Temurin\\jdk-21.0.5.11-hotspot"), 0u);
    EXPECT_EQ(trials(), (std::vector<std::string>{"Trying candidate 1 of 1: " + lower(narrow(home)) +
                                                  "\\bin\\java.exe 21.0.5"}));
}

// The review's case: a machine runtime, and two newer ones that the user's
// unelevated programs could plant, one also named by an environment
// variable. An elevated launcher takes the machine's; an unelevated one the
// variable's first.
TEST_F(VendorSearch, AnElevatedLauncherIgnoresPerUserRuntimes) {
    dir.config.set(ConfigKey::jvm_search_sequence, "EPLANTED_HOME;V");
    const std::wstring machine = runtime(L"pf\\Eclipse Adoptium\\jdk-17.0.9", "17.0.9");
    const std::wstring hkcu = runtime(L"roaming\\hkcu-planted", "98");
    runtime(L"local\\Programs\\notjava", "99");
    ASSERT_TRUE(writeVendorKey(HKEY_CURRENT_USER, "SOFTWARE\\Eclipse Adoptium\\JDK\\98.0.0.0\\hotspot\\MSI", "Path",
                               narrow(hkcu)));
    struct Case {
        const char* name;
        bool elevated;
        const wchar_t* started;
    };
    int log = 0;
    for (const Case& c : {Case{"elevated", true, L"pf\\Eclipse Adoptium\\jdk-17.0.9"},
                          Case{"unelevated", false, L"roaming\\hkcu-planted"}}) {
        for (const wchar_t* home : {L"pf\\Eclipse Adoptium\\jdk-17.0.9", L"roaming\\hkcu-planted",
                                    L"local\\Programs\\notjava"}) {
            DeleteFileW((TestJvmHome{dir.file(std::wstring(home) + L"\\")}).transcriptPath().c_str());
        }
        ASSERT_TRUE(dir.pack());
        ProcessResult r = run(hkcu, c.elevated);
        ++log;
        EXPECT_EQ(r.exitCode, 0u) << c.name << ": " << r.err;
        EXPECT_TRUE(started(c.started)) << c.name;
        const std::vector<std::string> lines = dir.logLines(log);
        for (const char* skipped : {"elevated: skipping the user's PLANTED_HOME", "elevated: skipping the vendors' HKCU keys",
                                    "elevated: skipping %LOCALAPPDATA%\\Programs\\*"}) {
            EXPECT_EQ(contains(lines, skipped), c.elevated) << c.name << ": " << skipped;
        }
        if (c.elevated) {
            EXPECT_EQ(trials(log), (std::vector<std::string>{"Trying candidate 1 of 1: " + lower(narrow(machine)) +
                                                             "\\bin\\java.exe 17.0.9"}));
        }
    }
}

TEST_F(VendorSearch, OnlyAnUnzippedJdk) {
    runtime(L"profile\\.jdks\\temurin-17.0.13", "17.0.13", false);
    ASSERT_TRUE(dir.pack());
    ProcessResult r = run();
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_TRUE(started(L"profile\\.jdks\\temurin-17.0.13"));
    EXPECT_EQ(runsOf(L"profile\\.jdks\\temurin-17.0.13"), 1u);  // no release file: asked once
}

// Of several, the newest in range; one that does not load passes the turn to the next.
TEST_F(VendorSearch, NewestInRangeFirst) {
    dir.config.set(ConfigKey::max_java_version, "21");
    runtime(L"pf\\Zulu\\zulu-11", "11.0.23");
    runtime(L"pf\\Java\\jdk-25", "25.0.1");
    runtime(L"pf\\BellSoft\\jdk-21-broken", "21.0.5", true, false);
    runtime(L"pf\\Microsoft\\jdk-17.0.13.11-hotspot", "17.0.13");
    runtime(L"local\\Programs\\Eclipse Adoptium\\jdk-17.0.2.8-hotspot", "17.0.2");
    ASSERT_TRUE(dir.pack());
    ProcessResult r = run();
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_TRUE(started(L"pf\\Microsoft\\jdk-17.0.13.11-hotspot"));
    const std::string pf = lower(narrow(dir.file(L"pf")));
    EXPECT_EQ(trials(), (std::vector<std::string>{
                            "Trying candidate 1 of 4: " + pf + "\\bellsoft\\jdk-21-broken\\bin\\java.exe 21.0.5",
                            "Trying candidate 2 of 4: " + pf + "\\microsoft\\jdk-17.0.13.11-hotspot\\bin\\java.exe 17.0.13",
                        }));
    for (const wchar_t* home : {L"pf\\Zulu\\zulu-11", L"pf\\Java\\jdk-25", L"pf\\BellSoft\\jdk-21-broken",
                                L"pf\\Microsoft\\jdk-17.0.13.11-hotspot",
                                L"local\\Programs\\Eclipse Adoptium\\jdk-17.0.2.8-hotspot"}) {
        EXPECT_EQ(runsOf(home), 0u) << narrow(home);
    }
}

// Many installed runtimes with release files: the first start runs no java.exe.
TEST_F(VendorSearch, ReleaseFilesSpareEveryRun) {
    std::vector<std::wstring> homes;
    for (int i = 1; i <= 12; ++i) {
        const std::wstring name = L"pf\\Eclipse Adoptium\\jdk-17.0." + std::to_wstring(i) + L"-hotspot";
        homes.push_back(name);
        runtime(name, "17.0." + std::to_string(i), true, i == 12);
        ASSERT_TRUE(writeVendorKey(HKEY_CURRENT_USER,
                                   "SOFTWARE\\Eclipse Adoptium\\JDK\\17.0." + std::to_string(i) + "\\hotspot\\MSI",
                                   "Path", narrow(dir.file(name))));
    }
    ASSERT_TRUE(dir.pack());
    ProcessResult r = run();
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_TRUE(started(homes.back()));
    for (const std::wstring& home : homes) EXPECT_EQ(runsOf(home), 0u) << narrow(home);
}

// A JDK required: a home with lib\tools.jar (its own runtime in jre\), or
// else one with bin\javac.exe; a plain runtime is refused.
TEST(JdkRequired, BothFormsOfJdkStart) {
    struct Case {
        const char* name;
        bool toolsJar;
        bool javac;
        unsigned long exitCode;
    } cases[] = {
        {"tools.jar and its own runtime", true, false, 0},
        {"javac.exe", false, true, 0},
        {"runtime only", false, false, 83},
    };
    for (const Case& c : cases) {
        InstallDir dir;
        dir.withRuntime = false;
        dir.config.set(ConfigKey::jvm_search_sequence, "B.\\jdk");
        dir.config.set(ConfigKey::jdk_required, "1");
        JavaHomeLayout layout;
        layout.errorLines = {"openjdk version \"17.0.13\" 2024-10-15"};
        layout.privateJre = c.toolsJar;
        layout.toolsJar = c.toolsJar;
        layout.javac = c.javac;
        dir.makeJavaHome(L"jdk", layout);
        const TestJvmHome jvm{dir.file(c.toolsJar ? L"jdk\\jre\\" : L"jdk\\")};
        ASSERT_TRUE(jvm.install());
        ASSERT_TRUE(dir.pack());
        ProcessResult r = dir.run();
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
        EXPECT_EQ(jvm.transcript().indexOf("JNI_CreateJavaVM") >= 0, c.exitCode == 0) << c.name;
    }
}

}  // namespace
