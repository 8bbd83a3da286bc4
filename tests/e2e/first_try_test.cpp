// What a new user writes on the first try, packed by the packer's own
// reading of the configuration: an item of vm_options or arguments that
// holds a variable arrives as one option or argument whatever the value (an
// application installed in a folder with blanks gets its whole folder, a
// variable whose value holds a blank and an option adds no option), and
// "lib/*.jar" puts every jar of lib on the class path.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "format/config_keys.h"
#include "plmpack/plmpack.h"
#include "support/install_dir.h"
#include "support/test_jvm.h"
#include "support/text.h"

namespace {

// The block entries the packer writes for this configuration, set into the fixture's.
void packAs(InstallDir& dir, const std::string& toml, std::initializer_list<int> keys) {
    plmpack::LauncherConfig parsed;
    std::string error;
    ASSERT_TRUE(plmpack::configFromToml(toml, "", parsed, error)) << error;
    for (int key : keys) {
        ASSERT_NE(parsed.get(key), nullptr) << key;
        dir.config.set(key, *parsed.get(key));
    }
    ASSERT_TRUE(dir.pack());
}

TEST(FirstTry, AClassPathPatternPutsEveryJarOfTheFolderOnTheClassPath) {
    InstallDir dir;
    dir.makeDir(L"lib");
    for (const wchar_t* name : {L"lib\\a.jar", L"lib\\b.jar", L"lib\\notes.txt"}) dir.write(name, "PK");
    packAs(dir, "[application]\nmain_class = \"com.acme.Main\"\nclass_path = [\"lib/*.jar\"]\n",
           {ConfigKey::main_class, ConfigKey::class_path});
    if (HasFatalFailure()) return;
    ProcessResult r = dir.run(L"");
    ASSERT_EQ(r.exitCode, 0u) << r.err;
    const std::vector<std::wstring> o = dir.transcript().options();
    ASSERT_FALSE(o.empty());
    std::wstring classPath = o.back();
    const std::wstring a = dir.file(L"lib\\a.jar"), b = dir.file(L"lib\\b.jar");
    // In the order the folder lists them.
    EXPECT_TRUE(classPath == L"-Djava.class.path=" + a + L";" + b || classPath == L"-Djava.class.path=" + b + L";" + a)
        << narrow(classPath);
}

TEST(FirstTry, EachItemWithAVariableArrivesWholeFromAFolderWithBlanks) {
    InstallDir dir;
    const std::wstring folder = L"Program Files\\Acme Suite\\";
    dir.makeDirs(L"Program Files\\Acme Suite");
    dir.exeName = folder + L"acme.exe";
    packAs(dir, R"(
[application]
main_class = "com.acme.Main"
vm_options = ['-Dapp.home=${launcher:sys.launcherDirectory}', '-Dacme.exe.dir=%PLUMA_EXEDIR%',
              '-Dacme.mode=${ACME_MODE}', '-Xss1m']
arguments = ['--home=${launcher:sys.launcherDirectory}', 'plain', '--mode=${ACME_MODE}']
[java]
search = [{ folder = '..\..\jre' }]
)",
           {ConfigKey::main_class, ConfigKey::vm_options, ConfigKey::main_arguments, ConfigKey::jvm_search_sequence});
    if (HasFatalFailure()) return;
    // What another program or a user may have set: a blank, then an option;
    // with the quotes the items are written in around it.
    for (const wchar_t* value : {L"eu -javaagent:C:\\evil.jar", L"eu\" -javaagent:C:\\evil.jar \"",
                                 L"eu' -javaagent:C:\\evil.jar '", L"\"\" -javaagent:C:\\evil.jar"}) {
        DeleteFileW(dir.file(L"jre\\bin\\server\\testjvm-transcript.txt").c_str());
        ProcessOptions options;
        options.setEnv[L"ACME_MODE"] = value;
        ProcessResult r = dir.run(L"", options);
        ASSERT_EQ(r.exitCode, 0u) << r.err;
        Transcript t = dir.transcript();
        const std::vector<std::wstring> o = t.options();
        const auto has = [&](const std::wstring& option) { return std::find(o.begin(), o.end(), option) != o.end(); };
        const std::wstring home = dir.file(folder);
        EXPECT_TRUE(has(L"-Dapp.home=" + home));
        EXPECT_TRUE(has(L"-Dacme.exe.dir=" + home));
        EXPECT_TRUE(has(L"-Dacme.mode=" + std::wstring(value))) << narrow(value);
        EXPECT_TRUE(has(L"-Xss1m"));
        EXPECT_TRUE(std::none_of(o.begin(), o.end(), [](const std::wstring& option) {
            return startsWith(option, L"-javaagent") || startsWith(option, L"Files") || startsWith(option, L"Suite");
        })) << narrow(value);
        std::vector<TranscriptEvent> calls = t.calls("main");
        ASSERT_FALSE(calls.empty());
        const std::vector<std::wstring> args = Transcript::strings(calls.back().fields.back());
        ASSERT_EQ(args.size(), 9u) << narrow(value);
        EXPECT_EQ(args[6], L"--home=" + home);
        EXPECT_EQ(args[7], L"plain");
        EXPECT_EQ(args[8], L"--mode=" + std::wstring(value));
    }
}

}  // namespace
