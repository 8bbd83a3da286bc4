// What the launcher sets up for the application at start-up, end to end
// against the test JVM: the heap as a share of the memory, configured
// environment variables, the taskbar identity, and restarts.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "format/config_keys.h"
#include "support/install_dir.h"
#include "support/test_jvm.h"
#include "support/text.h"

namespace {

ProcessOptions logOn() {
    ProcessOptions options;
    options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
    return options;
}

long indexOf(const std::vector<std::wstring>& list, const std::wstring& item) {
    auto it = std::find(list.begin(), list.end(), item);
    return it == list.end() ? -1 : long(it - list.begin());
}

// The value each "env" step of the transcript saw, in order ("null" when unset).
// The restart count property of each start, in order.
std::vector<std::wstring> restartCountsSeen(const Transcript& t) {
    std::vector<std::wstring> seen;
    for (const std::wstring& option : t.options()) {
        if (option.rfind(L"-Dpluma.restartCount=", 0) == 0) seen.push_back(option);
    }
    return seen;
}

std::vector<std::string> environmentSeen(const Transcript& t, const char16_t* name) {
    std::vector<std::string> values;
    for (const TranscriptEvent& e : t.named("env")) {
        if (e.fields.size() == 2 && e.fields[0].is(name)) values.push_back(e.fields[1].isNull() ? "null" : e.fields[1].utf8());
    }
    return values;
}

TEST(HeapShares, XmxAndXmsFromThePhysicalMemoryLoseToTheOptionsFile) {
    MEMORYSTATUSEX memory;
    memory.dwLength = sizeof memory;
    ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
    const unsigned long long mb = memory.ullTotalPhys / (1024 * 1024);
    ASSERT_GT(mb, 100u);
    InstallDir dir;
    dir.config.set(ConfigKey::max_heap_percent, "50");
    dir.config.set(ConfigKey::initial_heap_percent, "10");
    dir.config.set(ConfigKey::max_heap_min_mb, "64");
    dir.config.set(ConfigKey::max_heap_max_mb, std::to_string(mb / 4));  // the cap wins over 50 %
    dir.config.set(ConfigKey::vm_options, "-Dconfigured=1");
    dir.config.set(ConfigKey::read_vmoptions_file, "1");
    dir.write(L"app.vmoptions", "-Xmx64m\r\n");
    ASSERT_TRUE(dir.pack());
    ProcessResult r = dir.run(L"", logOn());
    ASSERT_EQ(r.exitCode, 0u) << r.err;
    const std::vector<std::wstring> o = dir.transcript().options();
    const std::wstring xmx = L"-Xmx" + std::to_wstring(mb / 4) + L"m";
    const std::wstring xms = L"-Xms" + std::to_wstring(mb / 10) + L"m";
    const long configured = indexOf(o, L"-Dconfigured=1");
    const long heapMax = indexOf(o, xmx);
    const long heapInitial = indexOf(o, xms);
    const long user = indexOf(o, L"-Xmx64m");
    ASSERT_GE(configured, 0);
    // After the configured options, before the user's own line: the JVM takes the last -Xmx.
    EXPECT_EQ(heapMax, configured + 1) << narrow(xmx);
    EXPECT_EQ(heapInitial, configured + 2) << narrow(xms);
    EXPECT_EQ(user, configured + 3);
    const std::vector<std::string> lines = dir.logLines();
    EXPECT_TRUE(contains(lines, "heap " + narrow(xmx) + " of " + std::to_string(mb) + " MB"));
    // The log's option list shows them in the same places.
    EXPECT_TRUE(contains(lines, "vmoption " + std::to_string(heapMax) + ": " + narrow(xmx)));
    EXPECT_TRUE(contains(lines, "vmoption " + std::to_string(heapInitial) + ": " + narrow(xms)));
    EXPECT_TRUE(contains(lines, "vmoption " + std::to_string(user) + ": -Xmx64m"));
}

TEST(HeapShares, NoneWithoutTheKeys) {
    InstallDir dir;
    ASSERT_TRUE(dir.pack());
    ASSERT_EQ(dir.run(L"").exitCode, 0u);
    for (const std::wstring& option : dir.transcript().options()) {
        EXPECT_FALSE(startsWith(option, L"-Xm")) << narrow(option);
    }
}

TEST(Environment, ConfiguredVariablesReachTheApplicationExpanded) {
    InstallDir dir;
    dir.config.set(ConfigKey::environment,
                   "PATH=%PATH%;${launcher:sys.launcherDirectory}native\n"
                   "APP_MODE=${APP_BASE}-%APP_BASE%-%NO_SUCH_VARIABLE%\n"
                   "APP_EMPTY=");
    ASSERT_TRUE(dir.pack());
    TestJvmHome jvm{dir.file(L"jre\\")};
    ASSERT_TRUE(jvm.writeScenario("main = env PATH; env APP_MODE; env APP_EMPTY; env APP_BASE"));
    ProcessOptions options = logOn();
    options.setEnv[L"APP_BASE"] = L"base";
    options.setEnv[L"PATH"] = L"C:\\original\\bin";
    ProcessResult r = dir.run(L"", options);
    ASSERT_EQ(r.exitCode, 0u) << r.err;
    Transcript t = dir.transcript();
    const std::string native = narrow(dir.path()) + "native";
    std::vector<std::string> path = environmentSeen(t, u"PATH");
    ASSERT_EQ(path.size(), 1u);
    // The old value, as the launcher had extended it by then, and the new entry behind it.
    EXPECT_NE(path[0].find("C:\\original\\bin;"), std::string::npos) << path[0];
    EXPECT_TRUE(path[0].size() > native.size() && path[0].substr(path[0].size() - native.size() - 1) == ";" + native)
        << path[0];
    EXPECT_EQ(environmentSeen(t, u"APP_MODE"), std::vector<std::string>{"base-base-%NO_SUCH_VARIABLE%"});
    EXPECT_EQ(environmentSeen(t, u"APP_EMPTY"), std::vector<std::string>{""});
    EXPECT_EQ(environmentSeen(t, u"APP_BASE"), std::vector<std::string>{"base"});
    // What the application prints, and the library path the JVM was given, see it too.
    EXPECT_NE(r.out.find("APP_MODE=base-base-%NO_SUCH_VARIABLE%"), std::string::npos) << r.out;
    bool libraryPath = false;
    for (const std::wstring& option : t.options()) {
        if (startsWith(option, L"-Djava.library.path=")) libraryPath = endsWith(option, L";" + widen(native));
    }
    EXPECT_TRUE(libraryPath);
    EXPECT_TRUE(contains(dir.logLines(), "environment APP_MODE=base-base-%NO_SUCH_VARIABLE%"));
}

TEST(TaskbarIdentity, SetBeforeTheJvmAndHandedToJava) {
    InstallDir dir;
    dir.config.set(ConfigKey::app_user_model_id, "Acme.Editor");
    ASSERT_TRUE(dir.pack());
    ASSERT_EQ(dir.run(L"", logOn()).exitCode, 0u);
    const std::vector<std::wstring> o = dir.transcript().options();
    EXPECT_GE(indexOf(o, L"-Dpluma.appUserModelId=Acme.Editor"), 0);
    std::vector<std::string> lines = dir.logLines();
    auto set = std::find_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return startsWith(l, "AppUserModelID Acme.Editor: 0x"); });
    auto created = std::find(lines.begin(), lines.end(), "Creating JVM");
    ASSERT_NE(set, lines.end());
    EXPECT_LT(set - lines.begin(), created - lines.begin());
}

TEST(TaskbarIdentity, NoneWithoutTheKey) {
    InstallDir dir;
    ASSERT_TRUE(dir.pack());
    ASSERT_EQ(dir.run(L"", logOn()).exitCode, 0u);
    for (const std::wstring& option : dir.transcript().options()) {
        EXPECT_FALSE(startsWith(option, L"-Dpluma.appUserModelId")) << narrow(option);
    }
    for (const std::string& line : dir.logLines()) EXPECT_FALSE(startsWith(line, "AppUserModelID")) << line;
}

// A scenario per start: the launcher's option names the file of this restart.
constexpr char kScenarioPerRestart[] = "-Dtestjvm.scenario=run${PLUMA_RESTART_COUNT}.scenario";

struct RestartRun {
    ProcessResult result;
    Transcript transcript;
    std::vector<std::string> log;  // of the first launcher
};

RestartRun runRestarting(InstallDir& dir, const std::vector<std::string>& scenarios, const std::wstring& args = L"",
                         const std::wstring& workingDirectory = L"", const wchar_t* inheritedCount = nullptr) {
    if (scenarios.size() > 1) dir.config.set(ConfigKey::vm_options, kScenarioPerRestart);
    EXPECT_TRUE(dir.pack());
    TestJvmHome jvm{dir.file(L"jre\\")};
    if (scenarios.size() == 1) {
        EXPECT_TRUE(jvm.writeScenario(scenarios[0]));
    } else {
        for (size_t i = 0; i < scenarios.size(); ++i) {
            dir.write(L"jre\\bin\\server\\run" + std::to_wstring(i) + L".scenario", scenarios[i] + "\n");
        }
    }
    RestartRun run;
    ProcessOptions options = logOn();
    options.workingDirectory = workingDirectory;
    if (inheritedCount) options.setEnv[L"PLUMA_RESTART_COUNT"] = inheritedCount;
    run.result = dir.run(args, options);
    run.transcript = dir.transcript();
    run.log = dir.logLines(1);
    return run;
}

TEST(Restart, ConfiguredCodeRestartsUpToTheLimitAndTheLastCodeIsPassedOn) {
    struct Case {
        const char* maxRestarts;  // null: the default
        size_t starts;
    } cases[] = {{"2", 3}, {nullptr, 4}, {"0", 1}};
    for (const Case& c : cases) {
        InstallDir dir;
        dir.config.set(ConfigKey::restart_exit_codes, "3,75");
        if (c.maxRestarts) dir.config.set(ConfigKey::max_restarts, c.maxRestarts);
        dir.makeDirs(L"work");
        RestartRun run = runRestarting(dir, {"main = env PLUMA_RESTART_COUNT; cwd; exit 75"}, L"one \"two words\"",
                                       dir.file(L"work"));
        const std::string name = c.maxRestarts ? c.maxRestarts : "default";
        EXPECT_EQ(run.result.exitCode, 75u) << name << ": " << run.result.err;
        std::vector<std::wstring> counts;
        std::string printed;
        for (size_t i = 0; i < c.starts; ++i) {
            counts.push_back(L"-Dpluma.restartCount=" + std::to_wstring(i));
            printed += "PLUMA_RESTART_COUNT unset\r\ncwd " + narrow(dir.file(L"work")) + "\r\n";
        }
        // The count is the application's property; the variable, which its
        // own children would inherit, is gone before the JVM starts.
        EXPECT_EQ(restartCountsSeen(run.transcript), counts) << name;
        EXPECT_EQ(environmentSeen(run.transcript, u"PLUMA_RESTART_COUNT"), std::vector<std::string>(c.starts, "null"))
            << name;
        // Every start printed through the first launcher's standard output.
        EXPECT_EQ(run.result.out, printed) << name;
        // Each start got the same arguments.
        std::vector<TranscriptEvent> mains = run.transcript.calls("main");
        ASSERT_EQ(mains.size(), c.starts) << name;
        for (const TranscriptEvent& main : mains) {
            std::vector<std::wstring> args = Transcript::strings(main.fields.back());
            ASSERT_GE(args.size(), 2u);
            EXPECT_EQ(std::vector<std::wstring>(args.end() - 2, args.end()),
                      (std::vector<std::wstring>{L"one", L"two words"}));
        }
        for (size_t i = 1; i < c.starts; ++i) {
            EXPECT_TRUE(contains(run.log, "restart " + std::to_string(i) + " after exit code 75")) << name;
        }
        EXPECT_EQ(contains(run.log, "restart limit " + std::string(c.maxRestarts ? c.maxRestarts : "3")),
                  true)
            << name;
    }
}

// A count the launcher finds in its environment, set by anyone but the
// launcher that restarted it (a restarted application that starts another
// one, a script), neither switches restarts off nor reaches the JVM.
TEST(Restart, AnInheritedCountNeitherStopsRestartsNorReachesTheApplication) {
    const std::wstring self = std::to_wstring(GetCurrentProcessId());
    const std::wstring cases[] = {L"1", L"999999", L"abc", L"1:" + self + L":12345", L"2:4:" + self};
    for (const std::wstring& inherited : cases) {
        InstallDir dir;
        dir.config.set(ConfigKey::restart_exit_codes, "75");
        dir.config.set(ConfigKey::max_restarts, "2");
        RestartRun run = runRestarting(dir, {"main = env PLUMA_RESTART_COUNT; exit 75"}, L"", L"", inherited.c_str());
        const std::string label = narrow(inherited);
        EXPECT_EQ(run.result.exitCode, 75u) << label << ": " << run.result.err;
        EXPECT_EQ(run.transcript.calls("main").size(), 3u) << label;
        EXPECT_EQ(restartCountsSeen(run.transcript),
                  (std::vector<std::wstring>{L"-Dpluma.restartCount=0", L"-Dpluma.restartCount=1",
                                             L"-Dpluma.restartCount=2"}))
            << label;
        EXPECT_EQ(environmentSeen(run.transcript, u"PLUMA_RESTART_COUNT"), std::vector<std::string>(3, "null"))
            << label;
        EXPECT_TRUE(contains(run.log, "restart count '" + label +
                                          "' not from the launcher that started this one, ignored"))
            << label;
    }
}

// Without restarts configured the variable is not the application's either.
TEST(Restart, WithoutRestartsAnInheritedCountIsRemoved) {
    InstallDir dir;
    RestartRun run = runRestarting(dir, {"main = env PLUMA_RESTART_COUNT"}, L"", L"", L"3");
    EXPECT_EQ(run.result.exitCode, 0u) << run.result.err;
    EXPECT_EQ(environmentSeen(run.transcript, u"PLUMA_RESTART_COUNT"), std::vector<std::string>{"null"});
    EXPECT_TRUE(restartCountsSeen(run.transcript).empty());
}

TEST(Restart, OtherCodesAndTheNormalEndDoNotRestart) {
    struct Case {
        const char* main;
        unsigned long exitCode;
    } cases[] = {{"exit 4", 4}, {"return", 0}, {"fatal-error", 1}, {"crash 3221225477", 3221225477u}};
    for (const Case& c : cases) {
        InstallDir dir;
        dir.config.set(ConfigKey::restart_exit_codes, "75");
        RestartRun run = runRestarting(dir, {std::string("main = ") + c.main});
        EXPECT_EQ(run.result.exitCode, c.exitCode) << c.main;
        EXPECT_EQ(run.transcript.calls("main").size(), 1u) << c.main;
        // Without restart_on_crash the JVM gets no abort hook.
        EXPECT_LT(run.transcript.indexOf("abort-hook"), 0) << c.main;
        for (const std::string& line : run.log) EXPECT_FALSE(startsWith(line, "restart ")) << c.main << ": " << line;
    }
}

TEST(Restart, CrashesAreRestartedWhenAskedFor) {
    InstallDir dir;
    dir.config.set(ConfigKey::restart_on_crash, "1");
    // The JVM's fatal error in the first launcher and in a restarted one, a
    // native crash, then a normal end.
    RestartRun run = runRestarting(dir, {"main = fatal-error", "main = crash 3221225477", "main = fatal-error",
                                         "main = return"});
    EXPECT_EQ(run.result.exitCode, 0u) << run.result.err;
    EXPECT_EQ(run.transcript.calls("main").size(), 4u);
    EXPECT_EQ(run.transcript.named("abort-hook").size(), 2u);
    EXPECT_TRUE(contains(run.log, "JVM fatal error"));
    EXPECT_TRUE(contains(run.log, "restart 1 after exit code -536870911"));  // 0xE0000001
    EXPECT_TRUE(contains(run.log, "restart 2 after exit code -1073741819"));  // 0xC0000005
    EXPECT_TRUE(contains(run.log, "restart 3 after exit code -536870911"));
    EXPECT_FALSE(contains(run.log, "restart 4 after exit code 0"));
}

TEST(Restart, ASingleInstanceApplicationStartsAgainAsTheFirstInstance) {
    InstallDir dir;
    dir.config.set(ConfigKey::single_instance, "1");
    dir.config.set(ConfigKey::restart_exit_codes, "75");
    RestartRun run = runRestarting(dir, {"main = exit 75", "main = return"});
    EXPECT_EQ(run.result.exitCode, 0u) << run.result.err;
    // The restarted launcher created the JVM itself instead of handing over.
    EXPECT_EQ(run.transcript.calls("main").size(), 2u);
    std::vector<std::string> second = dir.logLines(2);
    EXPECT_TRUE(contains(second, "single instance mode"));
    EXPECT_TRUE(contains(second, "restart count 1"));
    for (const std::string& line : second) EXPECT_FALSE(startsWith(line, "other pid")) << line;
    EXPECT_TRUE(contains(run.log, "restart 1 after exit code 75"));
}

}  // namespace
