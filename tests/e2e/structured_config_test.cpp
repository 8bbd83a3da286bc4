// The structured configuration as `plmpack build` reads it, through the real
// launcher: a one-file application whose jars travel inside the executable,
// option and argument lists that arrive item by item, and the default and
// user texts of "no Java found".
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "format/config_keys.h"
#include "support/dialog_watcher.h"
#include "support/install_dir.h"

namespace {

// Reads the configuration as a build does, with `runtime` as the product runtime jar.
bool configure(InstallDir& dir, const std::string& toml, const std::wstring& runtime = L"") {
    plmpack::TomlOptions options;
    options.outputName = narrow(dir.exeName);
    if (!runtime.empty()) options.runtimeJar = narrow(dir.file(runtime));
    plmpack::LauncherConfig config;
    std::string error;
    if (!plmpack::configForBuild(toml, narrow(dir.path()), options, config, error)) {
        ADD_FAILURE() << error << "\n" << toml;
        return false;
    }
    dir.config = config;
    return true;
}

std::vector<std::wstring> mainArgs(const Transcript& t) {
    std::vector<TranscriptEvent> calls = t.calls("main");
    if (calls.empty() || calls[0].fields.size() < 5) return {};
    return Transcript::strings(calls[0].fields.back());
}

TEST(StructuredConfig, OneFileApplicationStartsWithItsJarsInside) {
    InstallDir dir;
    dir.makeDir(L"build");
    dir.write(L"build\\twlruntime.jar", std::string("PK\x03\x04 runtime", 12));
    dir.write(L"build\\acme.jar", std::string("PK\x03\x04 acme", 9));
    ASSERT_TRUE(configure(dir, R"(
[application]
name = "Acme"
main_class = "com.acme.Main"
kind = "console"
embedded_jars = ['build\acme.jar']
vm_options = ['-Dacme.dir=C:\Program Files\Acme', "-Dq=it's", '-Dd=say "hi"', "-Xmx64m"]
arguments = ["--profile", "two words", ""]
)", L"build\\twlruntime.jar"));
    ASSERT_TRUE(dir.pack());
    // Only the executable and the Java runtime are installed.
    EXPECT_FALSE(dir.exists(L"acme.jar"));
    EXPECT_FALSE(dir.exists(L"twlruntime.jar"));

    ProcessResult r = dir.run(L"user-arg");
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    Transcript t = dir.transcript();
    ASSERT_TRUE(t.ok()) << t.error();
    std::vector<std::wstring> options = t.options();
    for (const wchar_t* option :
         {L"-Dacme.dir=C:\\Program Files\\Acme", L"-Dq=it's", L"-Dd=say \"hi\"", L"-Xmx64m"})
        EXPECT_NE(std::find(options.begin(), options.end(), option), options.end()) << narrow(option);

    // Both jars were extracted into the launcher's temporary folder and are the class path.
    std::wstring tempDir;
    for (const std::wstring& o : options)
        if (o.rfind(L"-Dpluma.tempDir=", 0) == 0) tempDir = o.substr(16);
    ASSERT_FALSE(tempDir.empty());
    std::wstring classPath;
    for (const std::wstring& o : options)
        if (o.rfind(L"-Djava.class.path=", 0) == 0) classPath = o;
    ASSERT_EQ(classPath.rfind(L"-Djava.class.path=", 0), 0u) << narrow(classPath);
    std::vector<std::wstring> entries;
    for (size_t start = 18; start <= classPath.size();) {
        size_t end = classPath.find(L';', start);
        if (end == std::wstring::npos) end = classPath.size();
        entries.push_back(classPath.substr(start, end - start));
        start = end + 1;
    }
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::wstring>{tempDir + L"\\acme.jar", tempDir + L"\\twlruntime.jar"}))
        << narrow(classPath);

    const std::vector<std::wstring> args = mainArgs(t);
    ASSERT_EQ(args.size(), 10u);
    EXPECT_EQ(args[1], L"com.acme.Main");
    EXPECT_EQ(std::vector<std::wstring>(args.begin() + 6, args.end()),
              (std::vector<std::wstring>{L"--profile", L"two words", L"", L"user-arg"}));
}

TEST(StructuredConfig, NoJavaFoundNamesTheApplicationAndItsVersions) {
    struct Case {
        const char* name;
        const char* messages;
        const char* expected;
    } cases[] = {
        {"default text", "",
         "Acme needs Java 11 to 21 (64-bit), but no suitable Java runtime was found on this computer.\n"
         "Please install one and start Acme again."},
        // The launcher shows the 64-bit variant; the text given for no_jvm stands for both.
        {"own text", "[messages]\nno_jvm = \"Install Java 17 from the intranet.\"\n",
         "Install Java 17 from the intranet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallDir dir;
        dir.withRuntime = false;
        ASSERT_TRUE(configure(dir, std::string(R"(
[application]
name = "Acme"
main_class = "com.acme.Main"
kind = "console"
class_path = ["acme.jar"]
runtime_jar = false
[java]
min_version = "11"
max_version = 21
search = [{ bundled = "jre" }]
)") + c.messages));
        ASSERT_TRUE(dir.pack());
        ProcessResult r = dir.run();
        EXPECT_EQ(r.exitCode, 83u) << r.err;
        EXPECT_EQ(r.err, std::string(c.expected) + "\n");
    }
}

// The default kind is a GUI application: the error is a dialog titled with
// the application's name.
TEST(StructuredConfig, AGuiApplicationShowsItsErrorsInADialogWithItsName) {
    REQUIRE_DISPLAY();
    InstallDir dir;
    dir.withRuntime = false;
    ASSERT_TRUE(configure(dir, R"(
[application]
name = "Acme"
main_class = "com.acme.Main"
class_path = ["acme.jar"]
runtime_jar = false
[java]
min_version = "17"
search = [{ bundled = "jre" }]
)"));
    ASSERT_TRUE(dir.pack());
    RunningProcess process;
    ASSERT_TRUE(process.start(dir.exePath(), dir.options(L"")));
    DialogWatcher watcher(process.processId(), IDOK);
    const ProcessResult result = process.wait(30000);
    const std::vector<SeenDialog> dialogs = watcher.stop();
    EXPECT_EQ(result.exitCode, 83u);
    EXPECT_EQ(result.err, "");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, L"Acme");
    EXPECT_EQ(narrow(dialogs[0].text),
              "Acme needs Java 17 or later (64-bit), but no suitable Java runtime was found on this computer.\n"
              "Please install one and start Acme again.");
}

}  // namespace
