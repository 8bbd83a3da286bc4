// The VM option assembly, options files and variable expansion in the
// launcher's own process: the configuration store and the process state are
// set directly, files live in a scratch directory.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/config_store.h"
#include "base/format.h"
#include "base/process_state.h"
#include "config/locale_code.h"
#include "files/expand_variables.h"
#include "files/paths.h"
#include "files/temp_dir.h"
#include "format/config_keys.h"
#include "launch/vm_args.h"
#include "launch/vm_options_file.h"
#include "support/install_dir.h"

namespace {

using Strings = std::vector<std::string>;

std::string environmentA(const char* name) {
    DWORD n = GetEnvironmentVariableA(name, nullptr, 0);
    if (n == 0) return std::string();
    std::vector<char> buffer(n);
    DWORD got = GetEnvironmentVariableA(name, buffer.data(), n);
    return std::string(buffer.data(), got < n ? got : 0);
}

bool writeFileA(const std::string& path, const std::string& content) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(content.data(), 1, content.size(), f) == content.size();
    return fclose(f) == 0 && ok;
}

// A fresh directory (narrow path with a trailing backslash), removed at the end.
class ScratchDir {
public:
    ScratchDir() {
        static int counter = 0;
        std::string root = environmentA("PLUMA_TEST_ROOT");
        if (root.empty()) root = getTempRootA();
        if (root.back() != '\\') root += '\\';
        CreateDirectoryA(root.c_str(), nullptr);
        path_ = root + "vm_args-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++) + "\\";
        removeTree(path_);
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~ScratchDir() { removeTree(path_); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& relative) const { return path_ + relative; }
    std::wstring fileW(const std::string& relative) const { return widenBytes(file(relative)); }
    void makeDir(const std::string& relative) const { CreateDirectoryA(file(relative).c_str(), nullptr); }
    void write(const std::string& relative, const std::string& content) const {
        ASSERT_TRUE(writeFileA(file(relative), content)) << file(relative);
    }

private:
    std::string path_;
};

// The default options file of this test program, beside it; removed at the end.
class DefaultOptionsFile {
public:
    explicit DefaultOptionsFile(const std::string& content) {
        const std::wstring& exe = getLauncherPathW();
        path_ = exe.substr(0, exe.size() - 4) + L".vmoptions";
        FILE* f = _wfopen(path_.c_str(), L"wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            fwrite(content.data(), 1, content.size(), f);
            fclose(f);
        }
    }
    ~DefaultOptionsFile() { DeleteFileW(path_.c_str()); }
    DefaultOptionsFile(const DefaultOptionsFile&) = delete;
    DefaultOptionsFile& operator=(const DefaultOptionsFile&) = delete;

private:
    std::wstring path_;
};

class EnvironmentGuard {
public:
    explicit EnvironmentGuard(const char* name) : name_(name) {
        had_ = GetEnvironmentVariableA(name, nullptr, 0) != 0;
        value_ = environmentA(name);
    }
    ~EnvironmentGuard() {
        SetEnvironmentVariableA(name_.c_str(), had_ ? value_.c_str() : nullptr);
        _putenv((name_ + "=" + (had_ ? value_ : std::string())).c_str());
    }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    std::string name_;
    std::string value_;
    bool had_ = false;
};

// Every test starts with an empty configuration and no selected runtime.
class VmArgs : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        configValues.clear();
        launcherTempDir.clear();
        jvmVersion.clear();
        jvmHome.clear();
        productKind = ProductKind::None;
    }
    static void set(int key, const std::string& value) { configValues[key] = value; }
};

TEST_F(VmArgs, EverySourceInItsPlace) {
    ScratchDir dir;
    const std::string& t = dir.path();
    // Included files as the extraction leaves them, with a user subdirectory.
    dir.makeDir("run");
    dir.makeDir("run\\user");
    dir.makeDir("run\\folder.jar");  // a directory is not an archive
    dir.write("run\\a.jar", "");
    dir.write("run\\b.zip", "");
    dir.write("run\\notes.txt", "");
    dir.write("run\\user\\c.jar", "");
    dir.write("run\\user\\d.zip", "");
    launcherTempDir = t + "run";
    // A scanned directory and an existing archive.
    dir.makeDir("libs");
    dir.write("libs\\one.jar", "");
    dir.write("libs\\two.zip", "");
    dir.makeDir("lib");
    dir.write("lib\\app.jar", "");
    // Files that the configured options include.
    dir.write("cfg.vmoptions", "-Dfrom.cfg=1\n");
    dir.write("cfg2.vmoptions", "-Dfrom.cfg2=1\n");
    dir.write("inc.vmoptions", "-Dincluded=1\n-classpath/a C:\\app\\append.jar\n");
    DefaultOptionsFile defaultFile("  -Ddefault.file=1  \r\n# not an option\r\n-include-options " + t +
                                   "inc.vmoptions\r\n-Dafter.include=1\r\n");

    set(ConfigKey::vm_options, "-Xmx256m \"-Dconfigured=a b\" -Dexe.dir=${launcher:sys.launcherDirectory} "
                               "-include-options " + t + "cfg.vmoptions \"-include-options " + t +
                                   "cfg2.vmoptions\"");
    set(ConfigKey::version_option_count, "3");
    set(ConfigKey::version_option_prefix_base, "1.7");
    set(ConfigKey::version_option_line_base, "-Dv17=1");
    set(ConfigKey::version_option_prefix_base + 2, "1.8");
    set(ConfigKey::version_option_line_base + 2, "-Dv18=1 -Dv18b=${launcher:sys.pathlistSeparator}");
    set(ConfigKey::version_option_prefix_base + 4, "");  // would match too: only the first match counts
    set(ConfigKey::version_option_line_base + 4, "-Dvany=1");
    jvmVersion = "1.8.0_202";
    set(ConfigKey::accept_j_options, "1");
    set(ConfigKey::read_vmoptions_file, "1");
    set(ConfigKey::class_path, "A1" + t + "lib\\app.jar;D0" + t + "missing_dir;E1VM_ARGS_CP;E0VM_ARGS_UNSET;S1" + t +
                                   "libs;;A0missing.jar");
    EnvironmentGuard cpGuard("VM_ARGS_CP");
    EnvironmentGuard unsetGuard("VM_ARGS_UNSET");
    SetEnvironmentVariableA("VM_ARGS_CP", "\"C:\\x;C:\\y;;\"");
    SetEnvironmentVariableA("VM_ARGS_UNSET", nullptr);
    productKind = ProductKind::Installer;
    set(ConfigKey::install_dir, "..\\inst");
    setLocaleParts("de_AT");

    const TokenList arguments = {L"app.exe",
                                 L"-J-Xss2m",
                                 L"user-argument",
                                 L"-Dsun.locale.formatasdefault=true",
                                 L"-J-classpath/p C:\\pre.jar",
                                 L"-Dsun.locale.formatasdefault=false"};
    const Strings options = buildVmInitArgs({"-Dpluma.moduleName=app.exe", "-Dpluma.tempDir="}, arguments);

    std::string launcherParent = launcherDirA().substr(0, launcherDirA().size() - 1);
    launcherParent = launcherParent.substr(0, launcherParent.find_last_of('\\') + 1);
    const std::string classPath = "-Djava.class.path=C:\\pre.jar;" + t + "run\\a.jar;" + t + "run\\b.zip;" + t +
                                  "run\\user\\c.jar;" + t + "run\\user\\d.zip;" + launcherParent +
                                  "inst\\.tarnwheel\\twlruntime.jar;" + t + "lib\\app.jar;" + t +
                                  "missing_dir;C:\\x;C:\\y;;" + t + "libs\\one.jar;" + t + "libs\\two.zip;" +
                                  launcherDirA() + "missing.jar;C:\\app\\append.jar";
    const Strings expected = {
        "-Dpluma.moduleName=app.exe",
        "-Dpluma.tempDir=",
        "-Xmx256m",
        "-Dconfigured=a b",
        "-Dexe.dir=" + launcherDirA(),
        "-Dfrom.cfg=1",
        "-Dfrom.cfg2=1",
        "-Dv18=1",
        "-Dv18b=;",
        "-Xss2m",
        "-Dsun.locale.formatasdefault=false",
        "-Duser.language=de",
        "-Duser.country=AT",
        "-Ddefault.file=1",
        "-Dincluded=1",
        "-Dafter.include=1",
        classPath,
    };
    EXPECT_EQ(options, expected);
}

TEST_F(VmArgs, ReplacedClassPathNeedsNoConfiguredEntry) {
    set(ConfigKey::class_path, "A1missing_required.jar;E1VM_ARGS_NEVER_SET");
    set(ConfigKey::accept_j_options, "1");
    const Strings options = buildVmInitArgs({}, {L"app.exe", L"-J-classpath C:\\only.jar", L"-J-Dx=1"});
    EXPECT_EQ(options, (Strings{"-Dx=1", "-Djava.class.path=C:\\only.jar"}));
}

TEST_F(VmArgs, ClassPathSlotsAndSeparators) {
    struct Case {
        const char* name;
        TokenList arguments;
        const char* configured;
        const char* classPath;
    } cases[] = {
        {"nothing at all", {L"app.exe"}, "", "-Djava.class.path="},
        {"prepend only", {L"app.exe", L"-J-classpath/p p.jar"}, "", "-Djava.class.path=p.jar"},
        // The append slot adds its separator behind the bare option name.
        {"append only", {L"app.exe", L"-J-classpath/a a.jar"}, "", "-Djava.class.path=;a.jar"},
        {"a later slot line wins",
         {L"app.exe", L"-J-classpath/a a1.jar", L"-J-classpath/a a2.jar", L"-J-classpath/p p.jar"},
         "E0VM_ARGS_TWO",
         "-Djava.class.path=p.jar;x;;a2.jar"},
        {"one trailing separator goes", {L"app.exe"}, "E0VM_ARGS_TWO", "-Djava.class.path=x;"},
        {"-classpath without a value is an option", {L"app.exe", L"-J-classpath"}, "", "-Djava.class.path="},
    };
    EnvironmentGuard guard("VM_ARGS_TWO");
    SetEnvironmentVariableA("VM_ARGS_TWO", "x;;");
    set(ConfigKey::accept_j_options, "1");
    for (const Case& c : cases) {
        set(ConfigKey::class_path, c.configured);
        VmOptionSet set;
        addConfiguredVmOptions(c.arguments, set);
        EXPECT_EQ(buildClassPathOption(set), c.classPath) << c.name;
    }
    const Strings options = buildVmInitArgs({}, {L"app.exe", L"-J-classpath"});
    EXPECT_EQ(options, (Strings{"-classpath", "-Djava.class.path="}));
}

TEST_F(VmArgs, VersionSpecificLines) {
    set(ConfigKey::version_option_count, "2");
    set(ConfigKey::version_option_prefix_base, "1.8");
    set(ConfigKey::version_option_line_base, "-Da=8");
    set(ConfigKey::version_option_prefix_base + 2, "1.");
    set(ConfigKey::version_option_line_base + 2, "-Da=1");
    struct Case {
        const char* version;
        Strings options;
    } cases[] = {
        {"", {}},  // no known version: none is used
        {"1.8.0_202", {"-Da=8"}},
        {"1.7.0", {"-Da=1"}},
        {"17.0.1", {}},
        {"1.", {"-Da=1"}},
    };
    for (const Case& c : cases) {
        jvmVersion = c.version;
        VmOptionSet set;
        addConfiguredVmOptions({L"app.exe"}, set);
        EXPECT_EQ(set.vmOptions, c.options) << c.version;
    }
    // A count beyond the stored lines meets an absent prefix, which matches any version.
    set(ConfigKey::version_option_count, "5");
    jvmVersion = "17.0.1";
    VmOptionSet set;
    addConfiguredVmOptions({L"app.exe"}, set);
    EXPECT_TRUE(set.vmOptions.empty());
}

TEST_F(VmArgs, JTokensAndLocaleTokens) {
    setLocaleParts("de_AT");
    struct Case {
        const char* name;
        const char* acceptJ;
        TokenList arguments;
        Strings options;
    } cases[] = {
        {"no locale token", "0", {L"app.exe", L"-J-Xmx1g"}, {}},
        {"-J taken from every token", "1", {L"-J-Dfirst", L"x", L"-J-Xmx1g", L"-J"}, {"-Dfirst", "-Xmx1g", ""}},
        {"true adds no language", "0", {L"app.exe", L"-Dsun.locale.formatasdefault=true"},
         {"-Dsun.locale.formatasdefault=true"}},
        {"TRUE is not true", "0", {L"app.exe", L"-Dsun.locale.formatasdefault=TRUE"},
         {"-Dsun.locale.formatasdefault=TRUE", "-Duser.language=de", "-Duser.country=AT"}},
        {"the last token decides", "0",
         {L"app.exe", L"-Dsun.locale.formatasdefault=false", L"-Dsun.locale.formatasdefault=true"},
         {"-Dsun.locale.formatasdefault=true"}},
        {"an empty value", "0", {L"app.exe", L"-Dsun.locale.formatasdefault="},
         {"-Dsun.locale.formatasdefault=", "-Duser.language=de", "-Duser.country=AT"}},
        {"-J before the locale options", "1", {L"app.exe", L"-Dsun.locale.formatasdefault=no", L"-J-Da"},
         {"-Da", "-Dsun.locale.formatasdefault=no", "-Duser.language=de", "-Duser.country=AT"}},
    };
    for (const Case& c : cases) {
        set(ConfigKey::accept_j_options, c.acceptJ);
        VmOptionSet set;
        addConfiguredVmOptions(c.arguments, set);
        EXPECT_EQ(set.vmOptions, c.options) << c.name;
    }
}

TEST_F(VmArgs, ConfiguredTokens) {
    ScratchDir dir;
    dir.write("x.vmoptions", "-Dfrom.file=1\n");
    struct Case {
        const char* name;
        TokenList tokens;
        Strings options;
    } cases[] = {
        {"include as two tokens", {L"-include-options", dir.fileW("x.vmoptions"), L"-Dz"}, {"-Dfrom.file=1", "-Dz"}},
        {"include as one token", {L"-include-options " + dir.fileW("x.vmoptions")}, {"-Dfrom.file=1"}},
        {"include without a name", {L"-Da", L"-include-options"}, {"-Da", "-include-options"}},
        {"a missing include adds nothing", {L"-include-options", dir.fileW("none.vmoptions")}, {}},
        {"-classpath as two tokens", {L"-classpath", L"a.jar"}, {"-classpath", "a.jar"}},
    };
    for (const Case& c : cases) {
        VmOptionSet set;
        addVmOptionTokens(c.tokens, set);
        EXPECT_EQ(set.vmOptions, c.options) << c.name;
        EXPECT_FALSE(set.classPathReplace.has_value()) << c.name;
    }
}

TEST_F(VmArgs, IncludesResolveAgainstTheIncludingFile) {
    ScratchDir dir;
    dir.makeDir("a");
    dir.makeDir("a\\sub");
    dir.write("a\\first.vmoptions", "-D1\n-include-options sub\\second.vmoptions\n-D1b\n");
    dir.write("a\\sub\\second.vmoptions", "-D2\n-include-options ..\\third.vmoptions\n");
    dir.write("a\\third.vmoptions", "-D3\n");
    VmOptionSet set;
    const std::wstring base = dir.fileW("a\\first.vmoptions");
    readVmOptionsFile(&base, VmOptionsFile(_wfopen(base.c_str(), L"rt"), base), set);
    EXPECT_EQ(set.vmOptions, (Strings{"-D1", "-D2", "-D3", "-D1b"}));
}

TEST_F(VmArgs, IncludeLoopsStop) {
    ScratchDir dir;
    dir.write("self.vmoptions", "-Dself=1\n-include-options self.vmoptions\n-Dself=2\n");
    dir.write("a.vmoptions", "-Da\n-include-options b.vmoptions\n");
    dir.write("b.vmoptions", "-Db\n-include-options A.VMOPTIONS\n-include-options c.vmoptions\n");
    dir.write("c.vmoptions", "-Dc\n");
    dir.write("twice.vmoptions", "-include-options c.vmoptions\n-include-options c.vmoptions\n");
    struct Case {
        const char* file;
        Strings options;
    } cases[] = {
        {"self.vmoptions", {"-Dself=1", "-Dself=2"}},
        {"a.vmoptions", {"-Da", "-Db", "-Dc"}},
        {"twice.vmoptions", {"-Dc", "-Dc"}},  // one after the other is no loop
    };
    for (const Case& c : cases) {
        const std::wstring path = dir.fileW(c.file);
        VmOptionSet set;
        readVmOptionsFile(&path, VmOptionsFile(_wfopen(path.c_str(), L"rt"), path), set);
        EXPECT_EQ(set.vmOptions, c.options) << c.file;
    }
}

TEST_F(VmArgs, OptionsFileNamesBesideAnExecutable) {
    ScratchDir dir;
    const std::wstring exe = dir.fileW("app.exe");
    EXPECT_EQ(openVmOptionsFileFor(exe).handle(), nullptr);
    dir.write("app.exe.vmoptions", "-Dfull=1\n");
    {
        VmOptionsFile file = openVmOptionsFileFor(exe);
        EXPECT_NE(file.handle(), nullptr);
        EXPECT_EQ(file.path(), dir.fileW("app.exe.vmoptions"));
    }
    dir.write("app.vmoptions", "-Dbase=1\n");
    VmOptionsFile file = openVmOptionsFileFor(exe);
    EXPECT_EQ(file.path(), dir.fileW("app.vmoptions"));
    VmOptionSet set;
    readVmOptionsFile(nullptr, std::move(file), set);
    EXPECT_EQ(set.vmOptions, (Strings{"-Dbase=1"}));
}

TEST_F(VmArgs, ArchivesOfADirectory) {
    ScratchDir dir;
    dir.makeDir("empty");
    dir.makeDir("full");
    dir.makeDir("full\\dir.jar");
    for (const char* name : {"b.jar", "a.jar", "c.zip", "d.txt", "e.jar.txt"}) dir.write(std::string("full\\") + name, "");

    std::string text = "X;";
    EXPECT_FALSE(appendArchives(text, dir.file("missing"), "jar"));
    EXPECT_EQ(text, "X;");
    EXPECT_TRUE(appendArchives(text, dir.file("empty"), "jar"));
    EXPECT_EQ(text, "X;");

    Strings jars = listFilesWithExtension(dir.file("full"), "jar");
    std::sort(jars.begin(), jars.end());
    EXPECT_EQ(jars, (Strings{"a.jar", "b.jar"}));
    Strings dotted = listFilesWithExtension(dir.file("full"), ".jar");
    std::sort(dotted.begin(), dotted.end());
    EXPECT_EQ(dotted, jars);
    EXPECT_EQ(listFilesWithExtension(dir.file("full"), "zip"), (Strings{"c.zip"}));

    // In the order of the enumeration, each resolved and followed by ";".
    const Strings order = listFilesWithExtension(dir.file("full"), "jar");
    std::string expected = "X;";
    for (const std::string& name : order) expected += dir.file("full\\") + name + ";";
    EXPECT_TRUE(appendArchives(text, dir.file("full"), "jar"));
    EXPECT_EQ(text, expected);
}

TEST_F(VmArgs, PathListsResolveAgainstTheLauncherDirectory) {
    const std::string& home = launcherDirA();
    EXPECT_EQ(resolvePathListA(""), "");
    EXPECT_EQ(resolvePathListA(";;"), "");
    EXPECT_EQ(resolvePathListA("lib\\a.jar;;C:\\abs\\\\b.jar;"), home + "lib\\a.jar;C:\\abs\\b.jar");
    EXPECT_EQ(resolvePathListA(".\\.tarnwheel;.\\.tarnwheel\\user"), home + ".\\.tarnwheel;" + home + ".\\.tarnwheel\\user");
    EXPECT_EQ(resolvePathListA("C:\\a;C:\\b", 6), "C:\\a;");
}

TEST_F(VmArgs, NativeLibraryDirectoriesGoInFrontOfPath) {
    EnvironmentGuard guard("PATH");
    const std::string before = "C:\\windows\\system32;C:\\windows";
    SetEnvironmentVariableA("PATH", before.c_str());
    set(ConfigKey::native_library_dirs, ".\\.tarnwheel;.\\.tarnwheel\\user");
    prependNativeLibraryPath();
    const std::string expected = launcherDirA() + ".\\.tarnwheel;" + launcherDirA() + ".\\.tarnwheel\\user;" + before;
    EXPECT_EQ(environmentA("PATH"), expected);
    const char* runtimeCopy = getenv("PATH");
    ASSERT_NE(runtimeCopy, nullptr);
    EXPECT_EQ(std::string(runtimeCopy), expected);

    // An empty list sets PATH to its own value; a separator already there is not doubled.
    SetEnvironmentVariableA("PATH", before.c_str());
    set(ConfigKey::native_library_dirs, "");
    prependNativeLibraryPath();
    EXPECT_EQ(environmentA("PATH"), before);
    set(ConfigKey::native_library_dirs, "C:\\n;");
    prependNativeLibraryPath();
    EXPECT_EQ(environmentA("PATH"), "C:\\n;" + before);
}

TEST_F(VmArgs, LongPathIsCutAtTheBuffer) {
    EnvironmentGuard guard("PATH");
    SetEnvironmentVariableA("PATH", "C:\\windows");
    // Each of the 2999 relative names grows by the launcher directory.
    std::string names;
    for (int i = 0; i < 2999; ++i) names += "n;";
    set(ConfigKey::native_library_dirs, names);
    const std::string resolved = resolvePathListA(names, kNativePathBytes);
    EXPECT_EQ(resolved.size(), kNativePathBytes - 1);
    EXPECT_EQ(resolved.substr(0, launcherDirA().size() + 2), launcherDirA() + "n;");
    // What the environment takes of it.
    prependNativeLibraryPath();
    EXPECT_EQ(environmentA("PATH"), resolved.substr(0, kEnvironmentValueChars - 1));
    const char* runtimeCopy = getenv("PATH");
    ASSERT_NE(runtimeCopy, nullptr);
    EXPECT_EQ(std::string(runtimeCopy), resolved.substr(0, kEnvironmentValueChars - 1));
}

TEST_F(VmArgs, ExpansionWithTheLauncherValues) {
    jvmHome = "C:\\jre\\bin\\..";
    launcherTempDir = "C:\\tmp\\run_dir";
    EnvironmentGuard guard("VmArgsMixed");
    SetEnvironmentVariableA("VmArgsMixed", "v");
    struct Case {
        std::wstring text;
        std::wstring ansiSafe;
        std::wstring wideForm;
    } cases[] = {
        {L"${launcher:sys.launcherDirectory}x", launcherDirAW() + L"x", launcherDirW() + L"x"},
        {L"${launcher:sys.tempDir}", widenBytes(getTempRootA()), getTempRootW(true)},
        {L"%PLUMA_JVM_HOME%|${TARNWHEEL_TEMPDIR}", L"C:\\jre\\bin\\..|C:\\tmp\\run_dir",
         L"C:\\jre\\bin\\..|C:\\tmp\\run_dir"},
        {L"${VmArgsMixed}${VMARGSMIXED}${vmargsmixed}%VmArgsMixed%", L"vv${vmargsmixed}%VmArgsMixed%",
         L"vv${vmargsmixed}%VmArgsMixed%"},
    };
    for (const Case& c : cases) {
        std::wstring text = c.text;
        expandVariablesW(text, true);
        EXPECT_EQ(text, c.ansiSafe);
        text = c.text;
        expandVariablesW(text, false);
        EXPECT_EQ(text, c.wideForm);
    }
    std::string narrow = "${launcher:sys.launcherDirectory};${VmArgsMixed};${launcher:sys.tempDir}";
    expandVariablesA(narrow);
    EXPECT_EQ(narrow, launcherDirA() + ";v;" + getTempRootA());

    const std::string big(30000, 'b');
    EnvironmentGuard bigGuard("VM_ARGS_BIG");
    SetEnvironmentVariableA("VM_ARGS_BIG", big.c_str());
    std::wstring wide = L"${VM_ARGS_BIG}";
    expandVariablesW(wide, true);
    EXPECT_EQ(wide, std::wstring(kExpandTextChars - 1, L'b'));
    wide = L"${VM_ARGS_BIG}";
    expandVariablesW(wide, true, kOptionLineChars);
    EXPECT_EQ(wide.size(), kOptionLineChars - 1);
    narrow = "${VM_ARGS_BIG}";
    expandVariablesA(narrow);
    EXPECT_EQ(narrow, std::string(kExpandTextChars - 1, 'b'));
}

}  // namespace
