// The option list the JVM is created with, for a configuration that uses
// every source, in its fixed order, as the test JVM received it.
#include <windows.h>

#include <gtest/gtest.h>

#include "format/config_keys.h"
#include "support/install_dir.h"

namespace {

TEST(OptionOrder, EverySourceInItsPlace) {
    InstallDir dir;
    dir.config.set(ConfigKey::vm_options, "-Xmx128m \"-Dquoted=a b\"");
    dir.config.set(ConfigKey::version_option_count, "2");
    dir.config.set(10201, "1.8");
    dir.config.set(10202, "-Dv18=1");
    dir.config.set(10203, "17");
    dir.config.set(10204, "-Dv17=1");
    dir.config.set(ConfigKey::accept_j_options, "1");
    dir.config.set(ConfigKey::read_vmoptions_file, "1");
    dir.config.set(ConfigKey::class_path, "A1lib\\a.jar;D0classes;E1OPT_CP;S1jars");
    dir.config.addIncludedFile("x.jar", {'P', 'K'});
    dir.makeDirs(L"lib");
    dir.write(L"lib\\a.jar", "a");
    dir.makeDirs(L"classes");
    dir.makeDirs(L"jars");
    dir.write(L"jars\\b.jar", "b");
    dir.write(L"app.vmoptions",
              "-Dfrom.file=1\r\n-include-options more.vmoptions\r\n-classpath/p pre.jar\r\n"
              "-classpath/a post.jar\r\n-Dafter.include=1\r\n");
    dir.write(L"more.vmoptions", "  -Dfrom.include=1  \r\n# a comment\r\n");
    ASSERT_TRUE(dir.pack());
    ProcessOptions options;
    options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
    options.setEnv[L"OPT_CP"] = L"\"C:\\x;C:\\y\"";
    ProcessResult r = dir.run(L"user-arg -J-Dfrom.j=1 -Dsun.locale.formatasdefault=false", options);
    ASSERT_EQ(r.exitCode, 0u) << r.err;

    std::vector<std::string> lines = dir.logLines();
    std::string tempDir, locale;
    for (const auto& line : lines) {
        if (line.rfind("Temp dir3: ", 0) == 0) tempDir = line.substr(11);
        if (line.rfind("language/country is ", 0) == 0) locale = line.substr(20);
    }
    ASSERT_FALSE(tempDir.empty());
    ASSERT_EQ(locale.size(), 5u) << locale;
    std::vector<std::wstring> o = dir.transcript().options();
    ASSERT_GE(o.size(), 7u);
    // The launcher's properties come first; their values are checked elsewhere.
    std::vector<std::wstring> rest(o.begin() + 7, o.end());
    const std::wstring d = dir.path();
    std::vector<std::wstring> expected = {
        L"-Xmx128m",
        L"-Dquoted=a b",
        L"-Dv17=1",
        L"-Dfrom.j=1",
        L"-Dsun.locale.formatasdefault=false",
        L"-Duser.language=" + widen(locale.substr(0, 2)),
        L"-Duser.country=" + widen(locale.substr(3, 2)),
        L"-Dfrom.file=1",
        L"-Dfrom.include=1",
        L"-Dafter.include=1",
        L"-Djava.class.path=pre.jar;" + widen(tempDir) + L"\\x.jar;" + d + L"lib\\a.jar;" + d + L"classes;C:\\x;C:\\y;" +
            d + L"jars\\b.jar;post.jar",
        // The JVM's exit hook: with included files the end of the run removes their directory.
        L"exit",
    };
    EXPECT_EQ(rest, expected);
    EXPECT_EQ(o[3], L"-Dpluma.tempDir=" + widen(tempDir));
    // Just past the last included file: here the end of the executable.
    EXPECT_EQ(o[4], L"-Dpluma.unextractedPosition=" + std::to_wstring(readBytes(dir.exePath()).size()));
}

}  // namespace
