// The installer product's helper library and first-run hook, end to end:
// the real twlinst.dll registering its natives with the test JVM.
#include <windows.h>

#include <gtest/gtest.h>

#include "format/config_keys.h"
#include "support/install_dir.h"
#include "support/test_jvm.h"

namespace {

ProcessOptions logOn() {
    ProcessOptions options;
    options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
    return options;
}

bool hasLineStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const auto& line : lines) {
        if (line.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// An installer-product launcher in the application's root ("." is key 10003).
void prepare(InstallDir& dir, bool helper, bool marker, const char* scenario, const char* kind = "i") {
    dir.config.set(ConfigKey::product_kind, kind);
    dir.config.set(ConfigKey::install_dir, ".");
    dir.makeDir(L".tarnwheel");
    if (helper) {
        std::vector<uint8_t> dll = readBytes(testBinDir() + L"twlinst.dll");
        ASSERT_FALSE(dll.empty());
        dir.write(L".tarnwheel\\twlinst.dll", std::string(dll.begin(), dll.end()));
    }
    if (marker) dir.write(L".tarnwheel\\firstrun", "");
    ASSERT_TRUE(dir.pack());
    if (scenario) ASSERT_TRUE(TestJvmHome{dir.file(L"jre\\")}.writeScenario(scenario));
}

std::vector<bool> initFromLauncherArguments(const Transcript& t) {
    std::vector<bool> flags;
    for (const auto& call : t.calls("initFromLauncher")) flags.push_back(call.fields.back().is("true"));
    return flags;
}

TEST(HelperLibrary, RegistersItsNativesAfterInitFromLauncher) {
    InstallDir dir;
    prepare(dir, true, false, nullptr);
    ProcessResult r = dir.run(L"", logOn());
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    Transcript t = dir.transcript();
    EXPECT_EQ(initFromLauncherArguments(t), std::vector<bool>{true});
    int init = t.indexOf("call");
    int registered = t.indexOf("RegisterNatives");
    ASSERT_GE(registered, 0);
    EXPECT_LT(init, registered);
    EXPECT_LT(registered, t.indexOf("DestroyJavaVM"));
    std::vector<std::string> lines = dir.logLines();
    EXPECT_TRUE(contains(lines, "load helper dll"));
    EXPECT_TRUE(hasLineStartingWith(lines, "helper dll "));
}

TEST(HelperLibrary, FailuresLetTheLaunchGoOn) {
    struct Case {
        const char* name;
        bool helper;
        const char* scenario;
        const char* logged;             // an error line, or null
        std::vector<bool> initCalls;    // arguments of initFromLauncher, in order
        bool registers;
    } cases[] = {
        {"no helper library", false, nullptr, nullptr, {}, false},
        {"no Common class", true, "missing = com/tarnwheel/runtime/installer/platform/win32/Common",
         "ERROR: did not find com/tarnwheel/runtime/installer/platform/win32/Common", {}, false},
        {"no initFromLauncher", true,
         "missing = com/tarnwheel/runtime/installer/platform/win32/Common.initFromLauncher",
         "ERROR: did not find initMethod", {}, false},
        {"registration fails", true,
         "missing = com/tarnwheel/runtime/installer/platform/win32/Common.windowsDirectory",
         "ERROR: registering helper dll failed", {true, false}, true},
    };
    for (const Case& c : cases) {
        InstallDir dir;
        prepare(dir, c.helper, false, c.scenario);
        ProcessResult r = dir.run(L"", logOn());
        EXPECT_EQ(r.exitCode, 0u) << c.name << ": " << r.err;
        Transcript t = dir.transcript();
        EXPECT_EQ(initFromLauncherArguments(t), c.initCalls) << c.name;
        EXPECT_EQ(t.indexOf("RegisterNatives") >= 0, c.registers) << c.name;
        EXPECT_FALSE(t.calls("main").empty()) << c.name;
        if (c.logged) EXPECT_TRUE(contains(dir.logLines(), c.logged)) << c.name;
    }
}

TEST(HelperLibrary, OtherProductNeverLoadsItNorRunsTheHook) {
    InstallDir dir;
    prepare(dir, true, true, nullptr, "e");
    ProcessResult r = dir.run(L"", logOn());
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    Transcript t = dir.transcript();
    EXPECT_TRUE(t.calls("firstRun").empty());
    EXPECT_TRUE(t.calls("initFromLauncher").empty());
    EXPECT_FALSE(contains(dir.logLines(), "load helper dll"));
}

TEST(FirstRun, TheHookDecidesAboutMain) {
    struct Case {
        const char* name;
        bool marker;
        const char* scenario;
        unsigned long exitCode;
        bool firstRunCalled;
        bool mainCalled;
        const char* message;  // on standard error, or null
    } cases[] = {
        {"no marker", false, "firstRun = return false", 0, false, true, nullptr},
        {"go on", true, "firstRun = return true", 0, true, true, nullptr},
        {"stop", true, "firstRun = return false", 0, true, false, nullptr},
        {"throws", true, "firstRun = throw java.lang.Error: no", 0, true, false, nullptr},
        {"no class", true, "missing = com/tarnwheel/runtime/launcher/FirstRun", 1, false, false,
         "An internal error occurred (error code: 14)"},
        {"no method", true, "missing = com/tarnwheel/runtime/launcher/FirstRun.firstRun", 1, false, false,
         "An internal error occurred (error code: 15)"},
    };
    for (const Case& c : cases) {
        InstallDir dir;
        prepare(dir, false, c.marker, c.scenario);
        ProcessResult r = dir.run(L"", logOn());
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
        Transcript t = dir.transcript();
        EXPECT_EQ(!t.calls("firstRun").empty(), c.firstRunCalled) << c.name;
        EXPECT_EQ(!t.calls("main").empty(), c.mainCalled) << c.name;
        if (c.message) EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        if (c.exitCode == 0 && !c.mainCalled) {
            EXPECT_TRUE(contains(dir.logLines(), "checkFirstRun stopped further execution")) << c.name;
            EXPECT_GE(t.indexOf("DestroyJavaVM-return"), 0) << c.name;
        }
        if (c.marker) EXPECT_TRUE(dir.exists(L".tarnwheel\\firstrun")) << c.name;
    }
}

}  // namespace
