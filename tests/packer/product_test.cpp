// The packer as its users see it: [resources] in the TOML file, executables
// built with resources, and inspecting and verifying what was built.
#include <gtest/gtest.h>

#include <filesystem>

#include "format/config_keys.h"
#include "plmpack/plmpack.h"
#include "support/image_fixtures.h"
#include "test_support.h"

using plmpack::LauncherConfig;
using plmpack::Resource;
using testsupport::get32;
using testsupport::TempDir;

namespace {

namespace RT = plmpack::ResourceType;

void write(const std::string& path, const std::vector<uint8_t>& data) {
    std::string error;
    ASSERT_TRUE(plmpack::writeFile(path, data, error)) << error;
}
void write(const std::string& path, const std::string& text) {
    write(path, std::vector<uint8_t>(text.begin(), text.end()));
}

const Resource* find(const std::vector<Resource>& list, uint32_t type, uint32_t name) {
    for (const Resource& r : list)
        if (r.type.name.empty() && r.type.number == type && r.name.name.empty() && r.name.number == name) return &r;
    return nullptr;
}

class Resources : public ::testing::Test {
protected:
    void SetUp() override {
        write(dir.file("stub.exe"), testsupport::launcherLikeStub());
        write(dir.file("app.ico"), fixtures::applicationIco(3));
        write(dir.file("splash.png"), fixtures::makePng(40, 30, 5));
        write(dir.file("a.jar"), std::string("PK\x03\x04jar", 7));
    }

    LauncherConfig parse(const std::string& toml) {
        LauncherConfig c;
        std::string error;
        EXPECT_TRUE(plmpack::configFromToml(toml, dir.str(), c, error)) << error;
        return c;
    }

    TempDir dir;
};

TEST_F(Resources, TomlTableSetsEverySetting) {
    const LauncherConfig c = parse(R"(
[resources]
icon = "app.ico"
splash = "splash.png"
execution_level = "highestAvailable"
dpi_aware = "permonitorv2"
[resources.version]
file_version = "1.2.3.4"
product_version = "1.2"
company = "Example Ltd"
description = "Example"
copyright = "(c) Example"
original_filename = "app.exe"
product_name = "Example App"
)");
    EXPECT_EQ(c.resources.icon, fixtures::applicationIco(3));
    EXPECT_EQ(c.resources.splash, fixtures::makePng(40, 30, 5));
    EXPECT_EQ(c.resources.executionLevel, plmpack::ExecutionLevel::highestAvailable);
    EXPECT_EQ(c.resources.dpiAwareness, plmpack::DpiAwareness::perMonitorV2);
    EXPECT_EQ(c.resources.version, (plmpack::VersionInfo{"1.2.3.4", "1.2", "Example Ltd", "Example",
                                                         "(c) Example", "app.exe", "Example App"}));
    EXPECT_TRUE(c.entries.empty());  // resources are no configuration keys

    struct Dpi {
        const char* toml;
        plmpack::DpiAwareness value;
    };
    for (const Dpi& d : {Dpi{"true", plmpack::DpiAwareness::system}, Dpi{"false", plmpack::DpiAwareness::unaware}}) {
        const LauncherConfig e = parse(std::string("[resources]\ndpi_aware = ") + d.toml + "\n");
        EXPECT_EQ(e.resources.dpiAwareness, d.value) << d.toml;
        EXPECT_FALSE(e.resources.executionLevel);
    }
    EXPECT_TRUE(parse("[config]\napp_type = 0\n").resources.empty());
}

TEST_F(Resources, TomlMistakesGetClearMessages) {
    struct Case {
        const char* toml;
        const char* error;
    };
    const Case cases[] = {
        {"[resources]\nicons = \"app.ico\"\n", "line 2: unknown key 'icons' in 'resources'"},
        {"[resources]\nicon = 1\n", "'icon' in 'resources' must be a string (a file path), not an integer"},
        {"[resources]\nicon = \"missing.ico\"\n", "line 2: resources icon: cannot open"},
        {"[resources]\nicon = \"splash.png\"\n", "resources icon 'splash.png': not an icon file"},
        {"[resources]\nsplash = \"nothing.png\"\n", "resources splash: cannot open"},
        {"[resources]\nsplash = \"app.ico\"\n", "splash 'app.ico' is not a PNG, GIF or JPEG image"},
        {"[resources]\nexecution_level = \"admin\"\n",
         "'execution_level' in 'resources' must be \"asInvoker\", \"highestAvailable\" or \"requireAdministrator\""},
        {"[resources]\nexecution_level = true\n", "'execution_level' in 'resources' must be"},
        {"[resources]\ndpi_aware = \"yes\"\n", "'dpi_aware' in 'resources' must be true, false or \"permonitorv2\""},
        {"[resources]\ndpi_aware = 1\n", "'dpi_aware' in 'resources' must be"},
        {"[resources]\nversion = \"1.0\"\n", "'resources.version' must be a table"},
        {"[resources.version]\ncompany = \"x\"\n", "'resources.version' needs 'file_version'"},
        {"[resources.version]\nfile_version = \"1.2.3.4.5\"\n",
         "'file_version' = \"1.2.3.4.5\" must be one to four numbers 0-65535"},
        {"[resources.version]\nfile_version = \"1\"\nproduct_version = \"x\"\n",
         "line 3: 'product_version' = \"x\" must be"},
        {"[resources.version]\nfile_version = 1\n", "'file_version' in 'resources.version' must be a string, not an integer"},
        {"[resources.version]\nfile_version = \"1\"\nauthor = \"me\"\n",
         "unknown key 'author' in 'resources.version'"},
        {"resources = 3\n", "'resources' must be a table"},
    };
    for (const auto& c : cases) {
        LauncherConfig out;
        out.set(1, "unchanged");
        std::string error;
        EXPECT_FALSE(plmpack::configFromToml(c.toml, dir.str(), out, error)) << c.toml;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.toml << "\n" << error;
        EXPECT_EQ(*out.get(1), "unchanged");
    }
}

TEST_F(Resources, BuiltExecutableCarriesResourcesBlockAndFiles) {
    write(dir.file("app.toml"), std::string(R"(
[config]
app_name = "App"
[[include]]
source = "a.jar"
name = "lib\\a.jar"
[resources]
icon = "app.ico"
splash = "splash.png"
execution_level = "requireAdministrator"
[resources.version]
file_version = "2.0.1"
company = "Example Ltd"
)"));
    std::string error;
    ASSERT_TRUE(plmpack::buildFromFiles(dir.file("app.toml"), dir.file("stub.exe"), dir.file("app.exe"), error))
        << error;
    std::vector<uint8_t> exe;
    ASSERT_TRUE(plmpack::readFile(dir.file("app.exe"), exe, error));

    LauncherConfig block;
    ASSERT_TRUE(plmpack::decodeExecutable(exe, block, error)) << error;
    EXPECT_EQ(*block.get(ConfigKey::app_name), "App");
    ASSERT_EQ(block.includedFiles.size(), 1u);
    EXPECT_EQ(block.includedFiles[0].content, std::vector<uint8_t>({'P', 'K', 3, 4, 'j', 'a', 'r'}));

    std::vector<Resource> resources;
    ASSERT_TRUE(plmpack::readResources(exe, resources, error)) << error;
    ASSERT_TRUE(find(resources, RT::rcdata, plmpack::splashResourceId));
    EXPECT_EQ(find(resources, RT::rcdata, plmpack::splashResourceId)->data, fixtures::makePng(40, 30, 5));
    // The stub's two icon images are replaced by the file's four.
    std::vector<plmpack::IconImage> images;
    ASSERT_TRUE(plmpack::parseIcon(fixtures::applicationIco(3), images, error));
    for (uint32_t id = 1; id <= 4; ++id) {
        ASSERT_TRUE(find(resources, RT::icon, id)) << id;
        EXPECT_EQ(find(resources, RT::icon, id)->data, images[id - 1].data) << id;
    }
    EXPECT_FALSE(find(resources, RT::icon, 5));
    ASSERT_TRUE(find(resources, RT::manifest, 1));
    const auto& manifest = find(resources, RT::manifest, 1)->data;
    EXPECT_NE(std::string(manifest.begin(), manifest.end()).find("level=\"requireAdministrator\""),
              std::string::npos);
    plmpack::VersionBlock version;
    ASSERT_TRUE(find(resources, RT::version, 1));
    ASSERT_TRUE(plmpack::decodeVersionInfo(find(resources, RT::version, 1)->data, version, error)) << error;
    EXPECT_EQ(version.fileVersion, 0x0002000000010000ull);
    ASSERT_TRUE(version.string("CompanyName"));
    EXPECT_EQ(*version.string("CompanyName"), "Example Ltd");

    // The image checksum covers the whole file.
    const size_t checksum = testsupport::imageOptional + 64;
    EXPECT_NE(get32(exe, checksum), 0u);
    std::vector<uint8_t> again = exe;
    testsupport::put32(again, checksum, 0);
    uint64_t sum = 0;
    for (size_t i = 0; i < again.size(); i += 2) {
        sum += again[i] | (i + 1 < again.size() ? again[i + 1] << 8 : 0);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    EXPECT_EQ(get32(exe, checksum), uint32_t(sum + again.size()));
}

TEST_F(Resources, StubSignatureEntryIsCleared) {
    auto stub = testsupport::launcherLikeStub();
    testsupport::setDirectory(stub, 4, static_cast<uint32_t>(stub.size()), 16);
    stub.insert(stub.end(), 16, 0x55);  // the old signature, cut off with the tail
    LauncherConfig config;
    config.set(ConfigKey::app_name, "x");
    for (bool withResources : {false, true}) {
        if (withResources) config.resources.splash = fixtures::makePng(2, 2);
        std::vector<uint8_t> exe;
        std::string error;
        ASSERT_TRUE(plmpack::buildExecutable(stub, config, exe, error)) << error;
        EXPECT_EQ(get32(exe, testsupport::imageDirectories + 8 * 4), 0u);
        EXPECT_EQ(get32(exe, testsupport::imageDirectories + 8 * 4 + 4), 0u);
        plmpack::Inspection inspection;
        ASSERT_TRUE(plmpack::inspectExecutable(exe, inspection, error)) << error;
        EXPECT_FALSE(inspection.layout.signature);
    }
}

TEST_F(Resources, SplashKeysWithoutImageAreRefused) {
    const std::string keys = "[config]\nsplash = true\nsplash_native = true\n";
    write(dir.file("app.toml"), keys);
    std::string error;
    EXPECT_FALSE(plmpack::buildFromFiles(dir.file("app.toml"), dir.file("stub.exe"), dir.file("app.exe"), error));
    EXPECT_NE(error.find("there is no splash image: add splash = \"IMAGE\" to [resources]"), std::string::npos)
        << error;
    EXPECT_FALSE(std::filesystem::exists(dir.file("app.exe")));

    // With an image, or with one switch off, the build goes through.
    for (const std::string& toml : {keys + "[resources]\nsplash = \"splash.png\"\n",
                                    std::string("[config]\nsplash = true\nsplash_native = false\n")}) {
        write(dir.file("app.toml"), toml);
        EXPECT_TRUE(plmpack::buildFromFiles(dir.file("app.toml"), dir.file("stub.exe"), dir.file("app.exe"), error))
            << toml << error;
    }
    // A stub that carries the image already (a packed launcher used as stub).
    write(dir.file("app.toml"), keys + "[resources]\nsplash = \"splash.png\"\n");
    ASSERT_TRUE(plmpack::buildFromFiles(dir.file("app.toml"), dir.file("stub.exe"), dir.file("stub2.exe"), error));
    write(dir.file("app.toml"), keys);
    EXPECT_TRUE(plmpack::buildFromFiles(dir.file("app.toml"), dir.file("stub2.exe"), dir.file("app.exe"), error))
        << error;
}

// ---- Inspection and verification ----

// A packed executable with two included files, and helpers to sign it the
// way a signing tool does: pad to 8 bytes, append the certificate table,
// point the headers' signature entry at it.
class Inspect : public ::testing::Test {
protected:
    void SetUp() override {
        LauncherConfig config;
        config.set(ConfigKey::app_name, "App");
        config.addIncludedFile("a.jar", {1, 2, 3});
        config.addIncludedFile("lib\\b.dll", std::vector<uint8_t>(100, 9));
        config.languageSets.push_back({"de", {{1000, u"Fehler"}}});
        config.resources.splash = fixtures::makePng(4, 4);
        std::string error;
        ASSERT_TRUE(plmpack::buildExecutable(testsupport::launcherLikeStub(), config, exe, error)) << error;
        filesEnd = exe.size();
    }

    std::vector<uint8_t> signedCopy(uint16_t revision = 0x0200) const {
        std::vector<uint8_t> s = exe;
        while (s.size() % 8) s.push_back(0);
        const uint32_t at = static_cast<uint32_t>(s.size());
        const uint32_t length = 8 + 21;
        s.insert(s.end(), {uint8_t(length), 0, 0, 0, uint8_t(revision), uint8_t(revision >> 8), 2, 0});
        s.insert(s.end(), 21, 0x30);
        while (s.size() % 8) s.push_back(0);
        testsupport::setDirectory(s, 4, at, static_cast<uint32_t>(s.size() - at));
        return s;
    }

    std::string verify(const std::vector<uint8_t>& file) const {
        plmpack::Inspection inspection;
        std::string error;
        if (!plmpack::inspectExecutable(file, inspection, error)) return "inspect: " + error;
        if (!plmpack::verifyInspection(file, inspection, error)) return "verify: " + error;
        return "ok";
    }

    std::vector<uint8_t> exe;
    size_t filesEnd = 0;
};

TEST_F(Inspect, ReportsWhereEverythingLies) {
    plmpack::Inspection inspection;
    std::string error;
    ASSERT_TRUE(plmpack::inspectExecutable(exe, inspection, error)) << error;
    const auto& l = inspection.layout;
    uint32_t blockOffset;
    ASSERT_TRUE(plmpack::findBlockOffset(exe, blockOffset, error));
    EXPECT_EQ(l.blockOffset, blockOffset);
    EXPECT_EQ(l.blockSize, plmpack::encodeBlock(inspection.config).size());
    EXPECT_EQ(l.includedFilesEnd, filesEnd);
    EXPECT_EQ(l.fileSize, exe.size());
    EXPECT_FALSE(l.signature);
    ASSERT_EQ(inspection.config.includedFiles.size(), 2u);
    EXPECT_EQ(inspection.resources.size(), 4u);  // two icons, their group, the splash

    const std::string text = plmpack::describeExecutable(inspection);
    for (const std::string& line : {
             "# data block: " + std::to_string(l.blockSize) + " bytes at offset " + std::to_string(l.blockOffset) +
                 ", 3 keys, 0 messages, 1 language sets\n",
             std::string("#   language set \"de\": 1 messages\n"),
             "# included files: 2, 103 bytes, ending at offset " + std::to_string(filesEnd) + "\n",
             std::string("#   a.jar: 3 bytes\n"),
             std::string("#   lib\\b.dll: 100 bytes\n"),
             std::string("# signature: none\n"),
             std::string("#   RT_ICON         1       1033      40\n"),
             std::string("#   RT_GROUP_ICON   1       1033      34       2 images\n"),
             "#   RT_RCDATA       10000   1033      " + std::to_string(fixtures::makePng(4, 4).size()),
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n---\n" << text;
    EXPECT_NE(text.find("splash image, PNG\n"), std::string::npos) << text;

    const auto s = signedCopy();
    ASSERT_TRUE(plmpack::inspectExecutable(s, inspection, error)) << error;
    EXPECT_TRUE(inspection.layout.signature);
    EXPECT_EQ(inspection.layout.certificateOffset + inspection.layout.certificateSize, s.size());
    const std::string signedText = plmpack::describeExecutable(inspection);
    EXPECT_NE(signedText.find("# signature: certificate table of 32 bytes at offset "), std::string::npos)
        << signedText;
}

TEST_F(Inspect, VerifyAcceptsCompleteFilesSignedOrNot) {
    EXPECT_EQ(verify(exe), "ok");
    EXPECT_EQ(verify(signedCopy()), "ok");
    EXPECT_EQ(verify(signedCopy(0x0100)), "ok");
    // Data a program appends for itself after the included files is allowed.
    auto extra = exe;
    extra.insert(extra.end(), 50, 0xAB);
    EXPECT_EQ(verify(extra), "ok");
}

TEST_F(Inspect, VerifyNamesWhatIsWrong) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* error;
    };
    std::vector<Case> cases;
    auto s = signedCopy();
    auto appended = s;
    appended.push_back(0);
    cases.push_back({"data after the signature", appended, "verify: the signature's certificate table ends at"});
    auto cut = s;
    cut.pop_back();
    cases.push_back({"signature cut short", cut, "the file is cut short"});
    auto bad = s;
    bad[get32(s, testsupport::imageDirectories + 32) + 4] = 7;
    cases.push_back({"damaged certificate", bad, "certificate 1 of the signature is damaged"});
    auto inside = exe;
    testsupport::setDirectory(inside, 4, static_cast<uint32_t>(filesEnd - 50), 50);
    cases.push_back({"signature inside the files", inside, "lies inside the data block or the included files"});
    auto tiny = s;
    testsupport::setDirectory(tiny, 4, static_cast<uint32_t>(s.size() - 4), 4);
    cases.push_back({"empty certificate table", tiny, "certificate table is empty"});
    cases.push_back({"included file cut short", std::vector<uint8_t>(exe.begin(), exe.end() - 1),
                     "inspect: included file 'lib\\b.dll' is cut off"});
    auto noBlock = exe;
    noBlock.resize(get32(exe, testsupport::imageSectionTable + 40 * 3 + 20) +
                   get32(exe, testsupport::imageSectionTable + 40 * 3 + 16));
    cases.push_back({"no block", noBlock, "inspect: no launcher data block"});
    // A name the launcher cannot write: made by hand, the packer refuses it.
    LauncherConfig twoLevels;
    twoLevels.addIncludedFile("x\\y\\z.jar", {1});
    std::vector<uint8_t> tail = plmpack::encodeBlock(twoLevels);
    const auto files = plmpack::encodeIncludedFiles(twoLevels.includedFiles);
    tail.insert(tail.end(), files.begin(), files.end());
    std::vector<uint8_t> handMade;
    std::string error;
    ASSERT_TRUE(plmpack::appendAfterImage(exe, tail, handMade, error)) << error;
    cases.push_back({"two directory levels", handMade, "verify: included file name 'x\\y\\z.jar' has more than one"});

    for (const auto& c : cases) {
        const std::string result = verify(c.file);
        EXPECT_NE(result.find(c.error), std::string::npos) << c.name << ": " << result;
    }
}

}  // namespace
