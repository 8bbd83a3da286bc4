// Jars: an entry read from a zip archive (by zlib's inflate behind the
// packer's reader in both builds, and by minizip on Linux), the Main-Class of
// a manifest, and a build that takes its main class from the first jar.
#include <gtest/gtest.h>

#include <filesystem>

#include "format/config_keys.h"
#include "io/zip_entry.h"
#include "jar_fixture.h"
#include "plmpack/plmpack.h"
#include "test_support.h"

using plmpack::detail::ZipEntryRead;
using testsupport::makeJar;
using testsupport::makeZip;

namespace {

// Runs tables of cases at three levels: reading one entry from an archive, picking Main-Class out
// of manifest text, and a build that has to find its main class in a jar. The reader tests put
// each archive through every reader in `readers` and expect the same answer. The build tests share
// the JarBuild fixture, which writes jars with put into a temporary folder and then calls
// configForBuild through build. They check both the resulting config and the text a user sees, as
// notes on success and as an error on refusal.
const char* const kManifest = "META-INF/MANIFEST.MF";

std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The offsets inside the archive are left as they were, so they are too small by the length of the
// prefix. A reader has to work out that shift from where it finds the directory.
std::vector<uint8_t> withPrefix(std::vector<uint8_t> prefix, const std::vector<uint8_t>& zip) {
    prefix.insert(prefix.end(), zip.begin(), zip.end());
    return prefix;
}

// Both back ends answer the same tables.
const struct Reader {
    const char* name;
    // One signature for the back ends lets a test loop over them: the result is returned, the
    // content comes out in the third parameter and the error text in the fourth.
    ZipEntryRead (*read)(const std::vector<uint8_t>&, const std::string&, std::vector<uint8_t>&, std::string&);
} readers[] = {
    {"zlib", plmpack::detail::readZipEntryWithZlib},
#ifndef _WIN32
    {"minizip", plmpack::detail::readZipEntryWithMinizip},
#endif
};

TEST(ZipEntry, ReadsStoredAndDeflatedEntriesByNameWithoutCase) {
    const std::string text = "Manifest-Version: 1.0\r\nMain-Class: com.acme.Main\r\n\r\n";
    // One repeated character deflates to a small fraction of its 100000 bytes, so the reader has
    // to deliver far more output than it has compressed input.
    const std::string large(100000, 'x');
    const struct {
        const char* what;
        std::vector<uint8_t> zip;
        std::string name;
        std::string content;
    } cases[] = {
        {"deflated", makeZip({{"a.txt", "a"}, {kManifest, text}}), kManifest, text},
        {"stored", makeZip({{kManifest, text, false}}), kManifest, text},
        {"other case", makeZip({{"meta-inf/manifest.mf", text}}), kManifest, text},
        {"empty entry", makeZip({{kManifest, ""}}), kManifest, ""},
        {"large entry", makeZip({{"big.txt", large}}), "big.txt", large},
        {"last of several", makeZip({{"a/", "", false}, {"a/b.class", "\xca\xfe"}, {kManifest, text}}), kManifest,
         text},
        // Offsets count from the archive's own start, wherever bytes in front moved it.
        {"behind a stub", withPrefix(bytes("MZ stub bytes"), makeZip({{kManifest, text}})), kManifest, text},
        {"behind another archive", withPrefix(makeZip({{kManifest, "Main-Class: other\r\n"}}), makeZip({{kManifest, text}})),
         kManifest, text},
    };
    for (const Reader& reader : readers) {
        for (const auto& c : cases) {
            std::vector<uint8_t> out;
            std::string error;
            EXPECT_EQ(reader.read(c.zip, c.name, out, error), ZipEntryRead::found) << reader.name << ": " << c.what
                                                                                   << error;
            EXPECT_EQ(std::string(out.begin(), out.end()), c.content) << reader.name << ": " << c.what;
        }
    }
}

// Missing means that the archive can be read and lacks the name; damaged covers bytes that are no
// archive as well as an entry whose data fails. Neither result may change the caller's output.
TEST(ZipEntry, TellsAMissingEntryFromADamagedArchive) {
    std::vector<uint8_t> jar = makeJar("Main-Class: a.B\r\n");
    std::vector<uint8_t> badCrc = makeZip({{kManifest, "Main-Class: a.B\r\n", false}});
    // The local header has 30 fixed bytes and the name 20, so this is index 50. The entry is
    // stored, so no inflate step can fail: only a comparison with the CRC in the headers shows the
    // changed bit.
    badCrc[30 + std::string(kManifest).size()] ^= 1;  // the first content byte of the stored entry
    std::vector<uint8_t> badData = makeZip({{kManifest, std::string(200, 'M')}});
    // The lowest bit of 0xff marks a last block and the next two give type 3, which deflate
    // reserves, so inflating fails at the first byte.
    badData[30 + std::string(kManifest).size()] = 0xff;  // not a deflate block type
    // Thirty bytes are the 22 of the end record and the last 8 of the central directory.
    std::vector<uint8_t> cutCentral(jar.begin(), jar.end() - 30);
    std::vector<uint8_t> noEnd = jar;
    // The end record is the last 22 bytes, so this turns the "P" of its signature into "X" and
    // leaves the directory and the entries whole.
    noEnd[noEnd.size() - 22] = 'X';
    const struct {
        const char* what;
        std::vector<uint8_t> zip;
        ZipEntryRead result;
    } cases[] = {
        {"no such entry", makeZip({{"a.txt", "a"}}), ZipEntryRead::missing},
        {"text", bytes("Main-Class: a.B\r\n"), ZipEntryRead::damaged},
        {"empty file", {}, ZipEntryRead::damaged},
        {"a local header only", bytes(std::string("PK\x03\x04", 4)), ZipEntryRead::damaged},
        {"the end record cut off", cutCentral, ZipEntryRead::damaged},
        {"no end record signature", noEnd, ZipEntryRead::damaged},
        {"content that does not match its CRC", badCrc, ZipEntryRead::damaged},
        {"deflated data that does not inflate", badData, ZipEntryRead::damaged},
    };
    for (const Reader& reader : readers) {
        for (const auto& c : cases) {
            // A known text in the output shows whether a reader wrote part of an entry before it
            // noticed the damage, as it could with a wrong CRC that is known only at the end.
            std::vector<uint8_t> out{'u', 'n', 't', 'o', 'u', 'c', 'h', 'e', 'd'};
            std::string error;
            EXPECT_EQ(reader.read(c.zip, kManifest, out, error), c.result) << reader.name << ": " << c.what;
            // Only a damaged archive has to come with a message; for a missing entry the text is
            // not checked.
            if (c.result == ZipEntryRead::damaged) EXPECT_FALSE(error.empty()) << reader.name << ": " << c.what;
            EXPECT_EQ(std::string(out.begin(), out.end()), "untouched") << reader.name << ": " << c.what;
        }
    }
}

// The main section ends at the first blank line, so a Main-Class below a Name line counts as none.
// CR, LF and CR LF each end a line, the last line may lack an ending, the key is compared without
// case and blanks around the value go. A continued line loses its first blank: "...on.and" and "
// .on.Main" join to "...on.and.on.Main". "Main-Classes" shows that the whole key has to match.
TEST(Manifest, MainClassComesFromTheMainSection) {
    const struct {
        const char* manifest;
        const char* mainClass;
    } cases[] = {
        {"Manifest-Version: 1.0\r\nMain-Class: com.acme.Main\r\n\r\n", "com.acme.Main"},
        {"Main-Class: com.acme.Main\n", "com.acme.Main"},
        {"Main-Class: com.acme.Main", "com.acme.Main"},
        {"main-class:  com.acme.Main  \r\n", "com.acme.Main"},
        {"Manifest-Version: 1.0\rMain-Class: com.acme.Main\r", "com.acme.Main"},
        // Lines longer than 72 bytes go on in lines that start with one blank.
        {"Main-Class: com.acme.very.long.package.name.that.goes.on.and.on.and\r\n .on.Main\r\n", "com.acme.very.long.package.name.that.goes.on.and.on.and.on.Main"},
        {"Manifest-Version: 1.0\r\n\r\nName: com/acme/\r\nMain-Class: com.acme.Other\r\n", ""},
        {"Manifest-Version: 1.0\r\nCreated-By: 17\r\n", ""},
        {"Main-Classes: com.acme.Main\r\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plmpack::detail::manifestMainClass(bytes(c.manifest)), c.mainClass) << c.manifest;
}

// A build of `toml` in a folder that holds the jars of `files`, with the
// executable written into that folder's "out".
struct JarBuild : public ::testing::Test {
    // The runtime jar that build names in its options. Its manifest has no Main-Class, so a main
    // class found in a test can't have come from it.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(plmpack::writeFile(dir.file("twlruntime.jar"), makeJar("Created-By: pluma\r\n"), error));
    }
    // `name` is relative to the temporary folder, and its parent folders are made as needed. A
    // failed ASSERT leaves only this function, so the calling test goes on and fails later for
    // want of the jar.
    void put(const std::string& name, const std::vector<uint8_t>& content) {
        std::string error;
        std::filesystem::create_directories(std::filesystem::u8path(dir.file(name)).parent_path());
        ASSERT_TRUE(plmpack::writeFile(dir.file(name), content, error)) << error;
    }
    // The project folder is the temporary folder and the executable goes to "out" below it. This
    // decides where a test puts its jars: class_path entries are looked up beside the executable,
    // embedded_jars from the project folder.
    bool build(const std::string& toml, plmpack::LauncherConfig& c, std::string& error,
               std::vector<std::string> classPathJars = {}) {
        plmpack::TomlOptions options;
        options.runtimeJar = dir.file("twlruntime.jar");
        options.outputName = "acme.exe";
        options.outputDir = dir.file("out");
        options.classPathJars = std::move(classPathJars);
        // The build writes into the fixture's own vector, so a test that builds more than once has
        // to clear it between builds.
        options.notes = &notes;
        return plmpack::configForBuild(toml, dir.str(), options, c, error);
    }
    // GoogleTest makes a new fixture for each test, so jars stay for all builds of one test and
    // don't reach the next.
    testsupport::TempDir dir;
    std::vector<std::string> notes;
};

// Jars of class_path come before those of embedded_jars, whatever else the lists hold. An optional
// jar that isn't there is passed over too, so the search goes on to util.jar.
TEST_F(JarBuild, WithoutMainClassTheFirstJarsManifestNamesIt) {
    // Written below "out", because the cases name it "lib/acme.jar" in class_path; the embedded
    // jars below are named with their full path from the project folder, "build/tool.jar".
    put("out/lib/acme.jar", makeJar("Manifest-Version: 1.0\r\nMain-Class: com.acme.Main\r\n\r\n"));
    put("out/lib/util.jar", makeJar("Main-Class: com.acme.util.Tool\r\n"));
    put("build/tool.jar", makeJar("Main-Class: com.acme.tool.Main\r\n"));
    put("build/other.jar", makeJar("Main-Class: com.acme.other.Main\r\n"));
    const struct {
        std::string toml;
        const char* mainClass;
        // The one note the build has to leave, or null where it has to leave none.
        const char* note;
    } cases[] = {
        {"class_path = [\"lib/acme.jar\", \"lib/util.jar\"]\n", "com.acme.Main",
         "main class com.acme.Main, from acme.jar's manifest"},
        // The first jar: folders, variables and scanned folders are passed by.
        {"class_path = [\"classes\", { env = \"X\" }, { scan = \"plugins\" }, 'lib\\util.jar']\n",
         "com.acme.util.Tool", "main class com.acme.util.Tool, from util.jar's manifest"},
        {"class_path = [{ path = \"lib/missing.jar\", optional = true }, { path = \"lib/util.jar\" }]\n",
         "com.acme.util.Tool", "main class com.acme.util.Tool, from util.jar's manifest"},
        {"embedded_jars = [\"build/tool.jar\", \"build/other.jar\"]\n", "com.acme.tool.Main",
         "main class com.acme.tool.Main, from tool.jar's manifest"},
        {"class_path = [\"lib/acme.jar\"]\nembedded_jars = [\"build/tool.jar\"]\n", "com.acme.Main",
         "main class com.acme.Main, from acme.jar's manifest"},
        {"class_path = [\"plugins\"]\nembedded_jars = [\"build/tool.jar\"]\n", "com.acme.tool.Main",
         "main class com.acme.tool.Main, from tool.jar's manifest"},
        // Given, it is used as it is and no jar is read.
        {"main_class = \"com.acme.Given\"\nclass_path = [\"lib/gone.jar\"]\n", "com.acme.Given", nullptr},
    };
    for (const auto& c : cases) {
        plmpack::LauncherConfig config;
        std::string error;
        notes.clear();
        ASSERT_TRUE(build("[application]\n" + c.toml, config, error)) << c.toml << error;
        // Checked before the value is read through the pointer in the next line; ASSERT ends the
        // test here instead of following a null pointer.
        ASSERT_NE(config.get(ConfigKey::main_class), nullptr) << c.toml;
        EXPECT_EQ(*config.get(ConfigKey::main_class), c.mainClass) << c.toml;
        // Whole lists are compared, so a second note would fail the case as well as a wrong one.
        EXPECT_EQ(notes, c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{}) << c.toml;
    }
}

// Each way to end without a main class has its own message, and most of them end in the same
// advice. An empty main_class counts as given: it is refused as a name, and plain.jar is not
// asked.
TEST_F(JarBuild, AJarThatNamesNoMainClassIsRefusedWithBothWays) {
    // The Main-Class stands below a blank line, in the section of "x/", so this jar has a manifest
    // but names no main class.
    put("out/plain.jar", makeJar("Manifest-Version: 1.0\r\n\r\nName: x/\r\nMain-Class: x.Y\r\n"));
    put("out/bare.jar", makeZip({{"com/acme/Main.class", "\xca\xfe"}}));
    put("out/text.jar", bytes("not an archive"));
    // Here a Main-Class is found but written as a path with slashes, so the error has to point at
    // the manifest and not at the TOML text.
    put("out/bad.jar", makeJar("Main-Class: com/acme/Main.class\r\n"));
    const std::string both = "add main_class = \"com.example.Main\" to [application], or put first in class_path "
                             "or embedded_jars a jar whose manifest names its Main-Class";
    const struct {
        std::string toml;
        std::string error;
    } cases[] = {
        {"name = \"x\"\n", "no main class: " + both},
        {"class_path = [\"classes\"]\n", "no main class: " + both},
        {"main_class = \"\"\nclass_path = [\"plain.jar\"]\n", "line 2: main class '' is not a Java class name"},
        {"class_path = [\"plain.jar\"]\n",
         "no main class, and the manifest of 'plain.jar' (the first jar of class_path) names no Main-Class; " + both},
        {"class_path = [\"bare.jar\"]\n",
         "no main class, and 'bare.jar' (the first jar of class_path) has no manifest (META-INF/MANIFEST.MF) to "
         "take Main-Class from; " + both},
        {"class_path = [\"text.jar\"]\n",
         "no main class, and 'text.jar' (the first jar of class_path) cannot be read as a jar for its manifest: "
         "it is not a zip archive (no central directory); " + both},
        {"embedded_jars = [\"out/text.jar\"]\n",
         "no main class, and 'out/text.jar' (the first jar of embedded_jars) cannot be read as a jar"},
        {"class_path = [\"gone.jar\"]\n",
         "no main class: the first jar of class_path, 'gone.jar', is not at '" +
             (std::filesystem::u8path(dir.file("out")) / "gone.jar").u8string() +
             "' (beside the executable, where the launcher looks for it) to take Main-Class from its manifest; "
             "put it there before packing, or " + both},
        {"class_path = [\"bad.jar\"]\n", "Main-Class of the manifest of 'bad.jar': "},
    };
    for (const auto& c : cases) {
        plmpack::LauncherConfig config;
        std::string error;
        EXPECT_FALSE(build("[application]\n" + c.toml, config, error)) << c.toml;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.toml << "\n" << error;
    }
}

// Entries in the block are joined by ";", each with a type letter and a flag in front, 1 for
// required and 0 for optional: "A1lib/a.jar" is the required jar lib/a.jar. Jars from the options
// go behind what the TOML gives, in [application] as in [config], and always as required.
TEST_F(JarBuild, ClassPathDirJarsGoAtTheEndOfTheClassPath) {
    put("out/lib/acme.jar", makeJar("Main-Class: com.acme.Main\r\n"));
    const struct {
        std::string toml;
        std::vector<std::string> jars;
        const char* classPath;
    } cases[] = {
        {"[application]\nmain_class = \"a.B\"\n", {"lib/a.jar", "lib/b.jar"}, "A1lib/a.jar;A1lib/b.jar"},
        {"[application]\nmain_class = \"a.B\"\nclass_path = [\"conf\"]\n", {"lib/a.jar"}, "A1conf;A1lib/a.jar"},
        {"[config]\nmain_class = \"a.B\"\nclass_path = \"A0x.jar\"\n", {"lib/a.jar"}, "A0x.jar;A1lib/a.jar"},
        // The first of them is the first jar of the class path.
        {"[application]\n", {"lib/acme.jar", "lib/b.jar"}, "A1lib/acme.jar;A1lib/b.jar"},
    };
    for (const auto& c : cases) {
        plmpack::LauncherConfig config;
        std::string error;
        // The TOML goes in as it stands, with its own table header, because one case uses
        // [config]. The jars of the last case exist only as far as needed: acme.jar is read for
        // its manifest, b.jar is never written.
        ASSERT_TRUE(build(c.toml, config, error, c.jars)) << c.toml << error;
        ASSERT_NE(config.get(ConfigKey::class_path), nullptr) << c.toml;
        EXPECT_EQ(*config.get(ConfigKey::class_path), c.classPath) << c.toml;
    }
    plmpack::LauncherConfig config;
    std::string error;
    // A ";" in a file name would split the entry in two, "A1lib/a" and "b.jar", so the build has
    // to refuse it and name the option it came from.
    EXPECT_FALSE(build("[application]\nmain_class = \"a.B\"\n", config, error, {"lib/a;b.jar"}));
    EXPECT_NE(error.find("'lib/a;b.jar' of --class-path-dir holds ';'"), std::string::npos) << error;
}

}  // namespace
