// The splash screen: the selected runtime's splash library, shown with the
// image resource of the executable, closed by error messages. The launcher
// runs it from start to the Java program; launcher_parts calls the splash
// code directly and shows error messages after it (in dialogs, too). Both
// with the stand-in splash library.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "format/config_keys.h"
#include "support/dialog_watcher.h"
#include "support/install_dir.h"
#include "support/launcher_parts.h"
#include "support/test_jvm.h"

namespace {

// The checksum the stand-in library records (FNV-1a, 32 bits, hex).
std::string checksumText(const std::vector<uint8_t>& bytes) {
    uint32_t hash = 2166136261u;
    for (uint8_t b : bytes) hash = (hash ^ b) * 16777619u;
    char text[16];
    snprintf(text, sizeof text, "%08x", hash);
    return text;
}

// One launcher with a runtime home beside it.
struct SplashSetup {
    InstallDir dir;

    SplashSetup(const char* splash, const char* second) {
        dir.config.set(ConfigKey::splash, splash);
        dir.config.set(ConfigKey::splash_native, second);
    }
    // A runtime home with the chosen stand-in splash library (none: empty variant).
    void layOutRuntime(const wchar_t* variant) {
        JavaHomeLayout layout;
        layout.splashLibrary = variant;
        dir.makeJavaHome(L"jre", layout);
    }
    std::wstring transcriptPath() const { return dir.file(L"splash-transcript.txt"); }
    std::vector<std::string> transcript() const { return textLines(readText(transcriptPath())); }
    // The runtime home in the form the JVM search records it.
    std::string home() const { return narrow(dir.file(L"jre\\bin\\..")); }

    ProcessOptions options(int errors = 0, bool direct = false, bool showAgain = false) const {
        ProcessOptions options = dir.options(L"");
        options.setEnv[L"PLUMA_LOG"] = L"yes";
        options.setEnv[L"PLUMA_PARTS_JVM_HOME"] = widen(home());
        options.setEnv[L"PLUMA_SPLASH_TRANSCRIPT"] = transcriptPath();
        if (errors > 0) options.setEnv[L"PLUMA_PARTS_ERRORS"] = std::to_wstring(errors);
        if (direct) options.setEnv[L"PLUMA_PARTS_SPLASH_DIRECT"] = L"1";
        if (showAgain) options.setEnv[L"PLUMA_PARTS_SHOW_AGAIN"] = L"1";
        return options;
    }
    ProcessResult run(const ProcessOptions& options) {
        EXPECT_TRUE(packLauncherParts(dir));
        return runProcess(dir.exePath(), options);
    }
    std::vector<std::string> errorLines() const {
        std::vector<std::string> errors;
        for (const std::string& line : dir.logLines()) {
            if (line.rfind("ERROR: ", 0) == 0) errors.push_back(line);
        }
        return errors;
    }
    // What the launcher writes to standard error for errors 1 to n (with dialogs off).
    std::string errorOutput(int n) const {
        std::string out;
        for (int i = 1; i <= n; ++i) {
            out += "error " + std::to_string(i) + "\n\nLog: " + narrow(dir.tempRoot()) + "twl_nlog_1.log\n";
        }
        return out;
    }
    bool logHas(const std::string& prefix) const {
        for (const std::string& line : dir.logLines()) {
            if (line.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
};

const std::vector<std::string> kShownAndClosedTwice = {"SplashInit", "SplashLoadMemory", "SplashClose",
                                                       "SplashClose"};

// The transcript with the byte count and checksum of SplashLoadMemory left out.
std::vector<std::string> callNames(const std::vector<std::string>& transcript) {
    std::vector<std::string> names;
    for (const std::string& line : transcript) names.push_back(line.substr(0, line.find(' ')));
    return names;
}

TEST(Splash, OnlyTheSecondSwitchGuardsTheSplashCodeItself) {
    // Called directly (the entry sequence also asks for the first switch):
    // without the second nothing is shown, and an error message closes nothing.
    struct {
        const char* splash;
        const char* second;
        bool shown;
    } cases[] = {{"1", "0", false}, {"0", "1", true}};
    for (const auto& c : cases) {
        SplashSetup setup(c.splash, c.second);
        setup.layOutRuntime(L"standin");
        ProcessResult r = setup.run(setup.options(1, true));
        const std::string label = std::string(c.splash) + c.second;
        EXPECT_EQ(r.exitCode, 0u) << label;
        EXPECT_EQ(r.err, setup.errorOutput(1)) << label;
        if (c.shown) {
            EXPECT_EQ(callNames(setup.transcript()),
                      (std::vector<std::string>{"SplashInit", "SplashLoadMemory", "SplashClose"}))
                << label;
        } else {
            EXPECT_TRUE(setup.transcript().empty()) << label;
            EXPECT_FALSE(setup.logHas("loading splashscreen dll")) << label;
        }
    }
}

TEST(Splash, ErrorsOnStandardErrorCloseTheSplashEachTime) {
    SplashSetup setup("1", "1");
    setup.layOutRuntime(L"standin");
    ProcessResult r = setup.run(setup.options(2, false, true));
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.err, setup.errorOutput(2));
    // The show request after the errors shows no new splash.
    EXPECT_EQ(callNames(setup.transcript()), kShownAndClosedTwice);
}

TEST(Splash, ErrorDialogComesAfterTheSplashClosed) {
    REQUIRE_DISPLAY();
    SplashSetup setup("1", "1");
    setup.dir.config.set(ConfigKey::app_type, "1");  // a GUI application: errors in dialogs
    setup.layOutRuntime(L"standin");
    ASSERT_TRUE(packLauncherParts(setup.dir));
    RunningProcess process;
    ASSERT_TRUE(process.start(setup.dir.exePath(), setup.options(2, false, true)));
    // At each dialog the transcript must already hold one more close.
    std::vector<std::vector<std::string>> seenAtDialog;
    std::vector<HWND> answered;
    const ULONGLONG end = GetTickCount64() + 60000;
    while (seenAtDialog.size() < 2 && GetTickCount64() < end) {
        struct Search {
            DWORD processId;
            HWND found;
        } search = {process.processId(), nullptr};
        EnumWindows(
            [](HWND window, LPARAM param) -> BOOL {
                Search* s = reinterpret_cast<Search*>(param);
                DWORD pid = 0;
                GetWindowThreadProcessId(window, &pid);
                wchar_t className[16] = {0};
                GetClassNameW(window, className, 16);
                if (pid == s->processId && IsWindowVisible(window) && wcscmp(className, L"#32770") == 0) {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr && std::find(answered.begin(), answered.end(), search.found) == answered.end()) {
            seenAtDialog.push_back(callNames(setup.transcript()));
            answered.push_back(search.found);
            PostMessageW(search.found, WM_COMMAND, IDOK, 0);
        }
        Sleep(20);
    }
    ProcessResult r = process.wait(30000);
    EXPECT_EQ(r.exitCode, 0u);
    ASSERT_EQ(seenAtDialog.size(), 2u);
    EXPECT_EQ(seenAtDialog[0], (std::vector<std::string>{"SplashInit", "SplashLoadMemory", "SplashClose"}));
    EXPECT_EQ(seenAtDialog[1], kShownAndClosedTwice);
    EXPECT_EQ(callNames(setup.transcript()), kShownAndClosedTwice);
}

// The launcher itself, from start to the Java program: its image resource,
// a runtime with the stand-in splash library and the test JVM.
struct SplashLaunch {
    InstallDir dir;
    TestJvmHome jvm{dir.file(L"jre\\")};
    std::vector<uint8_t> image = std::vector<uint8_t>(300, 0);

    SplashLaunch(const char* splash, const char* second, const wchar_t* library = L"standin") {
        for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7 + 3);
        dir.config.set(ConfigKey::splash, splash);
        dir.config.set(ConfigKey::splash_native, second);
        dir.config.resources.splash = image;
        JavaHomeLayout layout;
        layout.errorLines = {"openjdk version \"17.0.15\" 2025-04-15"};
        layout.splashLibrary = library;
        dir.makeJavaHome(L"jre", layout);
        EXPECT_TRUE(jvm.install());
    }
    std::wstring transcriptPath() const { return dir.file(L"splash-transcript.txt"); }
    std::vector<std::string> transcript() const { return textLines(readText(transcriptPath())); }
    ProcessResult run(bool hidden = false, const std::wstring& workingDirectory = L"") {
        EXPECT_TRUE(dir.pack());
        ProcessOptions options;
        options.workingDirectory = workingDirectory;
        options.setEnv[L"PLUMA_LOG"] = L"yes";
        options.setEnv[L"PLUMA_SPLASH_TRANSCRIPT"] = transcriptPath();
        options.hidden = hidden;
        return dir.run(L"", options);
    }
    bool logHas(const std::string& prefix) const {
        for (const std::string& line : dir.logLines()) {
            if (line.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
    bool javaGotSplashSettings() const { return !jvm.transcript().calls("initAwtSplashConfig").empty(); }
    bool mainCalled() const { return !jvm.transcript().calls("main").empty(); }
};

TEST(SplashLaunch, ShownFromTheSelectedRuntimeBeforeTheJvmStarts) {
    SplashLaunch launch("1", "1");
    ProcessResult r = launch.run();
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_EQ(launch.transcript(),
              (std::vector<std::string>{"SplashInit", "SplashLoadMemory " + std::to_string(launch.image.size()) + " " +
                                                           checksumText(launch.image)}));
    std::vector<std::string> lines = launch.dir.logLines();
    auto loading = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("loading splashscreen dll from ", 0) == 0;
    });
    ASSERT_NE(loading, lines.end());
    const std::string tail = "\\bin\\splashscreen.dll";
    EXPECT_EQ(loading->substr(loading->size() - tail.size()), tail);
    // After the JVM library was loaded, before the JVM was created.
    auto loaded = std::find(lines.begin(), lines.end(), "Loading of JVM-DLL successful");
    auto creating = std::find(lines.begin(), lines.end(), "Creating JVM");
    EXPECT_LT(loaded, loading);
    EXPECT_LT(loading, creating);
    const std::string result = "splash load memory returned 1 (";
    const std::string size = ", " + std::to_string(launch.image.size()) + ")";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind(result, 0) == 0 && line.size() > size.size() &&
               line.compare(line.size() - size.size(), size.size(), size) == 0;
    }));
    EXPECT_TRUE(launch.javaGotSplashSettings());
}

TEST(SplashLaunch, TheSplashLibraryNeverTakesAPlantedImport) {
    // A copy of the library it imports that refuses to load, where anyone
    // may put one: had the loader taken it, the splash library would not load.
    struct Case {
        const char* name;
        bool besideTheApplication;
        bool inTheCurrentDirectory;
    };
    for (const Case& c : {Case{"beside the application", true, false},
                          Case{"in the current directory", false, true}}) {
        SplashLaunch launch("1", "1", L"dependent");
        ASSERT_TRUE(CopyFileW((testBinDir() + L"jvm-dependency\\plmtestdep.dll").c_str(),
                              launch.dir.file(L"jre\\bin\\plmtestdep.dll").c_str(), FALSE));
        launch.dir.makeDir(L"docs");
        if (c.besideTheApplication) ASSERT_TRUE(plantJvmDependency(launch.dir.path())) << c.name;
        if (c.inTheCurrentDirectory) ASSERT_TRUE(plantJvmDependency(launch.dir.file(L"docs\\"))) << c.name;
        ProcessResult r = launch.run(false, launch.dir.file(L"docs"));
        EXPECT_EQ(r.exitCode, 0u) << c.name << ": " << r.err;
        EXPECT_FALSE(launch.logHas("ERROR: Could not load splashscreen.dll")) << c.name;
        const std::vector<std::string> seen = launch.transcript();
        ASSERT_FALSE(seen.empty()) << c.name;
        EXPECT_EQ(seen[0], "SplashInit") << c.name;
        EXPECT_TRUE(launch.mainCalled()) << c.name;
    }
}

TEST(SplashLaunch, NeitherSplashNorSettingsWithoutBothSwitchesOrWhenStartedHidden) {
    struct {
        const char* splash;
        const char* second;
        bool hidden;
        bool settings;  // the Java side still gets the settings
    } cases[] = {{"1", "0", false, false}, {"0", "1", false, false}, {"1", "1", true, true}};
    for (const auto& c : cases) {
        SplashLaunch launch(c.splash, c.second);
        ProcessResult r = launch.run(c.hidden);
        const std::string label = std::string(c.splash) + c.second + (c.hidden ? " hidden" : "");
        EXPECT_EQ(r.exitCode, 0u) << label << r.err;
        EXPECT_TRUE(launch.transcript().empty()) << label;
        EXPECT_FALSE(launch.logHas("loading splashscreen dll")) << label;
        EXPECT_EQ(launch.javaGotSplashSettings(), c.settings) << label;
        EXPECT_TRUE(launch.mainCalled()) << label;
    }
}

TEST(SplashLaunch, RuntimeWithoutAUsableLibraryLogsOneErrorAndStartsTheProgram) {
    struct {
        const wchar_t* library;
        const char* error;
    } cases[] = {{L"", "ERROR: Could not load splashscreen.dll"},
                 {L"incomplete", "ERROR: Could not find functions in splashscreen.dll"}};
    for (const auto& c : cases) {
        SplashLaunch launch("1", "1", c.library);
        ASSERT_TRUE(launch.jvm.writeScenario("main = throw java.lang.IllegalStateException: broken\n"));
        ProcessResult r = launch.run();
        // The program started; its failure's message closes no splash.
        EXPECT_EQ(r.exitCode, 1u) << c.error;
        EXPECT_NE(r.err.find("stopped because of an error: java.lang.IllegalStateException: broken"), std::string::npos)
            << r.err;
        std::vector<std::string> errors;
        for (const std::string& line : launch.dir.logLines()) {
            if (line.rfind("ERROR: ", 0) == 0 && line.find("splashscreen") != std::string::npos) errors.push_back(line);
        }
        EXPECT_EQ(errors, (std::vector<std::string>{c.error}));
        EXPECT_TRUE(launch.mainCalled()) << c.error;
        EXPECT_TRUE(launch.transcript().empty()) << c.error;
    }
}

TEST(SplashLaunch, FailedProgramStartClosesTheSplashWithItsMessage) {
    SplashLaunch launch("1", "1");
    ASSERT_TRUE(launch.jvm.writeScenario("main = throw java.lang.IllegalStateException: broken\n"));
    ProcessResult r = launch.run();
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_NE(r.err.find("stopped because of an error: java.lang.IllegalStateException: broken"), std::string::npos)
            << r.err;
    EXPECT_EQ(callNames(launch.transcript()),
              (std::vector<std::string>{"SplashInit", "SplashLoadMemory", "SplashClose"}));
}

}  // namespace
