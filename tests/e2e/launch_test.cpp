// Creating the JVM and calling main, end to end against the test JVM: the
// option list, the argument array and every way the Java side can end.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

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

std::vector<std::wstring> mainArgs(const Transcript& t) {
    std::vector<TranscriptEvent> calls = t.calls("main");
    if (calls.empty() || calls[0].fields.size() < 5) return {};
    return Transcript::strings(calls[0].fields.back());
}

std::wstring lowerAscii(std::wstring s) {
    for (auto& c : s) {
        if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
    }
    return s;
}

// The instance semaphore's name without its number: the lower-cased path in object-name form.
std::wstring semaphoreNameOf(const std::wstring& exe) {
    std::wstring name = L"Local\\";
    for (wchar_t c : lowerAscii(exe)) name.push_back(c == L'\\' || c == L' ' ? L'_' : c);
    return name;
}

TEST(Launch, MainReturnsAndTheJvmIsDestroyed) {
    InstallDir dir;
    dir.config.set(ConfigKey::main_class, "com.example.App");
    ASSERT_TRUE(dir.pack());
    ProcessResult r = dir.run(L"one \"two words\" -create-twl-log", logOn());
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    Transcript t = dir.transcript();
    ASSERT_TRUE(t.ok()) << t.error();
    std::vector<std::wstring> expected = {L"false", L"com.example.App", L"", L"", L"false", dir.exePath(),
                                          L"one", L"two words", L"-create-twl-log"};
    EXPECT_EQ(mainArgs(t), expected);
    EXPECT_GE(t.indexOf("DestroyJavaVM-return"), 0);
    EXPECT_TRUE(t.calls("main")[0].callClass() == "com/pluma/runtime/WinLauncher");

    // The launcher's own properties come first, in their order; the class path last.
    std::vector<std::wstring> options = t.options();
    ASSERT_GE(options.size(), 8u);
    // Several instances are allowed: this one holds the lowest free number.
    EXPECT_EQ(options[0], L"-Dpluma.semaphoreName=" + semaphoreNameOf(dir.exePath()) + L"0");
    EXPECT_EQ(options[1], L"-Dpluma.moduleName=" + dir.exePath());
    EXPECT_EQ(options[2], L"-Dsun.java.command=" + dir.exePath());
    EXPECT_EQ(options[3], L"-Dpluma.tempDir=");
    EXPECT_EQ(options[4], L"-Dpluma.unextractedPosition=0");
    EXPECT_TRUE(startsWith(options[5], L"-Djava.library.path=")) << narrow(options[5]);
    EXPECT_TRUE(startsWith(options[6], L"-Dpluma.consoleCodepage=cp")) << narrow(options[6]);
    EXPECT_EQ(options.back(), L"-Djava.class.path=");
    std::vector<std::string> lines = dir.logLines();
    EXPECT_TRUE(contains(lines, "Loading of JVM-DLL successful"));
    EXPECT_TRUE(contains(lines, "main returned"));
    EXPECT_TRUE(contains(lines, "launch done"));
}

TEST(Launch, ProductKindChoosesTheLauncherClassAndProperties) {
    InstallDir dir;
    dir.config.set(ConfigKey::product_kind, "i");
    ASSERT_TRUE(dir.pack());
    ProcessOptions options;
    options.setEnv[L"MANPATH"] = L"x";
    ProcessResult r = dir.run(L"", options);
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    Transcript t = dir.transcript();
    ASSERT_FALSE(t.calls("main").empty());
    EXPECT_EQ(t.calls("main")[0].callClass(), "com/tarnwheel/runtime/launcher/WinLauncher");
    std::vector<std::wstring> o = t.options();
    ASSERT_GE(o.size(), 3u);
    EXPECT_EQ(o[1], L"-Dpluma.isTarnwheel=true");
    // With MANPATH set there is no console code page; the runtime jar is on the class path.
    EXPECT_TRUE(std::none_of(o.begin(), o.end(), [](const std::wstring& s) {
        return startsWith(s, L"-Dpluma.consoleCodepage=");
    }));
    EXPECT_EQ(o.back(), L"-Djava.class.path=" + dir.path() + L".tarnwheel\\twlruntime.jar");
}

TEST(Launch, ArgumentsBeyondTheAnsiCodePageReachMain) {
    InstallDir dir;
    dir.config.set(ConfigKey::accept_j_options, "1");
    ASSERT_TRUE(dir.pack());
    ProcessResult r = dir.run(L"\u041f\u0440\u0438\u0432\u0435\u0442 \u6f22\u5b57 -J-Xmx64m -Dsun.locale.formatasdefault=x");
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    Transcript t = dir.transcript();
    std::vector<std::wstring> args = mainArgs(t);
    ASSERT_EQ(args.size(), 8u);
    EXPECT_EQ(args[6], L"\u041f\u0440\u0438\u0432\u0435\u0442");
    EXPECT_EQ(args[7], L"\u6f22\u5b57");
    std::vector<std::wstring> o = t.options();
    EXPECT_NE(std::find(o.begin(), o.end(), L"-Xmx64m"), o.end());
    EXPECT_NE(std::find(o.begin(), o.end(), L"-Dsun.locale.formatasdefault=x"), o.end());
}

TEST(Launch, HowTheJavaSideEnds) {
    struct Case {
        const char* name;
        const char* scenario;
        unsigned long exitCode;
        bool destroyed;
        const char* message;  // on standard error, or null
    } cases[] = {
        {"throws", "main = throw java.lang.IllegalStateException: broken", 1, false,
         "app stopped because of an error: java.lang.IllegalStateException: broken"},
        {"System.exit", "main = exit 3", 3, false, nullptr},
        {"thread", "main = thread 1500", 0, true, nullptr},
        {"no launcher class", "missing = com/pluma/runtime/WinLauncher", 1, false, "Couldn't load main class."},
        {"no main", "missing = com/pluma/runtime/WinLauncher.main", 1, false, "Main method not found."},
        {"creation fails", "create = -1", 1, false, "The JVM could not be started."},
    };
    for (const Case& c : cases) {
        InstallDir dir;
        ASSERT_TRUE(dir.pack());
        TestJvmHome jvm{dir.file(L"jre\\")};
        ASSERT_TRUE(jvm.writeScenario(c.scenario));
        ProcessResult r = dir.run(L"", logOn());
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
        Transcript t = dir.transcript();
        EXPECT_EQ(t.indexOf("DestroyJavaVM-return") >= 0, c.destroyed) << c.name;
        if (c.message) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        }
    }
}

TEST(Launch, DestroyWaitsForTheLastNonDaemonThread) {
    InstallDir dir;
    ASSERT_TRUE(dir.pack());
    TestJvmHome jvm{dir.file(L"jre\\")};
    ASSERT_TRUE(jvm.writeScenario("main = thread 1000"));
    EXPECT_EQ(dir.run(L"").exitCode, 0u);
    Transcript t = dir.transcript();
    int end = t.indexOf("thread-end");
    int destroyed = t.indexOf("DestroyJavaVM-return");
    ASSERT_GE(end, 0);
    EXPECT_GT(destroyed, end);
    EXPECT_LT(t.indexOf("DestroyJavaVM"), end);
}

TEST(Launch, ExceptionIsDescribedAndLogged) {
    InstallDir dir;
    ASSERT_TRUE(dir.pack());
    TestJvmHome jvm{dir.file(L"jre\\")};
    ASSERT_TRUE(jvm.writeScenario("main = throw boom \u00e4"));
    ProcessResult r = dir.run(L"", logOn());
    EXPECT_EQ(r.exitCode, 1u);
    std::vector<std::string> lines = dir.logLines();
    EXPECT_TRUE(contains(lines, "ERROR: an exception occurred"));
    EXPECT_TRUE(contains(lines, "ERROR: boom \xc3\xa4"));
    EXPECT_TRUE(contains(lines, "ERROR: could not call main"));
    EXPECT_GE(dir.transcript().indexOf("ExceptionDescribe"), 0);
}

TEST(JvmLoading, VmTypeFoldersInTheirOrder) {
    InstallDir dir;
    ASSERT_TRUE(dir.pack());
    ASSERT_EQ(dir.run(L"", logOn()).exitCode, 0u);
    std::vector<std::string> tries;
    for (const auto& line : dir.logLines()) {
        if (line.rfind("Trying ", 0) == 0 && line.find("(exists") != std::string::npos) tries.push_back(line);
    }
    std::wstring bin = lowerAscii(dir.file(L"jre\\bin"));
    ASSERT_EQ(tries.size(), 3u);
    EXPECT_EQ(tries[0], "Trying " + narrow(bin) + "\\hotspot\\jvm.dll (exists 0)");
    EXPECT_EQ(tries[1], "Trying " + narrow(bin) + "\\client\\jvm.dll (exists 0)");
    EXPECT_EQ(tries[2], "Trying " + narrow(bin) + "\\server\\jvm.dll (exists 1)");
}

TEST(JvmLoading, PreferredTypeFirstThenTheWholeList) {
    InstallDir dir;
    dir.config.set(ConfigKey::preferred_vm_type, "classic");
    ASSERT_TRUE(dir.pack());
    ASSERT_EQ(dir.run(L"", logOn()).exitCode, 0u);
    std::vector<std::string> tries;
    for (const auto& line : dir.logLines()) {
        if (line.rfind("Trying ", 0) == 0 && line.find("(exists") != std::string::npos) tries.push_back(line);
    }
    ASSERT_EQ(tries.size(), 4u);
    EXPECT_NE(tries[0].find("\\classic\\jvm.dll (exists 0)"), std::string::npos);
    EXPECT_NE(tries[3].find("\\server\\jvm.dll (exists 1)"), std::string::npos);
}

TEST(JvmLoading, JdkWithoutVmFolderLoadsItsPrivateRuntime) {
    InstallDir dir;
    dir.withRuntime = false;
    dir.config.set(ConfigKey::jvm_search_sequence, "Ajdk");
    dir.makeJavaHome(L"jdk", "java version \"1.8.0_151\"");  // jdk\bin\java.exe, no VM folder
    TestJvmHome privateRuntime{dir.file(L"jdk\\jre\\")};
    ASSERT_TRUE(privateRuntime.install());
    ASSERT_TRUE(dir.pack());
    ProcessResult r = dir.run(L"", logOn());
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    std::vector<std::string> settings;
    for (const auto& line : dir.logLines()) {
        if (line.rfind("Setting PATH ", 0) == 0 && line.rfind("Setting PATH (native", 0) != 0) settings.push_back(line);
    }
    ASSERT_EQ(settings.size(), 3u);
    std::string jdkBin = narrow(lowerAscii(dir.file(L"jdk\\bin")));
    const std::string privateBin = ";" + jdkBin + "\\..\\jre\\bin";
    ASSERT_GE(settings[2].size(), privateBin.size());
    EXPECT_EQ(settings[2].substr(settings[2].size() - privateBin.size()), privateBin);
    EXPECT_GE(Transcript::read(privateRuntime.transcriptPath()).indexOf("DestroyJavaVM-return"), 0);
}

TEST(JvmLoading, LibraryWithoutTheEntryPoint) {
    InstallDir dir;
    dir.withRuntime = false;
    dir.config.set(ConfigKey::jvm_search_sequence, "Aruntime");
    dir.makeJavaHome(L"runtime", "openjdk version \"11.0.6\" 2020-01-14");
    TestJvmHome jvm{dir.file(L"runtime\\")};
    ASSERT_TRUE(jvm.install(TestJvmLibrary::WithoutEntryPoint));
    ASSERT_TRUE(dir.pack());
    ProcessResult r = dir.run(L"", logOn());
    EXPECT_EQ(r.exitCode, 83u);
    EXPECT_TRUE(contains(dir.logLines(), "ERROR: Could not load functions"));
    EXPECT_NE(r.err.find("The JVM found at runtime is damaged."), std::string::npos) << r.err;
}

}  // namespace
