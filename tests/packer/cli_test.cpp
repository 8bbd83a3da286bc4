// The plmpack command line as a user runs it: a process with arguments, its
// exit code, its messages, and the files it leaves behind.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "format/config_keys.h"
#include "plmpack/plmpack.h"
#include "support/image_fixtures.h"
#include "jar_fixture.h"
#include "test_support.h"

using testsupport::get32;
using testsupport::TempDir;

namespace {

struct CliResult {
    int exitCode;
    std::string out;
    std::string err;
};

std::string readText(const std::string& path) {
    std::vector<uint8_t> data;
    std::string error;
    plmpack::readFile(path, data, error);
    return std::string(data.begin(), data.end());
}

void write(const std::string& path, const std::vector<uint8_t>& data) {
    std::string error;
    ASSERT_TRUE(plmpack::writeFile(path, data, error)) << error;
}
void write(const std::string& path, const std::string& text) {
    write(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string quote(const std::string& s) { return "'" + s + "'"; }

std::set<std::string> entries(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.str())) names.insert(e.path().filename().string());
    return names;
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        write(dir.file("stub.exe"), testsupport::launcherLikeStub());
        write(dir.file("app.ico"), fixtures::applicationIco());
        write(dir.file("splash.png"), fixtures::makePng(8, 8));
        write(dir.file("a.jar"), std::string("PK\x03\x04", 4));
        write(dir.file("not-a-stub.exe"), "just text, no executable");
    }

    CliResult run(const std::string& arguments) {
        const std::string command = "cd " + quote(dir.str()) + " && " + quote(PLMPACK_EXE) + " " + arguments +
                                    " >" + quote(dir.file("run.out")) + " 2>" + quote(dir.file("run.err"));
        const int status = std::system(command.c_str());
        CliResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(dir.file("run.out")),
              readText(dir.file("run.err"))};
        std::filesystem::remove(dir.file("run.out"));
        std::filesystem::remove(dir.file("run.err"));
        return r;
    }

    TempDir dir;
};

TEST_F(Cli, UserMistakesFailClearlyAndLeaveTheOutputAlone) {
    struct Case {
        const char* name;
        std::string toml;
        const char* stub;
        const char* message;
    };
    const std::string minimal = testsupport::minimalFlatToml;
    const Case cases[] = {
        {"unknown key", "[config]\napp_nmae = \"x\"\n", "stub.exe",
         "app.toml: line 2: unknown configuration key 'app_nmae'"},
        {"wrong type", "[config]\napp_type = \"zero\"\n", "stub.exe",
         "line 2: configuration key 'app_type' (107) must be an integer, not a string"},
        {"missing included file", "[[include]]\nsource = \"lib/gone.jar\"\nname = \"gone.jar\"\n", "stub.exe",
         "include 'gone.jar': cannot open"},
        {"missing icon", "[resources]\nicon = \"gone.ico\"\n", "stub.exe", "resources icon: cannot open"},
        {"missing splash", "[resources]\nsplash = \"gone.png\"\n", "stub.exe", "resources splash: cannot open"},
        {"two directory levels", "[[include]]\nsource = \"a.jar\"\nname = \"lib\\\\ext\\\\a.jar\"\n", "stub.exe",
         "included file name 'lib\\ext\\a.jar' has more than one directory level"},
        {"stub is no executable", minimal + "app_type = 0\n", "not-a-stub.exe",
         "not-a-stub.exe: not an executable: no MZ header"},
        {"stub is no executable, splash switched on", minimal + "splash = true\nsplash_native = true\n",
         "not-a-stub.exe", "not-a-stub.exe: not an executable: no MZ header"},
        {"splash switched on without an image", minimal + "splash = true\nsplash_native = true\n", "stub.exe",
         "app.toml: 'splash' and 'splash_native' are set, but there is no splash image"},
        {"stub missing", minimal + "app_type = 0\n", "gone.exe", "cannot open 'gone.exe': no such file"},
        {"TOML syntax", "[config\n", "stub.exe", "app.toml: line 1:"},
        {"unknown resources key", "[resources]\nexecution = \"asInvoker\"\n", "stub.exe",
         "unknown key 'execution' in 'resources'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(dir.file("app.toml"), c.toml);
        write(dir.file("app.exe"), "the previous build");
        const auto before = entries(dir);
        const CliResult r = run(std::string("build app.toml --stub ") + c.stub + " -o app.exe");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.rfind("plmpack: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(readText(dir.file("app.exe")), "the previous build");
        EXPECT_EQ(entries(dir), before);  // no temporary file left behind
    }
}

// What a build tool adds to a configuration file it uses as it is: its jars
// in its own order, and the version block's texts the file does not give.
TEST_F(Cli, ClassPathJarsKeepTheirOrderAndVersionDefaultsFillOnlyWhatTheFileLeavesOut) {
    const std::string app = "[application]\nmain_class = \"com.acme.Main\"\nkind = \"console\"\n"
                            "class_path = [\"first.jar\"]\n";
    const std::string added = " --class-path-jar out/lib/z.jar --class-path-jar out/lib/a.jar"
                              " --version-default company=Tool --version-default \"description=The tool's\""
                              " --version-default file_version=9.9";
    struct Case {
        const char* name;
        std::string toml;
        const char* version;
    };
    const Case cases[] = {
        {"the file gives a version block", app + "[resources.version]\nfile_version = \"2.0\"\ncompany = \"Acme\"\n",
         "file 2.0.0.0, product 2.0.0.0, CompanyName \"Acme\", FileDescription \"The tool's\", FileVersion \"2.0\""},
        {"the file gives none", app,
         "file 9.9.0.0, product 9.9.0.0, CompanyName \"Tool\", FileDescription \"The tool's\", FileVersion \"9.9\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(dir.file("app.toml"), c.toml);
        CliResult r = run("build app.toml --stub stub.exe -o out/app.exe" + added);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        r = run("dump out/app.exe");
        EXPECT_NE(r.out.find("class_path = [\"first.jar\", \"lib/z.jar\", \"lib/a.jar\"]\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.version), std::string::npos) << r.out;
    }
    const CliResult r = run("build app.toml --stub stub.exe -o out/bad.exe --version-default colour=red");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("--version-default 'colour=red': give KEY=VALUE with KEY one of file_version"),
              std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/bad.exe")));
}

// A build tool's jars carried inside: after the file's own embedded_jars, in
// the tool's order, the first naming the main class when the file names none.
TEST_F(Cli, EmbedJarsFollowTheFilesOwnAndTheFirstNamesTheMainClass) {
    std::filesystem::create_directories(dir.file("build"));
    std::filesystem::create_directories(dir.file("out"));
    write(dir.file("build/app.jar"), testsupport::makeJar("Main-Class: com.acme.App\r\n"));
    write(dir.file("build/dep.jar"), testsupport::makeJar("Main-Class: com.acme.dep.Tool\r\n"));
    write(dir.file("own.jar"), testsupport::makeJar("Main-Class: com.acme.Own\r\n"));
    write(dir.file("out/first.jar"), testsupport::makeJar("Main-Class: com.acme.First\r\n"));
    const std::string added = " --embed-jar build/dep.jar --embed-jar build/app.jar";
    struct Case {
        const char* name;
        std::string toml;
        std::string arguments;
        const char* mainClass;
        std::vector<std::string> inside;
    };
    const std::string app = "[application]\nkind = \"console\"\n";
    const Case cases[] = {
        {"the file embeds nothing", app, " --embed-jar build/app.jar --embed-jar build/dep.jar", "com.acme.App",
         {"app.jar", "dep.jar"}},
        {"kept in the tool's order, not by name", app, added, "com.acme.dep.Tool", {"dep.jar", "app.jar"}},
        {"after the file's own jars and beside its class path",
         app + "class_path = [\"first.jar\"]\nembedded_jars = [\"own.jar\"]\n", added, "com.acme.dep.Tool",
         {"own.jar", "dep.jar", "app.jar"}},
        {"the file's main class stays", app + "main_class = \"com.acme.Given\"\n", added, "com.acme.Given",
         {"dep.jar", "app.jar"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(dir.file("app.toml"), c.toml);
        CliResult r = run("build app.toml --stub stub.exe -o out/app.exe" + c.arguments);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        r = run("dump out/app.exe");
        EXPECT_NE(r.out.find("main_class = \"" + std::string(c.mainClass) + "\"\n"), std::string::npos) << r.out;
        size_t at = 0;
        for (const std::string& name : c.inside) {
            const size_t found = r.out.find("#   " + name + ": ", at);
            EXPECT_NE(found, std::string::npos) << name << " in order in\n" << r.out;
            at = found == std::string::npos ? at : found;
        }
    }

    struct Refusal {
        std::string toml;
        const char* arguments;
        const char* message;
    };
    const Refusal refusals[] = {
        {app + "embedded_jars = [\"build/dep.jar\"]\n", " --embed-jar build/app.jar --embed-jar own.jar --embed-jar build/dep.jar",
         "--embed-jar 'build/dep.jar': the executable already carries a file named 'dep.jar' (embedded_jars or an "
         "earlier --embed-jar)"},
        {app, " --embed-jar build/app.jar --embed-jar app.jar",
         "--embed-jar 'app.jar': the executable already carries a file named 'app.jar'"},
        {app, " --embed-jar app.toml", "--embed-jar 'app.toml' is not a .jar or .zip file"},
        {app, " --embed-jar build/gone.jar", "--embed-jar 'build/gone.jar': cannot open"},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.arguments);
        write(dir.file("app.toml"), c.toml);
        const CliResult r = run(std::string("build app.toml --stub stub.exe -o out/bad.exe") + c.arguments);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out/bad.exe")));
    }
}

TEST_F(Cli, AnUnknownCommandNamesTheNearestAndListsThemAll) {
    struct Case {
        const char* word;
        const char* message;
    };
    const Case cases[] = {
        {"biuld", "plmpack: unknown command 'biuld'; did you mean 'build'?\n"},
        {"dupm", "plmpack: unknown command 'dupm'; did you mean 'dump'?\n"},
        {"verfy", "plmpack: unknown command 'verfy'; did you mean 'verify'?\n"},
        {"sing", "plmpack: unknown command 'sing'; did you mean 'sign'?\n"},
        {"Build", "plmpack: unknown command 'Build'; did you mean 'build'?\n"},
        {"app.toml", "plmpack: unknown command 'app.toml'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const CliResult r = run(std::string(c.word) + " app.toml -o app.exe");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        for (const char* command : {"\n  build  Build a launcher", "\n  dump  Print", "\n  verify  Check", "\n  sign  Sign"})
            EXPECT_NE(r.err.find(command), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(std::filesystem::exists(dir.file("app.exe")));
    }
}

TEST_F(Cli, BuildThenVerifyAndDump) {
    write(dir.file("app.toml"), testsupport::minimalFlatToml + std::string(R"(
app_type = 0
[[include]]
source = "a.jar"
name = "lib\\a.jar"
[resources]
icon = "app.ico"
splash = "splash.png"
dpi_aware = true
[resources.version]
file_version = "4.5.6.7"
product_name = "Example"
)"));
    CliResult r = run("build app.toml --stub stub.exe -o app.exe");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // One line of what was built, nothing on standard error.
    EXPECT_EQ(r.out, "plmpack: wrote app.exe: console, main class com.example.Main, inside: lib\\a.jar; "
                     "Java search: .\\jre, JAVA_HOME, vendors, registry\n");
    EXPECT_EQ(r.err, "");

    r = run("verify app.exe");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("app.exe: ok: data block of ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(", 1 included files ending at "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("not signed\n"), std::string::npos) << r.out;

    r = run("dump app.exe");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const char* text : {"\nkind = \"console\"\n", "name = \"lib\\\\a.jar\"\n", "#   lib\\a.jar: 4 bytes\n",
                             "RT_RCDATA       10000   1033", "splash image, PNG", "RT_GROUP_ICON   1       1033",
                             "4 images", "file 4.5.6.7", "ProductName \"Example\"", "dpiAware true\n",
                             "execution level asInvoker"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n---\n" << r.out;
    // The dump stays a configuration file: next to the extracted files it builds
    // the same block again. The resources are comments only, so the splash
    // image that switched the splash screen on is named again, as the build asks.
    r = run("dump app.exe --extract out");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string dumped = r.out;
    write(dir.file("out/app.toml"), dumped);
    r = run("build out/app.toml --stub stub.exe -o again.exe");
    EXPECT_NE(r.err.find("there is no splash image: add splash = \"IMAGE\" to [resources]"), std::string::npos)
        << r.err;
    write(dir.file("out/app.toml"), dumped + "[resources]\nsplash = \"../splash.png\"\n");
    r = run("build out/app.toml --stub stub.exe -o again.exe");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    plmpack::LauncherConfig first, again;
    std::vector<uint8_t> a, b;
    std::string error;
    ASSERT_TRUE(plmpack::readFile(dir.file("app.exe"), a, error) && plmpack::readFile(dir.file("again.exe"), b, error));
    ASSERT_TRUE(plmpack::decodeExecutable(a, first, error)) << error;
    ASSERT_TRUE(plmpack::decodeExecutable(b, again, error)) << error;
    EXPECT_EQ(first, again);
}

TEST_F(Cli, VerifyFailsOnIncompleteFiles) {
    write(dir.file("app.toml"), testsupport::minimalFlatToml + "[[include]]\nsource = \"a.jar\"\nname = \"a.jar\"\n");
    ASSERT_EQ(run("build app.toml --stub stub.exe -o app.exe").exitCode, 0);
    std::vector<uint8_t> exe;
    std::string error;
    ASSERT_TRUE(plmpack::readFile(dir.file("app.exe"), exe, error));

    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* message;
    };
    std::vector<uint8_t> cut(exe.begin(), exe.end() - 2);
    std::vector<uint8_t> signedThenAppended = exe;
    while (signedThenAppended.size() % 8) signedThenAppended.push_back(0);
    const uint32_t at = static_cast<uint32_t>(signedThenAppended.size());
    signedThenAppended.insert(signedThenAppended.end(), {16, 0, 0, 0, 0, 2, 2, 0, 1, 2, 3, 4, 5, 6, 7, 8});
    testsupport::setDirectory(signedThenAppended, 4, at, 16);
    signedThenAppended.insert(signedThenAppended.end(), {'x', 'y'});
    const Case cases[] = {
        {"cut", cut, "plmpack: cut.exe: included file 'a.jar' is cut off"},
        {"appended after signing", signedThenAppended, "data was added after signing"},
        {"not an executable", std::vector<uint8_t>(100, 'x'), "not an executable"},
    };
    for (const auto& c : cases) {
        write(dir.file("cut.exe"), c.file);
        const CliResult r = run("verify cut.exe");
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.name;
    }
    EXPECT_NE(run("verify gone.exe").err.find("cannot open 'gone.exe': no such file"), std::string::npos);
    EXPECT_NE(run("verify").exitCode, 0);  // usage error
}

// File offset of the first resource data entry: the first entry of each of
// the directory's three levels.
size_t firstDataEntry(const std::vector<uint8_t>& exe) {
    using testsupport::get32;
    const size_t directory = 0xE00;  // the stub's .rsrc raw data
    uint32_t table = 0;
    for (int level = 0; level < 3; ++level) table = get32(exe, directory + table + 16 + 4) & 0x7FFFFFFFu;
    return directory + table;
}

// Executables made to lie about where their data is: the resource data
// entries and the headers claim bytes the file does not have.
TEST_F(Cli, CraftedResourceEntriesAreRefusedWithoutReadingPastTheFile) {
    write(dir.file("app.toml"), testsupport::minimalFlatToml + std::string("[[include]]\nsource = \"a.jar\"\nname = \"a.jar\"\n"));
    ASSERT_EQ(run("build app.toml --stub stub.exe -o app.exe").exitCode, 0);
    std::vector<uint8_t> exe;
    std::string error;
    ASSERT_TRUE(plmpack::readFile(dir.file("app.exe"), exe, error));
    ASSERT_EQ(run("verify app.exe").exitCode, 0);
    const size_t entry = firstDataEntry(exe);
    ASSERT_EQ(get32(exe, entry + 4), 40u);  // the first icon image

    using testsupport::imageOptional;
    using testsupport::imageSectionTable;
    struct Case {
        const char* name;
        uint32_t rva, size;
        uint32_t sizeOfHeaders;  // 0: unchanged
        uint32_t textRawSize;    // 0: unchanged
    };
    const Case cases[] = {
        {"32 MiB from the headers", 0, 32u << 20, 48u << 20, 0},
        {"a few KiB from the headers", 0, static_cast<uint32_t>(exe.size()) + 0x1000, 0x7FFFFFFFu, 0},
        {"from a section whose raw size runs past the file", 0x1000, 0x8000, 0, 0x10000},
        {"past 4 GiB", 0xFFFFFF00u, 0x200, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> evil = exe;
        testsupport::put32(evil, entry, c.rva);
        testsupport::put32(evil, entry + 4, c.size);
        if (c.sizeOfHeaders) testsupport::put32(evil, imageOptional + 60, c.sizeOfHeaders);
        if (c.textRawSize) testsupport::put32(evil, imageSectionTable + 16, c.textRawSize);
        write(dir.file("evil.exe"), evil);
        for (const char* command : {"dump evil.exe", "verify evil.exe"}) {
            const CliResult r = run(command);
            EXPECT_EQ(r.exitCode, 1) << command << ": " << r.err;
            EXPECT_NE(r.err.find("plmpack: evil.exe: resources: resource data at RVA " + std::to_string(c.rva) +
                                 " (" + std::to_string(c.size) + " bytes) lies outside the image's raw data"),
                      std::string::npos)
                << command << ": " << r.err;
            EXPECT_EQ(r.out, "") << command;
        }
    }
}

// The example that `make demo` packs: its configuration, icon, splash and
// version block build into a launcher that verifies, and the keys the demo
// depends on come back from the dump.
TEST_F(Cli, ExampleApplicationPacks) {
    const std::string example = std::string(PLUMA_SOURCE_DIR) + "/examples/hello";
    CliResult r = run("build " + quote(example + "/hello.toml") + " --stub stub.exe -o hello.exe");
    ASSERT_EQ(r.exitCode, 0) << r.err;

    r = run("verify hello.exe");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("hello.exe: ok: data block of ", 0), 0u) << r.out;

    r = run("dump hello.exe");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* text : {"main_class = \"com.example.hello.Hello\"\n",
                             "class_path = [\"hello.jar\"]\n", "kind = \"gui\"\n",
                             "search = [{ bundled = \"jre\" }, ", "vmoptions_file = true\n",
                             "name = \"twlruntime.jar\"\n",
                             "single_instance = true\n", "splash = true\n", "splash_native = true\n",
                             "RT_GROUP_ICON   1       1033", "RT_RCDATA       10000   1033", "splash image, PNG",
                             "file 1.0.0.0", "ProductName \"Hello\""})
        EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n---\n" << r.out;

    // What the configuration names is in the example folder: the main class's
    // source and the options file that the default one includes.
    for (const char* file : {"/src/com/example/hello/Hello.java", "/hello.vmoptions", "/site.vmoptions"})
        EXPECT_TRUE(std::filesystem::is_regular_file(example + file)) << file;
    EXPECT_NE(readText(example + "/hello.vmoptions").find("\n-include-options site.vmoptions\n"), std::string::npos);
}

// The mistakes a new user makes, each through the command line: refused
// before anything is written, with the file, the line and the fix.
TEST_F(Cli, FirstTryMistakesNameTheFix) {
    struct Case {
        const char* name;
        std::string toml;
        const char* message;
    };
    const std::string app = "[application]\nmain_class = \"com.acme.Main\"\nruntime_jar = false\n";
    const Case cases[] = {
        {"class path without its letters", "[config]\nmain_class = \"a.B\"\nclass_path = \"acme.jar\"\n",
         "app.toml: line 3: 'class_path': class path entry 'acme.jar' does not start with a type letter"},
        {"class path as an array in [config]", "[config]\nclass_path = [\"acme.jar\"]\n",
         "must be a string, not an array: a list goes into [application] class_path = [...]"},
        {"search entry without its letter", app + "class_path = [\"a.jar\"]\n[config]\njvm_search_sequence = '.\\jre'\n",
         "app.toml: line 6: 'jvm_search_sequence': search entry '.\\jre' does not start with a type letter"},
        {"empty file", "", "app.toml: the configuration is empty"},
        {"no main class", "[application]\nclass_path = [\"classes\"]\nruntime_jar = false\n",
         "app.toml: no main class: add main_class = \"com.example.Main\" to [application], or put first in "
         "class_path or embedded_jars a jar whose manifest names its Main-Class"},
        {"no main class and a damaged jar", "[application]\nclass_path = [\"a.jar\"]\nruntime_jar = false\n",
         "app.toml: no main class, and 'a.jar' (the first jar of class_path) cannot be read as a jar for its "
         "manifest: "},
        {"no class path", app, "app.toml: the class path is empty"},
        {"product kind", app + "class_path = [\"a.jar\"]\n[config]\nproduct_kind = \"x\"\n",
         "line 6: 'product_kind': product kind 'x' must be"},
        {"path in a basic string", app + "class_path = [\"a.jar\"]\nvm_options = [\"-Dacme.dir=C:\\Program Files\\Acme\"]\n",
         "app.toml: line 5: Error while parsing string: unknown escape sequence '\\P': in a basic string"},
        {"misspelt key", app + "clas_path = [\"a.jar\"]\n", "line 4: unknown key 'clas_path' in [application] (did you mean 'class_path'?)"},
        {"UTF-16 file", std::string("\xFF\xFE[\0a\0", 6), "app.toml: the file is UTF-16"},
        {"error log switch without a file", app + "class_path = [\"a.jar\"]\n[config]\nerror_log_enabled = true\n",
         "line 6: 'error_log_enabled' does nothing on its own: set error_log_file too"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(dir.file("app.toml"), c.toml);
        const CliResult r = run("build app.toml --stub stub.exe -o app.exe");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("app.exe")));
    }
}

TEST_F(Cli, TheOutputGoesWhereItIsAskedToUnlessWindowsCouldNotStartIt) {
    const std::string app = "[application]\nmain_class = \"com.acme.Main\"\nclass_path = [\"lib/*.jar\"]\n"
                            "runtime_jar = false\nkind = \"console\"\nvm_options = [\"-Xmx512m -Dx=y\"]\n";
    write(dir.file("app.toml"), app);
    // A folder that does not exist yet is created, as jpackage's --dest is.
    CliResult r = run("build app.toml --stub stub.exe -o out/nested/app.exe");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("out/nested/app.exe")));
    EXPECT_EQ(r.out, "plmpack: wrote out/nested/app.exe: console, main class com.acme.Main, inside: no jars; "
                     "Java search: .\\jre, JAVA_HOME, vendors, registry\n");
    // The warning names the file, the line and the item; the build goes on.
    EXPECT_EQ(r.err, "plmpack: app.toml: warning: line 6: 'vm_options' in [application]: '-Xmx512m -Dx=y' stays one "
                     "JVM option, blank and '-D' included: if these are two options, give each its own item "
                     "('-Xmx512m', '-Dx=y')\n");
    // The scan the pattern stands for, as dump shows it.
    r = run("dump out/nested/app.exe");
    EXPECT_NE(r.out.find("class_path = [{ scan = \"lib\" }]\n"), std::string::npos) << r.out;

    // Names Windows keeps for devices, in any case and with any extension.
    for (const char* name : {"con.exe", "NUL.exe", "out/com1.exe", "Lpt9.EXE", "aux", "out/com\u00b9.exe", "LPT\u00b3.exe",
                             "COM0.exe", "lpt0", "out/CONIN$.exe", "conout$.exe"}) {
        SCOPED_TRACE(name);
        const auto before = entries(dir);
        r = run(std::string("build app.toml --stub stub.exe -o ") + name);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("Windows keeps the name"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("for a device, so the executable could not be started: choose another name"),
                  std::string::npos) << r.err;
        EXPECT_EQ(entries(dir), before);
    }
    // A folder that cannot be created: the reason, and the file asked for.
    write(dir.file("blocker"), "a file, not a folder");
    r = run("build app.toml --stub stub.exe -o blocker/app.exe");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot create the folder 'blocker' for 'blocker/app.exe': "), std::string::npos) << r.err;
}

// Without --stub the packer takes the stub for the application's kind from
// its own folder, and the runtime jar from runtime/ there, as in dist/.
TEST_F(Cli, StubAndRuntimeComeFromThePackersFolder) {
    std::filesystem::create_directories(dir.file("dist/runtime"));
    std::filesystem::copy_file(PLMPACK_EXE, dir.file("dist/plmpack"));
    std::vector<uint8_t> gui = testsupport::launcherLikeStub(), console = gui;
    testsupport::put16(gui, testsupport::imageOptional + 68, 2);      // Windows GUI
    testsupport::put16(console, testsupport::imageOptional + 68, 3);  // Windows console
    write(dir.file("dist/launcher.exe"), gui);
    write(dir.file("dist/runtime/twlruntime.jar"), std::string("PK\x03\x04 runtime", 12));
    const std::string packer = quote(dir.file("dist/plmpack"));
    auto runPacker = [&](const std::string& arguments) {
        const std::string command = "cd " + quote(dir.str()) + " && " + packer + " " + arguments + " >run.out 2>run.err";
        const int status = std::system(command.c_str());
        return CliResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(dir.file("run.out")),
                         readText(dir.file("run.err"))};
    };
    const std::string base = "[application]\nmain_class = \"com.acme.Main\"\nclass_path = [\"acme.jar\"]\n";

    write(dir.file("gui.toml"), base);
    CliResult r = runPacker("build gui.toml -o gui.exe");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<uint8_t> exe;
    std::string error;
    ASSERT_TRUE(plmpack::readFile(dir.file("gui.exe"), exe, error));
    EXPECT_EQ(testsupport::get32(exe, testsupport::imageOptional + 68) & 0xFFFF, 2u);
    plmpack::LauncherConfig c;
    ASSERT_TRUE(plmpack::decodeExecutable(exe, c, error)) << error;
    EXPECT_EQ(*c.get(ConfigKey::app_type), "1");
    ASSERT_EQ(c.includedFiles.size(), 1u);
    EXPECT_EQ(c.includedFiles[0].name, "twlruntime.jar");
    EXPECT_EQ(c.includedFiles[0].content.size(), 12u);

    // The console stub is a file of its own; missing, the message names it.
    write(dir.file("console.toml"), base + "kind = \"console\"\n");
    r = runPacker("build console.toml -o console.exe");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("the console stub launcherc.exe is not beside the packer ('" + dir.file("dist/launcherc.exe") +
                         "'): build it (make dist) or give --stub"),
              std::string::npos)
        << r.err;
    write(dir.file("dist/launcherc.exe"), console);
    r = runPacker("build console.toml -o console.exe");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(plmpack::readFile(dir.file("console.exe"), exe, error));
    EXPECT_EQ(testsupport::get32(exe, testsupport::imageOptional + 68) & 0xFFFF, 3u);

    // A service runs on the console stub too.
    write(dir.file("service.toml"), base + "kind = \"service\"\n[service]\nname = \"acmesvc\"\n");
    r = runPacker("build service.toml -o service.exe");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("plmpack: wrote service.exe: service, main class ", 0), 0u) << r.out;
    ASSERT_TRUE(plmpack::readFile(dir.file("service.exe"), exe, error));
    EXPECT_EQ(testsupport::get32(exe, testsupport::imageOptional + 68) & 0xFFFF, 3u);
    ASSERT_TRUE(plmpack::decodeExecutable(exe, c, error)) << error;
    EXPECT_EQ(*c.get(ConfigKey::service), "1");
    EXPECT_EQ(*c.get(ConfigKey::service_name), "acmesvc");

    // A GUI stub cannot report errors on standard error.
    r = runPacker("build console.toml --stub dist/launcher.exe -o console.exe");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("is a GUI program, but this configuration sends errors to standard error"), std::string::npos)
        << r.err;

    // The runtime jar can be switched off or named.
    write(dir.file("own.jar"), std::string("PK\x03\x04 own", 8));
    write(dir.file("gui.toml"), base + "runtime_jar = \"own.jar\"\n");
    ASSERT_EQ(runPacker("build gui.toml -o gui.exe").exitCode, 0);
    ASSERT_TRUE(plmpack::readFile(dir.file("gui.exe"), exe, error) && plmpack::decodeExecutable(exe, c, error));
    ASSERT_EQ(c.includedFiles.size(), 1u);
    EXPECT_EQ(c.includedFiles[0].content.size(), 8u);
    write(dir.file("gui.toml"), base + "runtime_jar = false\n");
    ASSERT_EQ(runPacker("build gui.toml -o gui.exe").exitCode, 0);
    ASSERT_TRUE(plmpack::readFile(dir.file("gui.exe"), exe, error) && plmpack::decodeExecutable(exe, c, error));
    EXPECT_TRUE(c.includedFiles.empty());
}

TEST_F(Cli, TellsItsVersion) {
    const CliResult r = run("--version");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "plmpack " PLUMA_VERSION "\n");  // the top-level VERSION file
}

// An installation folder as Gradle's installDist writes it: the jars in
// lib/, the executable beside lib/, no jar named in the configuration.
TEST_F(Cli, TakesTheClassPathFromAFolderAndTheMainClassFromItsFirstJar) {
    std::filesystem::create_directories(dir.file("inst/lib"));
    write(dir.file("inst/lib/acme.jar"), testsupport::makeJar("Manifest-Version: 1.0\r\nMain-Class: com.acme.Main\r\n"));
    write(dir.file("inst/lib/util.jar"), testsupport::makeJar("Manifest-Version: 1.0\r\n"));
    write(dir.file("inst/lib/notes.txt"), "not a jar");
    write(dir.file("app.toml"), "[application]\nname = \"Acme\"\nruntime_jar = false\n");
    CliResult r = run("build app.toml --stub stub.exe --class-path-dir inst/lib -o inst/acme.exe");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "plmpack: main class com.acme.Main, from acme.jar's manifest\n"
                     "plmpack: wrote inst/acme.exe: gui, main class com.acme.Main, inside: no jars; "
                     "Java search: .\\jre, JAVA_HOME, vendors, registry\n");
    EXPECT_EQ(r.err, "");
    r = run("dump inst/acme.exe");
    EXPECT_NE(r.out.find("main_class = \"com.acme.Main\"\nclass_path = [\"lib/acme.jar\", \"lib/util.jar\"]\n"),
              std::string::npos) << r.out;

    r = run("build app.toml --stub stub.exe --class-path-dir nowhere -o inst/acme.exe");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "plmpack: --class-path-dir 'nowhere' is not a folder\n");
}

}  // namespace
