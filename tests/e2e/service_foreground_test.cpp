// A service executable started from a prompt runs its application in the
// console, in the foreground: Ctrl+C takes the service's stop path (the
// stop method, then the shutdown hooks), and the exit code is the
// program's. The probe is the launcher with a dispatcher that cannot
// connect, as outside the service manager on Windows.
#include <windows.h>

#include <gtest/gtest.h>

#include "format/config_keys.h"
#include "support/console_session.h"
#include "support/install_dir.h"
#include "support/test_jvm.h"

namespace {

constexpr unsigned long kTimeoutMs = 30000;

std::wstring probePath() { return testBinDir() + L"service_foreground_probe.exe"; }

void packService(InstallDir& dir, const std::string& scenario) {
    dir.stub = probePath();
    dir.config.set(ConfigKey::service, "1");
    dir.config.set(ConfigKey::service_name, "plmforeground");
    ASSERT_TRUE(dir.pack());
    ASSERT_TRUE(TestJvmHome{dir.file(L"jre\\")}.writeScenario(scenario));
}

TEST(ServiceForeground, CtrlCTakesTheStopPath) {
    InstallDir dir;
    const std::string event = "plmforeground-stop-" + std::to_string(GetCurrentProcessId());
    dir.config.set(ConfigKey::service_stop_method, "com.acme.Main.stop");
    packService(dir, "main = print started; wait-event " + event + " 60000; print main ended\n"
                     "stop-method = com/acme/Main.stop()V\nstop = set-event " + event + "\n"
                     "shutdown-hook = hook ran\n");
    ProcessOptions options = dir.options(L"one");
    options.setEnv[L"PLUMA_LOG"] = L"yes";
    options.newConsole = true;
    options.hidden = true;
    RunningProcess process;
    ASSERT_TRUE(process.start(dir.exePath(), options));
    ASSERT_TRUE(dir.waitForTranscript("print", kTimeoutMs));
    {
        ConsoleSession session(process.processId());
        ASSERT_TRUE(session.attached());
        ASSERT_TRUE(session.sendCtrlC());
    }
    ProcessResult r = process.wait(kTimeoutMs);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.out, "started\r\nmain ended\r\nhook ran\r\n");
    Transcript t = dir.transcript();
    // The service's handler took the event before the JVM's own.
    EXPECT_TRUE(t.named("console-control").empty());
    ASSERT_EQ(t.calls("stop").size(), 1u);
    EXPECT_NE(t.calls("stop")[0].thread, "main");
    std::vector<std::wstring> args = Transcript::strings(t.calls("main").at(0).fields.back());
    EXPECT_EQ(args.back(), L"one");
    EXPECT_TRUE(contains(dir.logLines(), "not started by the service manager: running in the foreground"));
}

// From a command: the program's own end, its exit code, no service manager.
TEST(ServiceForeground, TheProgramsExitCodeIsTheCommands) {
    struct {
        const char* scenario;
        unsigned long exitCode;
        const char* out;
    } cases[] = {
        {"main = print one\nshutdown-hook = hook ran", 0, "one\r\nhook ran\r\n"},
        {"main = print one; exit 3\nshutdown-hook = hook ran", 3, "one\r\nhook ran\r\n"},
    };
    for (const auto& c : cases) {
        InstallDir dir;
        packService(dir, c.scenario);
        ProcessResult r = dir.run(L"");
        EXPECT_FALSE(r.timedOut) << c.scenario;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.scenario;
        EXPECT_EQ(r.out, c.out) << c.scenario;
    }
}

}  // namespace
