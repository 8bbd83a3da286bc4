// Building from files: included files, dump/extract/rebuild, and failures
// that must leave no output behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "format/config_keys.h"
#include "io/files.h"
#include "plmpack/plmpack.h"
#include "test_support.h"

using plmpack::LauncherConfig;
using testsupport::TempDir;

namespace {

void write(const std::string& path, const std::string& text) {
    std::string error;
    ASSERT_TRUE(plmpack::writeFile(path, std::vector<uint8_t>(text.begin(), text.end()), error))
        << error;
}

std::vector<uint8_t> read(const std::string& path) {
    std::vector<uint8_t> data;
    std::string error;
    EXPECT_TRUE(plmpack::readFile(path, data, error)) << error;
    return data;
}

size_t fileCount(const TempDir& dir) {
    size_t n = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.str())) {
        (void)entry;
        ++n;
    }
    return n;
}

class BuildFromFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto stub = testsupport::makePe({{0x400, 0x200}}, 0x680);  // with an old tail
        std::string error;
        ASSERT_TRUE(plmpack::writeFile(dir.file("stub.exe"), stub, error)) << error;
        std::filesystem::create_directories(dir.file("jars"));
        write(dir.file("jars/a.jar"), std::string("PK\x03\x04\0\xff", 6));
        write(dir.file("b.txt"), "");
    }
    TempDir dir;
};

TEST_F(BuildFromFiles, CarriesIncludedFilesAndRebuildsFromTheDump) {
    write(dir.file("app.toml"),
          testsupport::minimalFlatToml + "app_name = \"App\"\n"
          "[[include]]\nsource = \"jars/a.jar\"\nname = \"lib\\\\a.jar\"\n"
          "[[include]]\nsource = \"b.txt\"\nname = \"b.txt\"\n");
    std::string error;
    ASSERT_TRUE(plmpack::buildFromFiles(dir.file("app.toml"), dir.file("stub.exe"),
                                        dir.file("app.exe"), error))
        << error;
    const auto exe = read(dir.file("app.exe"));
    LauncherConfig c;
    ASSERT_TRUE(plmpack::decodeExecutable(exe, c, error)) << error;
    // The stub's old tail is gone: image, block, then 8 + 6 and 8 + 0 bytes of files.
    EXPECT_EQ(exe.size(), 0x600 + plmpack::encodeBlock(c).size() + 14 + 8);
    EXPECT_EQ(*c.get(ConfigKey::included_file_count), "2");
    EXPECT_EQ(*c.get(ConfigKey::included_file_names), "lib\\a.jar;b.txt");
    ASSERT_EQ(c.includedFiles.size(), 2u);
    EXPECT_EQ(c.includedFiles[0], (plmpack::IncludedFile{"lib\\a.jar", {'P', 'K', 3, 4, 0, 0xFF}}));
    EXPECT_EQ(c.includedFiles[1], (plmpack::IncludedFile{"b.txt", {}}));

    // dump --extract: the files land where the dumped TOML's sources point.
    std::filesystem::create_directories(dir.file("out"));
    ASSERT_TRUE(plmpack::extractIncludedFiles(c, dir.file("out"), error)) << error;
    const std::string dumped = plmpack::configToToml(c);
    EXPECT_NE(dumped.find("name = \"lib\\\\a.jar\"\nsource = \"lib/a.jar\"\n# 6 bytes\n"),
              std::string::npos)
        << dumped;
    EXPECT_EQ(dumped.find("included_file"), std::string::npos) << dumped;
    write(dir.file("out/app.toml"), dumped);
    // The same output name gives the same version block, so the whole file is the same.
    ASSERT_TRUE(plmpack::buildFromFiles(dir.file("out/app.toml"), dir.file("stub.exe"),
                                        dir.file("out/app.exe"), error))
        << error;
    EXPECT_EQ(read(dir.file("out/app.exe")), exe);
}

TEST_F(BuildFromFiles, FailuresLeaveNoOutput) {
    struct Case {
        const char* toml;  // nullptr: no configuration file at all; "": a minimal one
        const char* stub;
        const char* error;
    };
    const Case cases[] = {
        {"[config]\napp_nmae = \"x\"\n", "stub.exe", "unknown configuration key 'app_nmae'"},
        {"[config]\napp_type = true\n", "stub.exe", "'app_type' (107) must be an integer"},
        {"[[include]]\nsource = \"b.txt\"\nname = \"a\\\\b\\\\c\"\n", "stub.exe",
         "more than one directory level"},
        {"[config]\nincluded_file_count = 1\n[[include]]\nsource = \"b.txt\"\nname = \"b\"\n",
         "stub.exe", "2002 is set twice"},
        {"[[include]]\nsource = \"jars/gone.jar\"\nname = \"gone.jar\"\n", "stub.exe",
         "include 'gone.jar': cannot open"},
        {"[resources]\nicon = \"gone.ico\"\n", "stub.exe", "resources icon: cannot open"},
        {"[resources]\nsplash = \"b.txt\"\n", "stub.exe", "is not a PNG, GIF or JPEG image"},
        {"", "missing-stub.exe", "cannot open"},
        {"", "b.txt", "MZ"},
        {nullptr, "stub.exe", "cannot open"},
    };
    for (const auto& c : cases) {
        std::error_code ec;
        std::filesystem::remove(dir.file("app.toml"), ec);
        if (c.toml) write(dir.file("app.toml"), *c.toml ? std::string(c.toml) : testsupport::minimalFlatToml);
        const size_t before = fileCount(dir);
        std::string error;
        EXPECT_FALSE(plmpack::buildFromFiles(dir.file("app.toml"), dir.file(c.stub),
                                             dir.file("app.exe"), error))
            << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(dir.file("app.exe"))) << c.error;
        EXPECT_EQ(fileCount(dir), before) << c.error;  // no temporary file either
    }
}

// Names Windows would turn into a device or silently shorten: the file would
// not arrive under its name, or not at all.
TEST_F(BuildFromFiles, RefusesIncludedNamesWindowsCannotHold) {
    const char* const device = "which Windows reserves for a device";
    const char* const trailing = "has a part that ends in a dot or a blank";
    const std::pair<const char*, const char*> refused[] = {
        {"CON", device},      {"con.txt", device},    {"Nul.jar", device},       {"prn.tar.gz", device},
        {"AUX", device},      {"COM1", device},       {"com9.dll", device},      {"LPT1", device},
        {"lpt9.log", device}, {"nul .jar", device},   {"lib\\AUX", device},      {"CON\\a.jar", device},
        {"a.jar.", trailing}, {"a.jar ", trailing},   {"lib.\\a.jar", trailing}, {"lib \\a.jar", trailing},
        {"COM0", device},     {"lpt0.txt", device},   {"com\u00b9.txt", device},  {"LPT\u00b3", device},
        {"Com\u00b2.jar", device}, {"CONIN$", device}, {"conout$.txt", device},  {"lib\\Conin$.log", device},
    };
    for (const auto& [name, message] : refused) {
        write(dir.file("app.toml"), testsupport::minimalFlatToml + "[[include]]\nsource = \"b.txt\"\nname = '" +
                                        std::string(name) + "'\n");
        std::string error;
        EXPECT_FALSE(plmpack::buildFromFiles(dir.file("app.toml"), dir.file("stub.exe"), dir.file("app.exe"), error))
            << name;
        EXPECT_NE(error.find("included file name '" + std::string(name) + "' "), std::string::npos)
            << name << ": " << error;
        EXPECT_NE(error.find(message), std::string::npos) << name << ": " << error;
        EXPECT_FALSE(std::filesystem::exists(dir.file("app.exe"))) << name;

        // A block written by hand with such a name is not extracted either.
        LauncherConfig config;
        config.addIncludedFile(name, {1});
        EXPECT_FALSE(plmpack::extractIncludedFiles(config, dir.file("out"), error)) << name;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out"))) << name;
    }
    for (const char* name : {"CONSOLE.jar", "com10.jar", "con-fig.jar", "a.b.jar", "lib\\nul2.jar",
                             "auxiliary\\x.jar", ".hidden", "com\u2074.txt", "lpt\u00b9\u00b9.txt", "conin.txt",
                             "conout$2.txt"}) {
        write(dir.file("app.toml"), testsupport::minimalFlatToml + "[[include]]\nsource = \"b.txt\"\nname = '" +
                                        std::string(name) + "'\n");
        std::string error;
        EXPECT_TRUE(plmpack::buildFromFiles(dir.file("app.toml"), dir.file("stub.exe"), dir.file("app.exe"), error))
            << name << ": " << error;
    }
}

TEST(WriteFile, ReplacesAnExistingFile) {
    TempDir dir;
    write(dir.file("f"), "first, longer content");
    write(dir.file("f"), "second");
    const auto data = read(dir.file("f"));
    EXPECT_EQ(std::string(data.begin(), data.end()), "second");
    EXPECT_EQ(fileCount(dir), 1u);
}

TEST(WriteFile, FailsIntoAMissingFolder) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(plmpack::writeFile(dir.file("no/such/f"), {1}, error));
    // Named after the file asked for, not its temporary twin, with the system's reason.
    EXPECT_EQ(error.rfind("cannot write '" + dir.file("no/such/f") + "': ", 0), 0u) << error;
    EXPECT_GT(error.size(), ("cannot write '" + dir.file("no/such/f") + "': ").size()) << error;
    EXPECT_EQ(error.find(".tmp"), std::string::npos) << error;
    EXPECT_EQ(fileCount(dir), 0u);
}

}  // namespace

namespace {

// The temporary output is created, never opened: a link planted at its name
// (in a folder others can write) cannot make the packer write elsewhere.
TEST(WriteNewFile, NeverWritesThroughAnExistingName) {
    TempDir dir;
    write(dir.file("victim"), "keep me");
    std::error_code ec;
    std::filesystem::create_symlink(dir.file("victim"), dir.file("link"), ec);
    const bool links = !ec;
    std::string error;
    if (links) {
        EXPECT_FALSE(plmpack::detail::writeNewFile(dir.file("link"), {1, 2, 3}, error));
        EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    }
    EXPECT_FALSE(plmpack::detail::writeNewFile(dir.file("victim"), {1, 2, 3}, error));
    const auto victim = read(dir.file("victim"));
    EXPECT_EQ(std::string(victim.begin(), victim.end()), "keep me");
    EXPECT_TRUE(plmpack::detail::writeNewFile(dir.file("new"), {1, 2, 3}, error)) << error;
    EXPECT_EQ(read(dir.file("new")), (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace
