// The splash screen: the selected runtime's splash library, shown with the
// image resource of the executable, closed by error messages. Runs the
// launcher's splash code in launcher_parts, with a stand-in splash library.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "config/config_keys.h"
#include "support/dialog_watcher.h"
#include "support/install_dir.h"
#include "support/launcher_parts.h"

namespace {

// The checksum the stand-in library records (FNV-1a, 32 bits, hex).
std::string checksumText(const std::vector<uint8_t>& bytes) {
    uint32_t hash = 2166136261u;
    for (uint8_t b : bytes) hash = (hash ^ b) * 16777619u;
    char text[16];
    snprintf(text, sizeof text, "%08x", hash);
    return text;
}

// The splash image as the packed executable carries it, read without the launcher's code.
std::vector<uint8_t> splashResource(const std::wstring& exe) {
    std::vector<uint8_t> bytes;
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) return bytes;
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(10000), RT_RCDATA);
    if (resource != nullptr) {
        const uint8_t* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, resource)));
        bytes.assign(data, data + SizeofResource(module, resource));
    }
    FreeLibrary(module);
    return bytes;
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

TEST(Splash, ShowsTheImageOfTheExecutable) {
    SplashSetup setup("1", "1");
    setup.layOutRuntime(L"standin");
    ProcessResult r = setup.run(setup.options());
    EXPECT_EQ(r.exitCode, 0u);
    std::vector<uint8_t> image = splashResource(setup.dir.exePath());
    ASSERT_FALSE(image.empty());
    const std::string size = std::to_string(image.size());
    EXPECT_EQ(setup.transcript(),
              (std::vector<std::string>{"SplashInit", "SplashLoadMemory " + size + " " + checksumText(image)}));
    EXPECT_TRUE(contains(setup.dir.logLines(),
                         "loading splashscreen dll from " + setup.home() + "\\bin\\splashscreen.dll"));
    bool resultLogged = false;
    for (const std::string& line : setup.dir.logLines()) {
        const std::string tail = ", " + size + ")";
        resultLogged |= line.rfind("splash load memory returned 1 (", 0) == 0 && line.size() > tail.size() &&
                        line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    }
    EXPECT_TRUE(resultLogged);
    EXPECT_TRUE(setup.errorLines().empty());
}

TEST(Splash, BothSwitchesAreNeeded) {
    // The entry sequence asks for both switches; the splash code itself only
    // for the second (so that without it even closing does nothing).
    struct {
        const char* splash;
        const char* second;
        bool direct;
        bool shown;
    } cases[] = {{"1", "0", false, false}, {"0", "1", false, false}, {"0", "0", false, false},
                 {"1", "0", true, false},  {"0", "1", true, true}};
    for (const auto& c : cases) {
        SplashSetup setup(c.splash, c.second);
        setup.layOutRuntime(L"standin");
        ProcessResult r = setup.run(setup.options(1, c.direct));
        std::string label = std::string(c.splash) + c.second + (c.direct ? " direct" : "");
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

TEST(Splash, HiddenStartShowsNothing) {
    SplashSetup setup("1", "1");
    setup.layOutRuntime(L"standin");
    ProcessOptions options = setup.options(1);
    options.hidden = true;
    ProcessResult r = setup.run(options);
    EXPECT_EQ(r.exitCode, 0u);
    // Neither shown nor, with an error message later, closed.
    EXPECT_TRUE(setup.transcript().empty());
    EXPECT_FALSE(setup.logHas("loading splashscreen dll"));
    EXPECT_EQ(r.err, setup.errorOutput(1));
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

TEST(Splash, RuntimeWithoutAUsableLibraryLogsOneErrorAndGoesOn) {
    struct {
        const wchar_t* variant;
        const char* error;
    } cases[] = {{L"", "ERROR: Could not load splashscreen.dll"},
                 {L"incomplete", "ERROR: Could not find functions in splashscreen.dll"}};
    for (const auto& c : cases) {
        SplashSetup setup("1", "1");
        setup.layOutRuntime(c.variant);
        ProcessResult r = setup.run(setup.options(1));
        EXPECT_EQ(r.exitCode, 0u) << c.error;
        EXPECT_EQ(setup.errorLines(), (std::vector<std::string>{c.error}));
        EXPECT_TRUE(setup.logHas("loading splashscreen dll from ")) << c.error;
        EXPECT_TRUE(setup.logHas("launcher parts done")) << c.error;
        // Nothing was initialised, so an error message closes nothing either.
        EXPECT_TRUE(setup.transcript().empty()) << c.error;
        EXPECT_EQ(r.err, setup.errorOutput(1)) << c.error;
    }
}

}  // namespace
