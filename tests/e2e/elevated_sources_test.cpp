// uses-registry: the machine's environment under HKLM, and each launch probes java.exe through the version cache.
// What an elevated launcher takes from the environment: the machine's values
// of the variables that choose code instead of the user's, none of the
// variables the JVM reads options from, no per-user extraction cache, and a
// message that says what it left out when no runtime is found.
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

constexpr wchar_t kMachineEnvironment[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// A value of the machine's environment for the length of a test.
class MachineVariable {
public:
    MachineVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
        ok_ = RegSetKeyValueW(HKEY_LOCAL_MACHINE, kMachineEnvironment, name, REG_SZ, value.c_str(),
                              DWORD((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    ~MachineVariable() { RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kMachineEnvironment, name_); }
    bool ok() const { return ok_; }

private:
    const wchar_t* name_;
    bool ok_ = false;
};

int find(const std::vector<std::string>& lines, const std::string& line) {
    for (int i = 0; i < int(lines.size()); ++i) {
        if (lines[i] == line) return i;
    }
    return -1;
}

int findPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    for (int i = 0; i < int(lines.size()); ++i) {
        if (lines[i].rfind(prefix, 0) == 0) return i;
    }
    return -1;
}

ProcessOptions withLog(bool elevated) {
    ProcessOptions options;
    options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
    if (elevated) options.setEnv[L"PLUMA_ASSUME_ELEVATED"] = L"yes";
    return options;
}

std::vector<std::string> environmentSeen(const Transcript& t, const char16_t* name) {
    std::vector<std::string> values;
    for (const TranscriptEvent& e : t.named("env")) {
        if (e.fields.size() == 2 && e.fields[0].is(name)) values.push_back(e.fields[1].isNull() ? "null" : e.fields[1].utf8());
    }
    return values;
}

TEST(Elevated, TheVariablesTheJvmReadsOptionsFromAreRemoved) {
    InstallDir dir;
    ASSERT_TRUE(dir.pack());
    TestJvmHome jvm{dir.file(L"jre\\")};
    ASSERT_TRUE(jvm.writeScenario("main = env JAVA_TOOL_OPTIONS; env _JAVA_OPTIONS; env JDK_JAVA_OPTIONS"));
    const char16_t* names[] = {u"JAVA_TOOL_OPTIONS", u"_JAVA_OPTIONS", u"JDK_JAVA_OPTIONS"};
    for (bool elevated : {false, true}) {
        DeleteFileW(dir.file(L"jre\\bin\\server\\testjvm-transcript.txt").c_str());
        ProcessOptions options = withLog(elevated);
        for (const char16_t* name : names) {
            options.setEnv[std::wstring(name, name + std::char_traits<char16_t>::length(name))] =
                L"-javaagent:C:\\Users\\bob\\a.jar";
        }
        ProcessResult r = dir.run(L"", options);
        ASSERT_EQ(r.exitCode, 0u) << r.err;
        const Transcript t = dir.transcript();
        const std::vector<std::string> lines = dir.logLines(elevated ? 2 : 1);
        for (const char16_t* name : names) {
            const std::string text(name, name + std::char_traits<char16_t>::length(name));
            EXPECT_EQ(environmentSeen(t, name),
                      std::vector<std::string>{elevated ? "null" : "-javaagent:C:\\Users\\bob\\a.jar"})
                << text << " " << elevated;
            EXPECT_EQ(find(lines, "elevated: removed " + text) >= 0, elevated) << text;
        }
    }
}

// A search entry that names a variable: the user's value when not
// elevated, the machine's when elevated.
TEST(Elevated, ASearchVariableComesFromTheMachine) {
    InstallDir dir;
    dir.withRuntime = false;
    dir.makeJavaHome(L"userjava", "java version \"17.0.1\"");
    dir.makeJavaHome(L"machinejava", "java version \"17.0.2\"");
    dir.config.set(ConfigKey::jvm_search_sequence, "EPLUMA_TEST_SEARCH_HOME");
    ASSERT_TRUE(dir.pack());
    MachineVariable home(L"PLUMA_TEST_SEARCH_HOME", dir.file(L"machinejava"));
    ASSERT_TRUE(home.ok());
    for (bool elevated : {false, true}) {
        ProcessOptions options = withLog(elevated);
        options.setEnv[L"PLUMA_TEST_SEARCH_HOME"] = dir.file(L"userjava");
        ProcessResult r = dir.run(L"", options);
        const std::vector<std::string> lines = dir.logLines(elevated ? 2 : 1);
        const std::string chosen = narrow(dir.file(elevated ? L"machinejava" : L"userjava"));
        const std::string other = narrow(dir.file(elevated ? L"userjava" : L"machinejava"));
        EXPECT_EQ(find(lines, "elevated: machine PLUMA_TEST_SEARCH_HOME") >= 0, elevated);
        EXPECT_GE(findPrefix(lines, "checkJavaExe (" + chosen + "\\bin\\java.exe"), 0) << elevated << " " << r.err;
        EXPECT_LT(findPrefix(lines, "checkJavaExe (" + other + "\\bin\\java.exe"), 0) << elevated;
    }
}

// A class-path entry that names a variable, likewise.
TEST(Elevated, AClassPathVariableComesFromTheMachine) {
    InstallDir dir;
    dir.config.set(ConfigKey::class_path, "E0PLUMA_TEST_PLUGINS");
    ASSERT_TRUE(dir.pack());
    const std::wstring userJar = dir.file(L"user.jar"), machineJar = dir.file(L"machine.jar");
    MachineVariable plugins(L"PLUMA_TEST_PLUGINS", machineJar);
    ASSERT_TRUE(plugins.ok());
    for (bool elevated : {false, true}) {
        DeleteFileW(dir.file(L"jre\\bin\\server\\testjvm-transcript.txt").c_str());
        ProcessOptions options = withLog(elevated);
        options.setEnv[L"PLUMA_TEST_PLUGINS"] = userJar;
        ProcessResult r = dir.run(L"", options);
        ASSERT_EQ(r.exitCode, 0u) << r.err;
        const std::vector<std::wstring> o = dir.transcript().options();
        ASSERT_FALSE(o.empty());
        const std::wstring& classPath = o.back();
        EXPECT_NE(classPath.find(elevated ? machineJar : userJar), std::wstring::npos) << narrow(classPath);
        EXPECT_EQ(classPath.find(elevated ? userJar : machineJar), std::wstring::npos) << narrow(classPath);
    }
}

// Elevated and without a runtime: the message says that the application
// runs as administrator and which of the user's sources it did not use.
TEST(Elevated, NoRuntimeFoundNamesTheSourcesLeftOut) {
    InstallDir dir;
    dir.withRuntime = false;
    dir.makeJavaHome(L"userjava", "java version \"17.0.1\"");
    dir.config.set(ConfigKey::jvm_search_sequence, "EPLUMA_TEST_SEARCH_HOME");
    ASSERT_TRUE(dir.pack());
    ProcessOptions options = withLog(true);
    options.setEnv[L"PLUMA_TEST_SEARCH_HOME"] = dir.file(L"userjava");
    ProcessResult r = dir.run(L"", options);
    EXPECT_EQ(r.exitCode, 83u) << r.err;
    EXPECT_NE(r.err.find("This application runs as administrator, so it did not use: the user's PLUMA_TEST_SEARCH_HOME"),
              std::string::npos)
        << r.err;
    // Not elevated, the user's runtime is found and nothing is said.
    ProcessResult plain = dir.run(L"", withLog(false));
    EXPECT_EQ(plain.err.find("runs as administrator"), std::string::npos) << plain.err;
}

// Elevated, an application with the per-user extraction cache extracts into
// a private folder of the run: the user's other programs can change the cache.
TEST(Elevated, TheExtractionCacheIsNotUsed) {
    InstallDir dir;
    dir.config.set(ConfigKey::app_name, "Cache App");
    dir.config.set(ConfigKey::extraction, "1");
    dir.config.addIncludedFile("app.jar", std::vector<uint8_t>(500, 7));
    dir.config.set(ConfigKey::included_files_hash, std::string(64, 'a'));
    ASSERT_TRUE(dir.pack());
    ProcessOptions options = withLog(true);
    options.setEnv[L"LOCALAPPDATA"] = dir.file(L"local");
    dir.makeDir(L"local");
    ProcessResult r = dir.run(L"", options);
    ASSERT_EQ(r.exitCode, 0u) << r.err;
    const std::vector<std::string> lines = dir.logLines();
    EXPECT_GE(find(lines, "elevated: skipping the extraction cache"), 0);
    EXPECT_LT(findPrefix(lines, "Extraction cache: "), 0);
    EXPECT_FALSE(dir.exists(L"local\\pluma-cache"));
    EXPECT_GE(findPrefix(lines, "Temp dir3: "), 0);
}

}  // namespace
