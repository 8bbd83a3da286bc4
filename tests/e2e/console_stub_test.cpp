// The console stub, launcherc.exe, in a command prompt: the prompt waits
// for it as for java.exe, its output arrives in order on the console, its
// exit code is the program's, and Ctrl+C reaches the JVM, whose shutdown
// hooks run before the process ends. The GUI stub, for comparison, returns
// the prompt at once.
#include <windows.h>

#include <gtest/gtest.h>

#include "format/config_keys.h"
#include "support/console_session.h"
#include "support/dialog_watcher.h"
#include "support/install_dir.h"
#include "support/test_jvm.h"

namespace {

constexpr unsigned long kTimeoutMs = 30000;

std::wstring systemProgram(const wchar_t* name) {
    wchar_t dir[MAX_PATH];
    UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    return std::wstring(dir, n) + L"\\" + name;
}

// A console application (key 107 is 0) whose main does what the scenario
// says; "-q", "-c" and "-console" are enabled, so that they would act.
void packApp(InstallDir& dir, const std::wstring& stub, const std::string& scenario) {
    dir.stub = stub;
    dir.config.set(ConfigKey::restrict_dll_search, "1");
    dir.config.set(ConfigKey::accept_console_option, "1");
    ASSERT_TRUE(dir.pack());
    ASSERT_TRUE(TestJvmHome{dir.file(L"jre\\")}.writeScenario(scenario));
}

std::vector<std::wstring> mainArguments(const InstallDir& dir) {
    std::vector<TranscriptEvent> calls = dir.transcript().calls("main");
    if (calls.empty() || calls[0].fields.empty()) return {};
    return Transcript::strings(calls[0].fields.back());
}

// cmd /c runs the program to its end: its output and its exit code are the
// command's, and "-console" and "-c" change nothing.
TEST(ConsoleStub, CommandRunsToTheEndWithTheProgramsExitCode) {
    struct Case {
        const char* scenario;
        const wchar_t* arguments;
        unsigned long exitCode;
        const char* out;
    } cases[] = {
        {"main = print one; sleep 200; print two; exit 7", L"", 7, "one\r\ntwo\r\n"},
        {"main = print one; exit 3\nshutdown-hook = hook ran", L"", 3, "one\r\nhook ran\r\n"},
        {"main = print one; print two\nshutdown-hook = hook ran", L"-console -c x", 0, "one\r\ntwo\r\nhook ran\r\n"},
    };
    for (const Case& c : cases) {
        InstallDir dir;
        packApp(dir, consoleStubPath(), c.scenario);
        ProcessOptions options = dir.options(L"");
        std::wstring arguments = c.arguments;
        options.commandLine = L"cmd.exe /c \"\"" + dir.exePath() + L"\"" + (arguments.empty() ? L"" : L" ") +
                              arguments + L"\"";
        ProcessResult r = runProcess(systemProgram(L"cmd.exe"), options);
        ASSERT_TRUE(r.started) << c.scenario;
        EXPECT_FALSE(r.timedOut) << c.scenario;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.scenario;
        EXPECT_EQ(r.out, c.out) << c.scenario;
        EXPECT_EQ(r.err, "") << c.scenario;
        std::vector<std::wstring> args = mainArguments(dir);
        if (!arguments.empty()) {
            ASSERT_GE(args.size(), 3u) << c.scenario;
            EXPECT_EQ(std::vector<std::wstring>(args.end() - 3, args.end()),
                      (std::vector<std::wstring>{L"-console", L"-c", L"x"}));
        }
    }
}

// An interactive prompt in a console of its own: typed ahead, "echo after"
// runs only when the console program ended, which read its line of input
// from the console; after the GUI program the prompt is back at once.
TEST(ConsoleStub, OnlyTheConsoleStubKeepsThePromptWaiting) {
    REQUIRE_DISPLAY();
    for (bool console : {true, false}) {
        SCOPED_TRACE(console ? "launcherc.exe" : "launcher.exe");
        const std::wstring event =
            L"pluma-test-finish-" + std::to_wstring(GetCurrentProcessId()) + (console ? L"-c" : L"-g");
        InstallDir dir;
        packApp(dir, console ? consoleStubPath() : stubPath(),
                console ? "main = print started; echo-input; print finished"
                        : "main = print started; wait-event " + narrow(event) + " 30000; print finished");
        HANDLE finish = CreateEventW(nullptr, TRUE, FALSE, event.c_str());
        ASSERT_NE(finish, nullptr);

        ProcessOptions options = dir.options(L"");
        options.commandLine = L"cmd.exe";
        options.handles = StandardHandles::FromConsole;
        options.newConsole = true;
        RunningProcess prompt;
        ASSERT_TRUE(prompt.start(systemProgram(L"cmd.exe"), options));
        {
            ConsoleSession session(prompt.processId());
            ASSERT_TRUE(session.attached());
            ASSERT_TRUE(session.waitForScreen(L">", kTimeoutMs)) << narrow(session.screen());
            std::wstring typed = L"\"" + dir.exePath() + L"\"\n" + (console ? L"typed line\n" : L"") + L"echo after\n";
            ASSERT_TRUE(session.type(typed));
            ASSERT_TRUE(session.waitForScreen(L"\nafter\n", kTimeoutMs)) << narrow(session.screen());
            std::wstring screen = session.screen();
            size_t after = screen.find(L"\nafter\n");
            if (console) {
                size_t started = screen.find(L"\nstarted\n");
                size_t read = screen.find(L"\nread: typed line\n");
                size_t finished = screen.find(L"\nfinished\n");
                EXPECT_LT(started, read) << narrow(screen);
                EXPECT_LT(read, finished) << narrow(screen);
                EXPECT_LT(finished, after) << narrow(screen);
            } else {
                // The GUI program still waits; the prompt did not.
                EXPECT_EQ(screen.find(L"finished"), std::wstring::npos) << narrow(screen);
                SetEvent(finish);
                EXPECT_TRUE(session.waitForScreen(L"\nfinished\n", kTimeoutMs)) << narrow(session.screen());
                screen = session.screen();
                // Its first line may follow the prompt that came back before it.
                EXPECT_LT(screen.find(L"started\n"), screen.find(L"\nfinished\n")) << narrow(screen);
            }
            session.type(L"exit\n");
        }
        ProcessResult r = prompt.wait(kTimeoutMs);
        EXPECT_FALSE(r.timedOut);
        CloseHandle(finish);
        EXPECT_TRUE(dir.waitForTranscript("DestroyJavaVM-return", kTimeoutMs));
    }
}

// Ctrl+C reaches the JVM's own handler: the shutdown hook prints after what
// main printed, and the process ends as the JVM ends it (130 for SIGINT).
TEST(ConsoleStub, CtrlCRunsTheShutdownHookBeforeTheEnd) {
    InstallDir dir;
    packApp(dir, consoleStubPath(), "main = print working; sleep 30000; print not reached\nshutdown-hook = hook ran");
    ProcessOptions options = dir.options(L"");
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
    EXPECT_EQ(r.exitCode, 130u);
    EXPECT_EQ(r.out, "working\r\nhook ran\r\n");
    Transcript t = dir.transcript();
    ASSERT_EQ(t.named("console-control").size(), 1u);
    EXPECT_EQ(t.named("console-control")[0].line, "console console-control 0");
    EXPECT_EQ(t.named("shutdown-hook").size(), 1u);
}

}  // namespace
