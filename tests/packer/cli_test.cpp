// The plmpack command line as a user runs it: a process with arguments, its
// exit code, its messages, and the files it leaves behind.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "plmpack/plmpack.h"
#include "support/image_fixtures.h"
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
        const char* toml;
        const char* stub;
        const char* message;
    };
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
        {"stub is no executable", "[config]\napp_type = 0\n", "not-a-stub.exe",
         "not-a-stub.exe: not an executable: no MZ header"},
        {"stub is no executable, splash switched on", "[config]\nsplash = true\nsplash_native = true\n",
         "not-a-stub.exe", "not-a-stub.exe: not an executable: no MZ header"},
        {"splash switched on without an image", "[config]\nsplash = true\nsplash_native = true\n", "stub.exe",
         "app.toml: 'splash' and 'splash_native' are set, but there is no splash image"},
        {"stub missing", "[config]\napp_type = 0\n", "gone.exe", "cannot open 'gone.exe': no such file"},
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

TEST_F(Cli, BuildThenVerifyAndDump) {
    write(dir.file("app.toml"), std::string(R"(
[config]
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
    EXPECT_EQ(r.out + r.err, "");

    r = run("verify app.exe");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("app.exe: ok: data block of ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(", 1 included files ending at "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("not signed\n"), std::string::npos) << r.out;

    r = run("dump app.exe");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const char* text : {"[config]\napp_type = 0\n", "name = \"lib\\\\a.jar\"\n", "#   lib\\a.jar: 4 bytes\n",
                             "RT_RCDATA       10000   1033", "splash image, PNG", "RT_GROUP_ICON   1       1033",
                             "4 images", "file 4.5.6.7", "ProductName \"Example\"", "dpiAware true\n",
                             "execution level asInvoker"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n---\n" << r.out;
    // The dump stays a configuration file: next to the extracted files it builds
    // the same block again (the resources are comments only).
    r = run("dump app.exe --extract out");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    write(dir.file("out/app.toml"), r.out);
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
    write(dir.file("app.toml"), std::string("[[include]]\nsource = \"a.jar\"\nname = \"a.jar\"\n"));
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
    write(dir.file("app.toml"), std::string("[[include]]\nsource = \"a.jar\"\nname = \"a.jar\"\n"));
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
                             "class_path = \"A1hello.jar;A1twlruntime.jar\"\n",
                             "jvm_search_sequence = \"B.\\\\jre;", "read_vmoptions_file = true\n",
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

}  // namespace
