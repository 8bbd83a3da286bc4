// VM options files, the class path option and variable expansion in real
// processes with their diagnostic log. The options-file tests pack the probe
// (the launcher's start-up followed by the assembly, without a JVM), so that
// they set the selected runtime and the temporary directory directly; the
// expansion of the working directory and the native library path run in the
// launcher itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/config_keys.h"
#include "support/install_dir.h"

namespace {

using Lines = std::vector<std::string>;

const char kNullHandle[] = "0000000000000000";

bool packProbe(InstallDir& dir) {
    std::vector<uint8_t> exe;
    std::string error;
    bool ok = plmpack::buildExecutable(readBytes(testBinDir() + L"vm_options_probe.exe"), dir.config, exe, error) &&
              plmpack::writeFile(narrow(dir.exePath()), exe, error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

ProcessOptions logged(std::map<std::wstring, std::wstring> env = {}) {
    ProcessOptions options;
    options.setEnv = std::move(env);
    options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
    return options;
}

Lines outputLines(const std::string& out) {
    Lines lines;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        lines.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The options between the probe's launcher property and the class path option.
Lines middleOptions(const Lines& options) {
    if (options.size() < 2) return {};
    return Lines(options.begin() + 1, options.end() - 1);
}

// Lines of the log that begin with one of the prefixes, in their order.
Lines linesStartingWith(const Lines& log, const std::vector<std::string>& prefixes) {
    Lines found;
    for (const std::string& line : log) {
        for (const std::string& prefix : prefixes) {
            if (line.rfind(prefix, 0) == 0) {
                found.push_back(line);
                break;
            }
        }
    }
    return found;
}

class VmOptionsFiles : public ::testing::Test {
protected:
    VmOptionsFiles() { dir.config.set(ConfigKey::read_vmoptions_file, "1"); }

    // Packs the probe, runs it with the log on and returns its options.
    Lines run(const std::map<std::wstring, std::wstring>& env = {}) {
        if (!packProbe(dir)) return {};
        result = dir.run(L"", logged(env));
        EXPECT_EQ(result.exitCode, 0u) << result.err;
        log = dir.logLines(int(dir.logFiles().size()));
        return outputLines(result.out);
    }
    std::string at(const std::string& relative) const { return narrow(dir.file(widen(relative))); }

    InstallDir dir;
    ProcessResult result;
    Lines log;
};

TEST_F(VmOptionsFiles, FourNamesAreTriedInOrder) {
    Lines options = run();
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0], "-Dprobe.launcherProperty=1");
    EXPECT_EQ(options[1], "-Djava.class.path=");
    const std::string exe = narrow(dir.exePath());
    const std::string stem = exe.substr(0, exe.size() - 4);
    const std::string null = kNullHandle;
    // The long launcher path and the module file name are the same here.
    EXPECT_EQ(linesStartingWith(log, {"vmoptions", "default vmoptions"}),
              (Lines{"vmoptions2: exe " + exe + " file: " + stem + ".vmoptions, file: " + null,
                     "vmoptions: opts2: " + exe + ".vmoptions, file: " + null,
                     "vmoptions2: exe " + exe + " file: " + stem + ".vmoptions, file: " + null,
                     "vmoptions: opts2: " + exe + ".vmoptions, file: " + null,
                     "default vmoptions file: " + null}));
}

TEST_F(VmOptionsFiles, OnlyTheFirstFileThatOpensIsRead) {
    dir.write(L"app.exe.vmoptions", "-Dwhich=full\n");
    EXPECT_EQ(middleOptions(run()), (Lines{"-Dwhich=full"}));
    // The second name opened: the module file name is not tried.
    Lines tried = linesStartingWith(log, {"vmoptions"});
    ASSERT_EQ(tried.size(), 2u);
    EXPECT_EQ(tried[0].substr(tried[0].size() - 16), kNullHandle);
    EXPECT_EQ(tried[1].rfind("vmoptions: opts2: " + narrow(dir.exePath()) + ".vmoptions, file: ", 0), 0u);
    EXPECT_EQ(tried[1].find(kNullHandle), std::string::npos) << tried[1];

    dir.write(L"app.vmoptions", "-Dwhich=base\n");
    EXPECT_EQ(middleOptions(run()), (Lines{"-Dwhich=base"}));
    tried = linesStartingWith(log, {"vmoptions"});
    ASSERT_EQ(tried.size(), 1u);
    EXPECT_EQ(tried[0].rfind("vmoptions2: exe ", 0), 0u);
    EXPECT_EQ(tried[0].find(kNullHandle), std::string::npos) << tried[0];
}

TEST_F(VmOptionsFiles, FileIsNotReadWhenSwitchedOff) {
    dir.write(L"app.vmoptions", "-Dwhich=base\n");
    dir.config.set(ConfigKey::read_vmoptions_file, "0");
    EXPECT_EQ(middleOptions(run()), Lines{});
    EXPECT_TRUE(linesStartingWith(log, {"vmoptions", "default vmoptions"}).empty());
}

TEST_F(VmOptionsFiles, LineRules) {
    dir.write(L"app.vmoptions",
              "-Xmx256m\r\n"
              "   -Dspaced=1   \r\n"
              "\r\n"
              "      \r\n"
              "# a comment\r\n"
              "    # an indented comment\r\n"
              "\t-Dtabbed=1\r\n"
              "-Dhash=a#b\r\n"
              "-Dquoted=\"a  b\"\r\n"
              "-Dexpanded=${launcher:sys.launcherDirectory}lib\r\n"
              "-Dunknown=${PROBE_NOT_SET}%PATH%\r\n"
              "-Dlast=1");
    const Lines options = run();
    const Lines expected = {"-Xmx256m",        "-Dspaced=1", "\t-Dtabbed=1",
                            "-Dhash=a#b",      "-Dquoted=\"a  b\"", "-Dexpanded=" + narrow(dir.path()) + "lib",
                            "-Dunknown=${PROBE_NOT_SET}%PATH%", "-Dlast=1"};
    EXPECT_EQ(middleOptions(options), expected);
    // The assembly's own log lines name every option.
    ASSERT_EQ(options.size(), expected.size() + 2);
    Lines listed = linesStartingWith(log, {"vmoption "});
    ASSERT_EQ(listed.size(), options.size() + 1);
    EXPECT_EQ(listed[0], "vmoption count " + std::to_string(options.size()));
    for (size_t i = 0; i < options.size(); ++i) {
        EXPECT_EQ(listed[i + 1], "vmoption " + std::to_string(i) + ": " + options[i]);
    }
}

TEST_F(VmOptionsFiles, ByteOrderMarkStaysInTheFirstLine) {
    dir.write(L"app.vmoptions", "\xEF\xBB\xBF-Dfirst=1\n-Dsecond=1\n");
    const Lines options = middleOptions(run());
    ASSERT_EQ(options.size(), 2u);
    EXPECT_NE(options[0], "-Dfirst=1");
    EXPECT_EQ(options[0].substr(options[0].size() - 9), "-Dfirst=1");
    EXPECT_EQ(options[1], "-Dsecond=1");
}

TEST_F(VmOptionsFiles, IncludesResolveAgainstTheLauncherDirectoryThenTheIncludingFile) {
    dir.makeDir(L"conf");
    dir.write(L"app.vmoptions", "-Dbefore=1\n-include-options conf\\first.vmoptions\n-Dafter=1\n");
    dir.write(L"conf\\first.vmoptions", "-Dfirst=1\n-include-options second.vmoptions\n");
    dir.write(L"conf\\second.vmoptions", "-Dsecond=1\n");
    // The same name beside the launcher is not the one meant from inside conf.
    dir.write(L"second.vmoptions", "-Dwrong=1\n");
    EXPECT_EQ(middleOptions(run()), (Lines{"-Dbefore=1", "-Dfirst=1", "-Dsecond=1", "-Dafter=1"}));

    const std::string first = at("conf\\first.vmoptions");
    const std::string second = at("conf\\second.vmoptions");
    Lines includes = linesStartingWith(log, {"after exp from", "adding vmoptions"});
    ASSERT_EQ(includes.size(), 8u);
    EXPECT_EQ(includes[0], "after exp from conf\\first.vmoptions conf\\first.vmoptions");
    EXPECT_EQ(includes[1].rfind("adding vmoptions from (", 0), 0u);
    EXPECT_EQ(includes[1].substr(includes[1].find(')')), ") <" + first + "> (conf\\first.vmoptions)");
    EXPECT_EQ(includes[2], "after exp from second.vmoptions second.vmoptions");
    EXPECT_EQ(includes[3].substr(includes[3].find(')')), ") <" + second + "> (second.vmoptions)");
    EXPECT_EQ(includes[4], "adding vmoptions 2");
    EXPECT_EQ(includes[5], "adding vmoptions 3");
    EXPECT_EQ(includes[6], "adding vmoptions 2");
    EXPECT_EQ(includes[7], "adding vmoptions 3");
}

TEST_F(VmOptionsFiles, IncludeNamesAreExpandedAndMayBeMissing) {
    dir.makeDir(L"sub");
    dir.write(L"sub\\x.vmoptions", "-Dx=1\n");
    dir.write(L"sub\\y.vmoptions", "-Dy=1\n");
    dir.write(L"app.vmoptions",
              "-include-options ${PROBE_SUB}\\x.vmoptions\n-include-options none.vmoptions\n-Dend=1\n");
    dir.config.set(ConfigKey::accept_j_options, "1");
    ASSERT_TRUE(packProbe(dir));
    // A "-J" line reaches the include unexpanded; a file line was expanded when it was read.
    result = dir.run(L"\"-J-include-options ${PROBE_SUB}\\y.vmoptions\"", logged({{L"PROBE_SUB", L"sub"}}));
    ASSERT_EQ(result.exitCode, 0u) << result.err;
    EXPECT_EQ(middleOptions(outputLines(result.out)), (Lines{"-Dy=1", "-Dx=1", "-Dend=1"}));
    log = dir.logLines();
    EXPECT_TRUE(contains(log, "after exp from sub\\y.vmoptions ${PROBE_SUB}\\y.vmoptions"));
    EXPECT_TRUE(contains(log, "after exp from sub\\x.vmoptions sub\\x.vmoptions"));
    EXPECT_TRUE(contains(log, std::string("adding vmoptions from (") + kNullHandle + ") <" + at("none.vmoptions") +
                                  "> (none.vmoptions)"));
}

TEST_F(VmOptionsFiles, SelfIncludingFilesStop) {
    dir.write(L"app.vmoptions", "-Da=1\n-include-options app.vmoptions\n-include-options loop.vmoptions\n-Db=1\n");
    dir.write(L"loop.vmoptions", "-Dloop=1\n-include-options APP.VMOPTIONS\n-include-options loop.vmoptions\n");
    EXPECT_EQ(middleOptions(run()), (Lines{"-Da=1", "-Dloop=1", "-Db=1"}));
    EXPECT_TRUE(contains(log, "vmoptions file " + at("app.vmoptions") + " is already being read, include skipped"));
    EXPECT_TRUE(contains(log, "vmoptions file " + at("APP.VMOPTIONS") + " is already being read, include skipped"));
    EXPECT_TRUE(contains(log, "vmoptions file " + at("loop.vmoptions") + " is already being read, include skipped"));
}

TEST_F(VmOptionsFiles, ClassPathSlotLines) {
    // A required entry that is missing no longer matters once the class path is replaced.
    dir.config.set(ConfigKey::class_path, "A1missing.jar");
    dir.write(L"app.vmoptions",
              "-classpath/a a1.jar\n"
              "-classpath/p p.jar\n"
              "-classpath replaced.jar\n"
              "-classpath/a a2.jar\n"
              "-classpath\n"
              "   -classpath   \n"
              "-Classpath x.jar\n");
    const Lines options = run();
    EXPECT_EQ(middleOptions(options), (Lines{"-classpath", "-classpath", "-Classpath x.jar"}));
    ASSERT_FALSE(options.empty());
    EXPECT_EQ(options.back(), "-Djava.class.path=p.jar;replaced.jar;a2.jar");
}

TEST_F(VmOptionsFiles, ConfiguredClassPathAndArchives) {
    dir.makeDir(L"lib");
    dir.write(L"lib\\app.jar", "");
    dir.makeDir(L"scan");
    dir.write(L"scan\\s.jar", "");
    dir.makeDir(L"run");
    dir.write(L"run\\x.jar", "");
    dir.makeDir(L"run\\user");
    dir.write(L"run\\user\\u.zip", "");
    dir.config.set(ConfigKey::class_path, "A1lib\\app.jar;E1PROBE_CP;S1scan;D0nodir");
    dir.config.set(ConfigKey::product_kind, "i");
    dir.config.set(ConfigKey::install_dir, ".");
    const Lines options = run({{L"PROBE_CP", L"\"C:\\e1;C:\\e2\""}, {L"PROBE_LAUNCHER_TEMP_DIR", widen(at("run"))}});
    ASSERT_FALSE(options.empty());
    EXPECT_EQ(options.back(), "-Djava.class.path=" + at("run\\x.jar") + ";" + at("run\\user\\u.zip") + ";" +
                                  at(".tarnwheel\\twlruntime.jar") + ";" + at("lib\\app.jar") +
                                  ";C:\\e1;C:\\e2;" + at("scan\\s.jar") + ";" + at("nodir"));
    EXPECT_TRUE(contains(log, "classpath entry A1lib\\app.jar;E1PROBE_CP;S1scan;D0nodir"));
    EXPECT_TRUE(contains(log, "classpath entries 4"));
}

TEST_F(VmOptionsFiles, LongLinesBecomePieces) {
    const std::string longLine(100000, 'y');
    dir.write(L"app.vmoptions", "-Dbefore=1\n" + longLine + "\n-Dafter=1\n");
    const Lines options = middleOptions(run());
    const size_t piece = 30000 - 1;
    ASSERT_EQ(options.size(), 6u);
    EXPECT_EQ(options[0], "-Dbefore=1");
    for (size_t i = 1; i <= 3; ++i) EXPECT_EQ(options[i], std::string(piece, 'y')) << i;
    EXPECT_EQ(options[4], std::string(100000 - 3 * piece, 'y'));
    EXPECT_EQ(options[5], "-Dafter=1");
}

TEST_F(VmOptionsFiles, ConfiguredAndCommandLineOptions) {
    dir.write(L"inc.vmoptions", "-Dfrom.include=1\n");
    dir.config.set(ConfigKey::vm_options, "-Xss1m -include-options inc.vmoptions '-Dq=a b'");
    dir.config.set(ConfigKey::version_option_count, "1");
    dir.config.set(ConfigKey::version_option_prefix_base, "11");
    dir.config.set(ConfigKey::version_option_line_base, "-Dvm11=1");
    dir.config.set(ConfigKey::accept_j_options, "1");
    dir.write(L"app.vmoptions", "-Dfile=1\n");
    if (!packProbe(dir)) return;
    ProcessOptions env = logged({{L"PROBE_JVM_VERSION", L"11.0.2"}});
    result = dir.run(L"-J-Dj=1 plain -J-Xmx1g", env);
    ASSERT_EQ(result.exitCode, 0u) << result.err;
    EXPECT_EQ(middleOptions(outputLines(result.out)),
              (Lines{"-Xss1m", "-Dfrom.include=1", "-Dq=a b", "-Dvm11=1", "-Dj=1", "-Xmx1g", "-Dfile=1"}));
    log = dir.logLines();
    EXPECT_TRUE(contains(log, "adding options"));
    EXPECT_TRUE(contains(log, "check 1 version specific vm option lines for 11.0.2"));
    EXPECT_TRUE(contains(log, "checking version 11 1"));
    EXPECT_TRUE(contains(log, "adding specific -Dvm11=1"));
}

TEST_F(VmOptionsFiles, RequiredClassPathEntriesEndTheLauncher) {
    struct Case {
        const char* classPath;
        std::map<std::wstring, std::wstring> env;
        const char* message;
    } cases[] = {
        {"A1lib\\missing.jar", {}, "File or directory lib\\missing.jar not found or empty"},
        {"S1${PROBE_DIR}", {{L"PROBE_DIR", L"nodir"}}, "File or directory nodir not found or empty"},
        {"D1a;E1PROBE_UNDEFINED", {}, "File or directory a not found or empty"},
        {"E1PROBE_UNDEFINED", {}, "The environment variable PROBE_UNDEFINED has to be defined"},
        {"E1PROBE_EMPTY", {{L"PROBE_EMPTY", L""}}, "File or directory PROBE_EMPTY not found or empty"},
    };
    for (const Case& c : cases) {
        InstallDir fresh;
        fresh.config.set(ConfigKey::class_path, c.classPath);
        ASSERT_TRUE(packProbe(fresh));
        ProcessOptions env = logged(c.env);
        env.unsetEnv.push_back(L"PROBE_UNDEFINED");
        ProcessResult r = fresh.run(L"", env);
        EXPECT_EQ(r.exitCode, 1u) << c.classPath;
        EXPECT_EQ(r.err.substr(0, r.err.find_first_of("\r\n")), c.message) << c.classPath;
        EXPECT_TRUE(r.out.empty()) << c.classPath;
    }
    // Optional entries never end it.
    InstallDir optional;
    optional.config.set(ConfigKey::class_path, "A0lib\\missing.jar;E0PROBE_UNDEFINED;S0nodir;E0PROBE_EMPTY");
    ASSERT_TRUE(packProbe(optional));
    ProcessResult r = optional.run(L"", logged({{L"PROBE_EMPTY", L""}}));
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_EQ(outputLines(r.out).back(), "-Djava.class.path=" + narrow(optional.file(L"lib\\missing.jar")));
}

// The launcher itself: the working directory and the native library path.

TEST(LauncherExpansion, WorkingDirectoryIsExpanded) {
    InstallDir dir;
    dir.makeDir(L"work");
    dir.config.set(ConfigKey::working_directory, "${launcher:sys.launcherDirectory}${PROBE_WORK}");
    ASSERT_TRUE(dir.pack());
    ProcessResult r = dir.run(L"", logged({{L"PROBE_WORK", L"work"}}));
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    const Lines log = dir.logLines();
    const std::string home = narrow(dir.path());
    EXPECT_EQ(linesStartingWith(log, {"expanding2 ", "change working directory"}),
              (Lines{"expanding2 ${launcher:sys.launcherDirectory} to " + home + " in " + home + "${PROBE_WORK}.",
                     "expanding2 ${PROBE_WORK} to work in " + home + "work.",
                     "change working directory to " + home + "work"}));
}

TEST(LauncherExpansion, OverlongValueIsCutNotOverrun) {
    InstallDir dir;
    dir.config.set(ConfigKey::working_directory, "${BIG}");
    ASSERT_TRUE(dir.pack());
    ProcessResult r = dir.run(L"", logged({{L"BIG", std::wstring(30000, L'x')}}));
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    const Lines log = dir.logLines();
    EXPECT_TRUE(contains(log, "ERROR: expanded text cut at 5999 characters"));
    Lines changed = linesStartingWith(log, {"change working directory to "});
    ASSERT_EQ(changed.size(), 1u);
    const std::string path = changed[0].substr(std::string("change working directory to ").size());
    EXPECT_EQ(path.rfind(narrow(dir.path()) + "xxx", 0), 0u);
    EXPECT_LT(path.size(), 6000u);
    EXPECT_EQ(path.find_first_not_of('x', dir.path().size()), std::string::npos);
}

TEST(LauncherExpansion, NativeLibraryDirectoriesGoInFrontOfPath) {
    InstallDir dir;
    dir.config.set(ConfigKey::native_library_dirs, ".\\.tarnwheel;${PROBE_NATIVE}");
    ASSERT_TRUE(dir.pack());
    ProcessResult r =
        dir.run(L"", logged({{L"PATH", L"C:\\windows\\system32;C:\\windows"}, {L"PROBE_NATIVE", L"C:\\native"}}));
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    const Lines log = dir.logLines();
    EXPECT_TRUE(contains(log, "native lib dir is .\\.tarnwheel;${PROBE_NATIVE}"));
    EXPECT_TRUE(contains(log, "Setting PATH (native libs) " + narrow(dir.path()) +
                                  ".\\.tarnwheel;C:\\native;C:\\windows\\system32;C:\\windows"));
}

}  // namespace
