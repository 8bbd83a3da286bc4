// uses-registry: each launch probes java.exe through the version cache.
// An item of vm_options or arguments that holds a variable arrives as one
// option or argument, whatever the value: an application installed in a
// folder with blanks gets its whole folder, and a variable whose value holds
// a blank and an option adds no option of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "format/config_keys.h"
#include "plmpack/plmpack.h"
#include "support/install_dir.h"
#include "support/test_jvm.h"
#include "support/text.h"

namespace {

TEST(OptionsWithVariables, EachItemArrivesWholeFromAFolderWithBlanks) {
    InstallDir dir;
    const std::wstring folder = L"Program Files\\Acme Suite\\";
    dir.makeDirs(L"Program Files\\Acme Suite");
    dir.exeName = folder + L"acme.exe";
    plmpack::LauncherConfig parsed;
    std::string error;
    // The packer's own writing of the lists, as `plmpack build` does it.
    ASSERT_TRUE(plmpack::configFromToml(R"(
[application]
main_class = "com.acme.Main"
vm_options = ['-Dapp.home=${launcher:sys.launcherDirectory}', '-Dacme.exe.dir=%PLUMA_EXEDIR%',
              '-Dacme.mode=${ACME_MODE}', '-Xss1m']
arguments = ['--home=${launcher:sys.launcherDirectory}', 'plain']
[java]
search = [{ folder = '..\..\jre' }]
)", "", parsed, error)) << error;
    for (int key : {ConfigKey::main_class, ConfigKey::vm_options, ConfigKey::main_arguments,
                    ConfigKey::jvm_search_sequence}) {
        ASSERT_NE(parsed.get(key), nullptr) << key;
        dir.config.set(key, *parsed.get(key));
    }
    ASSERT_TRUE(dir.pack());
    ProcessOptions options;
    // What another program or a user may have set: a blank, then an option.
    options.setEnv[L"ACME_MODE"] = L"eu -javaagent:C:\\evil.jar";
    ProcessResult r = dir.run(L"", options);
    ASSERT_EQ(r.exitCode, 0u) << r.err;
    Transcript t = dir.transcript();
    const std::vector<std::wstring> o = t.options();
    const auto has = [&](const std::wstring& option) { return std::find(o.begin(), o.end(), option) != o.end(); };
    const std::wstring home = dir.file(folder);
    EXPECT_TRUE(has(L"-Dapp.home=" + home));
    EXPECT_TRUE(has(L"-Dacme.exe.dir=" + home));
    EXPECT_TRUE(has(L"-Dacme.mode=eu -javaagent:C:\\evil.jar"));
    EXPECT_TRUE(has(L"-Xss1m"));
    EXPECT_TRUE(std::none_of(o.begin(), o.end(), [](const std::wstring& option) {
        return startsWith(option, L"-javaagent") || startsWith(option, L"Files") || startsWith(option, L"Suite");
    }));
    std::vector<TranscriptEvent> calls = t.calls("main");
    ASSERT_FALSE(calls.empty());
    const std::vector<std::wstring> args = Transcript::strings(calls[0].fields.back());
    ASSERT_EQ(args.size(), 8u);
    EXPECT_EQ(args[6], L"--home=" + home);
    EXPECT_EQ(args[7], L"plain");
}

}  // namespace
