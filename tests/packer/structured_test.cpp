// The structured configuration: what each table writes into the block, the
// mistakes it refuses (with the fix in the message), the defaults of a
// build, and the dump that prints it back.
#include <gtest/gtest.h>

#include <filesystem>

#include "format/config_keys.h"
#include "format/message_ids.h"
#include "plmpack/plmpack.h"
#include "support/image_fixtures.h"
#include "test_support.h"

using plmpack::LauncherConfig;
using plmpack::u16;
using Entries = std::vector<std::pair<int, std::string>>;

namespace {

bool read(const std::string& toml, LauncherConfig& c, std::string& error, bool build = false,
          const std::string& runtimeJar = "", const std::string& baseDir = "") {
    plmpack::TomlOptions options;
    options.runtimeJar = runtimeJar;
    options.outputName = "acme.exe";
    return build ? plmpack::configForBuild(toml, baseDir, options, c, error)
                 : plmpack::configFromToml(toml, baseDir, options, c, error);
}

LauncherConfig parse(const std::string& toml) {
    LauncherConfig c;
    std::string error;
    EXPECT_TRUE(read(toml, c, error)) << error << "\n" << toml;
    return c;
}

TEST(Structured, TablesWriteTheBlockEncodings) {
    struct Case {
        const char* toml;
        Entries entries;
    };
    const Case cases[] = {
        {"[application]\nname = \"Acme\"\nmain_class = \"com.acme.Main\"\nkind = \"gui\"\n",
         {{101, "Acme"}, {107, "1"}, {122, "com.acme.Main"}}},
        {"[application]\nkind = \"console\"\nvmoptions_file = true\nsingle_instance = false\n"
         "console_option = true\nworking_directory = '..\\data'\n",
         {{107, "0"}, {146, "..\\data"}, {156, "1"}, {166, "1"}, {10005, "0"}}},
        {"[application]\nclass_path = [\"acme.jar\", \"lib/util.jar\", { env = \"ACME_PLUGINS\", optional = true },"
         " { scan = \"plugins\" }, { path = \"extra\", optional = true }]\n",
         {{121, "A1acme.jar;A1lib/util.jar;E0ACME_PLUGINS;S1plugins;A0extra"}}},
        {"[application]\nvm_options = [\"-Xmx512m\", '-Dacme.dir=C:\\Program Files\\Acme', \"-Dq=it's\", "
         "'-Dd=\"x\"']\narguments = [\"--profile\", \"desktop\", \"\"]\n",
         {{123, "-Xmx512m \"-Dacme.dir=C:\\Program Files\\Acme\" \"-Dq=it's\" '-Dd=\"x\"'"},
          {124, "--profile desktop \"\""}}},
        {"[java]\nmin_version = 11\nmax_version = \"21.0.2\"\njdk_required = true\nallow_prerelease = false\n"
         "download_url = \"https://adoptium.net/\"\n",
         {{126, "11"}, {127, "21.0.2"}, {130, "0"}, {131, "1"}, {170, "https://adoptium.net/"}}},
        {"[java]\nsearch = [{ bundled = \"jre\" }, { env = \"JAVA_HOME\" }, \"vendors\", \"registry\", "
         "{ folder = 'C:\\Java\\jdk' }, \"path\", { bundled = '..\\runtime' }]\n",
         {{128, "B.\\jre;EJAVA_HOME;V;Y;AC:\\Java\\jdk;S;B..\\runtime;"}}},
        {"[java]\nsearch = []\n", {{128, ""}}},
        // Java 8 and older call themselves 1.x; 9 and later keep their number.
        {"[java]\nmin_version = 8\nmax_version = \"8.0.292\"\n", {{126, "1.8"}, {127, "1.8.0.292"}}},
        {"[java]\nmin_version = \"1.7\"\nmax_version = \"9\"\n", {{126, "1.7"}, {127, "9"}}},
        {"[java]\nmin_version = \"10\"\n", {{126, "10"}}},
        // A folder's jars as a pattern are a scan of the folder (jars, then zips).
        {"[application]\nclass_path = [\"lib/*.jar\", 'ext\\*', \"*\", { path = \"opt/*.JAR\", optional = true }]\n",
         {{121, "S1lib;S1ext;S1.;S0opt"}}},
        // An item with a variable is quoted, so that a value with blanks stays in it.
        {"[application]\nvm_options = ['-Dapp.home=${launcher:sys.launcherDirectory}', \"-Dx=%PLUMA_EXEDIR%\", "
         "\"-Dpct=50%\", '-Dq=\"${Q}\"']\narguments = [\"${HOME}\"]\n",
         {{123, "\"-Dapp.home=${launcher:sys.launcherDirectory}\" \"-Dx=%PLUMA_EXEDIR%\" -Dpct=50% '-Dq=\"${Q}\"'"},
          {124, "\"${HOME}\""}}},
        {"[application]\nextraction = \"per_run\"\n", {{3300, "0"}}},
        {"[application]\nextraction = \"cache\"\n", {{3300, "1"}}},
        {"[java]\nstartup_cache = \"auto\"\n", {{3310, "0"}}},
        {"[java]\nstartup_cache = \"off\"\n", {{3310, "1"}}},
        {"[java]\nstartup_cache = \"aot\"\n", {{3310, "2"}}},
        {"[config]\nstartup_cache = 1\n", {{3310, "1"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.toml).entries, c.entries) << c.toml;
}

TEST(Structured, AnOptionItemThatLooksLikeTwoIsWarnedAboutAndKept) {
    plmpack::TomlOptions options;
    std::vector<std::string> warnings;
    options.warnings = &warnings;
    LauncherConfig c;
    std::string error;
    ASSERT_TRUE(plmpack::configFromToml("[application]\nvm_options = [\"-Xmx512m -Dx=y\", \"-Dname=a -b\",\n"
                                        "  \"-Dp=C:\\\\a -XX:+UseG1GC\", \"-Da=x -Xss1m\", \"-Dok=1\"]\n",
                                        "", options, c, error))
        << error;
    EXPECT_EQ(*c.get(ConfigKey::vm_options), "\"-Xmx512m -Dx=y\" \"-Dname=a -b\" \"-Dp=C:\\a -XX:+UseG1GC\" \"-Da=x -Xss1m\" -Dok=1");
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0], "line 2: 'vm_options' in [application]: '-Xmx512m -Dx=y' stays one JVM option, blank and "
                           "'-D' included: if these are two options, give each its own item ('-Xmx512m', '-Dx=y')");
    EXPECT_NE(warnings[1].find("'-Dp=C:\\a -XX:+UseG1GC' stays one JVM option, blank and '-X' included"),
              std::string::npos) << warnings[1];
    EXPECT_NE(warnings[2].find("('-Da=x', '-Xss1m')"), std::string::npos) << warnings[2];
}

TEST(Structured, MistakesAreRefusedWithTheFix) {
    struct Case {
        const char* toml;
        const char* error;
    };
    const Case cases[] = {
        // Misspelt names.
        {"[application]\nmian_class = \"a.B\"", "line 2: unknown key 'mian_class' in [application] (did you mean 'main_class'?)"},
        {"[aplication]\n", "unknown section 'aplication' (expected application, java"},
        {"[aplication]\n", "(did you mean 'application'?)"},
        {"[config]\nmain_clas = \"a.B\"", "(did you mean 'main_class'?)"},
        {"[java]\nmin_versoin = \"11\"", "(did you mean 'min_version'?)"},
        {"[application]\nclass_path = [{ envv = \"A\" }]", "(did you mean 'env'?)"},
        {"[java]\nsearch = [\"registy\"]", "(did you mean 'registry'?)"},
        // Keys before any header.
        {"main_class = \"a.B\"\n", "line 1: key 'main_class' stands before any section header: put it below [application]"},
        {"min_version = \"11\"\n", "key 'min_version' stands before any section header: put it below [java]"},
        {"colour = 1\n", "keys belong below a header such as [application] or [java]"},
        // A Windows path in a basic string whose backslash starts a \U escape.
        {"[application]\nvm_options = [\"-Dhome=C:\\Users\\me\"]", "write a Windows path as a literal string 'C:\\dir'"},
        // Values outside their set.
        {"[application]\nkind = \"cli\"", "must be \"gui\" (a windowed program: errors in dialogs) or \"console\""},
        {"[config]\nproduct_kind = \"x\"", "product kind 'x' must be \"e\" (an application) or \"i\""},
        {"[java]\nmin_version = \"java11\"", "'java11' is not a Java version"},
        {"[config]\nmax_java_version = \"11+\"", "'11+' is not a Java version"},
        {"[java]\nmin_version = \"17\"\nmax_version = \"11\"", "line 3: the maximum Java version 11 is below the minimum 17"},
        {"[java]\ndownload_url = \"ftp://example.com/\"", "must be an http:// or https:// address"},
        {"[config]\ndownload_url = \"file:///C:/java.html\"", "must be an http:// or https:// address"},
        {"[java]\ndownload_url = \"https://b\xc3\xbc" "cher.example/java\"", "must be ASCII: write a host with other letters in punycode"},
        {"[java]\ndownload_url = \"https://example.org/\\\"x\"", "must not hold blanks, control characters or '\"'"},
        {"[application]\nmain_class = \"com/acme/Main\"", "not a Java class name: write the class's full name with dots, such as \"com.acme.Main\" (here \"com.acme.Main\")"},
        {"[config]\nmain_class = \"Main.class\"", "(here \"Main\")"},
        // The block's encodings do not show through.
        {"[config]\nclass_path = \"acme.jar\"", "class path entry 'acme.jar' does not start with a type letter"},
        {"[config]\nclass_path = \"acme.jar\"", "or use [application] class_path = [\"acme.jar\"]"},
        {"[config]\nclass_path = \"A1\"", "needs a required flag (1 or 0) and a value"},
        {"[config]\njvm_search_sequence = '.\\jre'", "a folder beside the executable is 'B.\\jre'"},
        {"[java]\nsearch = ['.\\jre']", "a folder is { bundled = '.\\jre' }"},
        {"[config]\njvm_search_sequence = \"B\"", "search entry 'B' needs a folder after its letter"},
        {"[application]\nclass_path = \"acme.jar\"", "must be an array, such as [\"acme.jar\", \"lib/util.jar\"]"},
        {"[application]\nvm_options = \"-Xmx1g -Da=b\"", "one item per option, so that blanks inside an item stay in it"},
        {"[application]\nvm_options = [\"-Da='\\\"'\"]", "holds both kinds of quote"},
        {"[config]\nvm_options = '-Dacme.dir=C:\\Program Files\\Acme'", "'Files\\Acme' is not a JVM option (those start with '-')"},
        {"[application]\nvm_options = [\"Xmx1g\"]", "'Xmx1g' is not a JVM option"},
        {"[application]\nclass_path = [\"a.jar;b.jar\"]", "holds ';': give each file its own item"},
        {"[application]\nclass_path = [{ env = \"A\", path = \"b\" }]", "names both 'env' and 'path'"},
        {"[application]\nclass_path = [{ optional = true }]", "needs one of path, env, scan"},
        {"[application]\nembedded_jars = [\"notes.txt\"]", "is not a .jar or .zip file; other files can be carried with [[include]]"},
        // Patterns other than a folder's jars, and Java 9 or later written as 1.x.
        {"[application]\nclass_path = [\"lib/a*.jar\"]", "'lib/a*.jar' is a pattern the launcher cannot expand: only "
         "\"lib/*\" or \"lib/*.jar\" (every jar, then every zip of one folder, the same as { scan = \"lib\" }) is; "
         "name other files one by one"},
        {"[application]\nclass_path = [\"lib/**/*.jar\"]", "sub-folders are not scanned, give each folder its own item"},
        {"[application]\nclass_path = [{ path = \"plugins/?.jar\" }]", "only \"plugins/*\" or \"plugins/*.jar\""},
        {"[application]\nclass_path = [{ scan = \"lib/*\" }]", "takes a folder, not a pattern: { scan = \"lib\" }"},
        {"[java]\nmin_version = \"1.17\"", "'1.17' is not a Java version: Java 9 and later are not called 1.x (did you mean \"17\"?)"},
        {"[java]\nmax_version = \"1.9.0.1\"", "(did you mean \"9.0.1\"?)"},
        {"[config]\nmin_java_version = \"1.11\"", "(did you mean \"11\"?)"},
        // Windows paths in basic strings.
        {"[application]\nworking_directory = \"C:\\temp\"", "holds a tab (\\t): a Windows path in a basic string"},
        {"[config]\nworking_directory = \"C:\\new\"", "write it as a literal string 'C:\\dir'"},
        {"[application]\nvm_options = [\"-Dx=C:\\basic\"]", "holds a backspace"},
        {"[application]\nworking_directory = \"C:\\Program Files\"", "unknown escape sequence '\\P': in a basic string"},
        {"[application]\nworking_directory = \"C:\\Program Files\"", "write a Windows path as a literal string 'C:\\dir'"},
        // The same key both ways.
        {"[application]\nmain_class = \"a.B\"\n[config]\nmain_class = \"c.D\"",
         "122 is set twice ('main_class' in [application] and 'main_class')"},
        {"[java]\nsearch = [\"registry\"]\n[config]\n\"128\" = \"Y\"", "128 is set twice"},
        // The file's encoding.
        {"\xFF\xFE[\0a\0]\0", "the file is UTF-16 (or holds zero bytes); save it as UTF-8"},
    };
    for (const Case& c : cases) {
        LauncherConfig out;
        out.set(1, "unchanged");
        std::string error;
        const std::string toml = c.toml[0] == '\xFF' ? std::string(c.toml, 8) : std::string(c.toml);
        EXPECT_FALSE(read(toml, out, error)) << c.toml;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.toml << "\n" << error;
        EXPECT_EQ(*out.get(1), "unchanged");
    }
}

class Build : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(plmpack::writeFile(dir.file("twlruntime.jar"), {'P', 'K', 3, 4, 'r'}, error));
        ASSERT_TRUE(plmpack::writeFile(dir.file("acme.jar"), {'P', 'K', 3, 4, 'a'}, error));
        ASSERT_TRUE(plmpack::writeFile(dir.file("splash.png"), fixtures::makePng(4, 4), error));
    }
    bool build(const std::string& toml, LauncherConfig& c, std::string& error) {
        return read(toml, c, error, true, dir.file("twlruntime.jar"), dir.str());
    }
    testsupport::TempDir dir;
};

TEST_F(Build, RefusesWhatCannotStart) {
    struct Case {
        std::string toml;
        const char* error;
    };
    const std::string app = "[application]\nmain_class = \"a.B\"\nclass_path = [\"a.jar\"]\n";
    const Case cases[] = {
        {"", "the configuration is empty: a launcher needs at least\n  [application]\n  main_class"},
        {"# nothing but a comment\n", "the configuration is empty"},
        {"[application]\nname = \"x\"\n", "no main class: add main_class = \"com.example.Main\" to [application]"},
        {"[application]\nmain_class = \"a.B\"\n", "the class path is empty: add class_path = [\"app.jar\"]"},
        {"[application]\nmain_class = \"a.B\"\nclass_path = []\n", "the class path is empty"},
        {"[application]\nmain_class = \"a.B\"\nclass_path = [\"a.jar\"]\nruntime_jar = \"gone.jar\"\n",
         "the product runtime '"},
        {app + "runtime_jar = \"gone.jar\"\n", "give its path with [application] runtime_jar = 'PATH', or runtime_jar = false"},
        {app + "[config]\nerror_log_enabled = true\n", "line 5: 'error_log_enabled' does nothing on its own: set error_log_file too"},
        {app + "[config]\noutput_log_enabled = 1\n", "set output_log_file too"},
        {app + "[config]\nactivate_running_instance = true\n", "it works only with single_instance = true"},
        {app + "single_instance = false\n[config]\nglobal_instance = true\n", "it works only with single_instance = true"},
        {app + "embedded_jars = [\"twlruntime.jar\"]\n", "included file name 'twlruntime.jar' is used twice"},
        {app + "runtime_jar = false\nextraction = \"cache\"\n",
         "'extraction' in [application] does nothing on its own: the cache holds included files"},
        {app + "extraction = \"cached\"\n", "must be \"per_run\" (the included files go to a temporary folder of each "
         "run, removed at its end) or \"cache\" (they stay in a per-user folder that later starts reuse), not "
         "\"cached\" (did you mean 'cache'?)"},
        {"[resources.version]\ncompany = \"x\"\n", "'resources.version' needs 'file_version' (or [application] version)"},
        {app + "[java]\nstartup_cache = \"on\"\n", "'startup_cache' in [java] must be \"auto\" (a class-data sharing "
         "archive of the application's classes, kept per user, on Java 13 and later), \"off\" (none) or \"aot\""},
        {app + "[java]\nstartup_cache = \"of\"\n", "(did you mean 'off'?)"},
        {app + "[java]\nstartup_cache = false\n", "'startup_cache' in [java] must be a string"},
        {app + "[config]\nstartup_cache = 3\n", "'startup_cache': must be 0 (auto), 1 (off) or 2 (aot), not 3"},
        {app + "[java]\nstartup_cache = \"off\"\n[config]\nstartup_cache = 1\n", "startup_cache"},
    };
    for (const Case& c : cases) {
        LauncherConfig out;
        std::string error;
        EXPECT_FALSE(build(c.toml, out, error)) << c.toml;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.toml << "\n" << error;
    }
    // Without a known runtime jar the message says where to give one.
    LauncherConfig out;
    std::string error;
    EXPECT_FALSE(read(app, out, error, true));
    EXPECT_NE(error.find("the product runtime twlruntime.jar cannot be read: give its path"), std::string::npos)
        << error;
}

TEST_F(Build, FillsInWhatAUserExpects) {
    LauncherConfig c;
    std::string error;
    ASSERT_TRUE(build("[application]\nmain_class = \"com.acme.Main\"\nembedded_jars = [\"acme.jar\"]\n"
                      "version = \"2.1\"\n[resources]\nsplash = \"splash.png\"\n",
                      c, error))
        << error;
    EXPECT_EQ(c.entries, (Entries{{101, "acme"},  // the executable's name
                                  {107, "1"},     // a GUI application: errors in dialogs
                                  {108, "1"},     // the splash image switches the splash screen on
                                  {122, "com.acme.Main"},
                                  {128, "B.\\jre;EJAVA_HOME;V;Y;"},
                                  {2001, "e"},
                                  {2002, "2"},
                                  {2003, "acme.jar;twlruntime.jar"},
                                  {3500, "1"},  // the texts are UTF-8
                                  {10123, "1"}}));
    ASSERT_EQ(c.includedFiles.size(), 2u);
    EXPECT_EQ(c.includedFiles[1].content, (std::vector<uint8_t>{'P', 'K', 3, 4, 'r'}));
    ASSERT_TRUE(c.resources.version);
    EXPECT_EQ(c.resources.version->fileVersion, "2.1");
    EXPECT_EQ(c.resources.version->productVersion, "2.1");
    EXPECT_EQ(c.resources.version->productName, "acme");
    EXPECT_EQ(c.resources.version->description, "acme");
    EXPECT_EQ(c.resources.version->originalFilename, "acme.exe");
    EXPECT_EQ(c.resources.version->company, "");
    EXPECT_EQ(*c.message(MessageId::error_title), u"acme");

    // What the configuration sets stays; a switch set off stays off; no runtime jar.
    ASSERT_TRUE(build("[application]\nname = \"Acme\"\nmain_class = \"a.B\"\nclass_path = [\"a.jar\"]\n"
                      "kind = \"console\"\nruntime_jar = false\n[java]\nsearch = [\"registry\"]\n"
                      "[config]\nproduct_kind = \"i\"\nsplash = false\n[resources]\nsplash = \"splash.png\"\n",
                      c, error))
        << error;
    EXPECT_EQ(c.entries, (Entries{{101, "Acme"}, {107, "0"}, {108, "0"}, {121, "A1a.jar"}, {122, "a.B"},
                                  {128, "Y;"}, {2001, "i"}, {3500, "1"}}));
    EXPECT_TRUE(c.includedFiles.empty());
    EXPECT_FALSE(c.resources.version);  // the build replaces the stub's own, see buildFromFiles
}

// The product runtime alone inside goes to the per-user cache, so that a
// later start writes nothing; with files of the application's own, or a
// choice of the configuration, the extraction stays as configured.
TEST_F(Build, TheRuntimeAloneIsCached) {
    const std::string app = "[application]\nmain_class = \"a.B\"\n";
    struct Case {
        std::string toml;
        const char* extraction;  // key 3300, null: not set
        bool hash;
    } cases[] = {
        {app + "class_path = [\"a.jar\"]\n", "1", true},
        {app + "class_path = [\"a.jar\"]\nruntime_jar = \"twlruntime.jar\"\n", "1", true},
        {app + "class_path = [\"a.jar\"]\nextraction = \"per_run\"\n", "0", false},
        {app + "embedded_jars = [\"acme.jar\"]\n", nullptr, false},
        {app + "class_path = [\"a.jar\"]\n[[include]]\nsource = \"acme.jar\"\nname = \"data\\\\acme.jar\"\n", nullptr,
         false},
        {app + "class_path = [\"a.jar\", \"twlruntime.jar\"]\nruntime_jar = false\n", nullptr, false},
    };
    for (const Case& c : cases) {
        LauncherConfig out;
        std::string error;
        ASSERT_TRUE(build(c.toml, out, error)) << c.toml << error;
        const std::string* extraction = out.get(ConfigKey::extraction);
        EXPECT_EQ(extraction ? *extraction : "unset", c.extraction ? c.extraction : "unset") << c.toml;
        EXPECT_EQ(out.get(ConfigKey::included_files_hash) != nullptr, c.hash) << c.toml;
    }
}

// With the cache, the build stores the included files' content hash, which
// changes with any name or byte of them.
TEST_F(Build, TheCacheGetsTheContentHash) {
    const std::string toml = "[application]\nmain_class = \"a.B\"\nembedded_jars = [\"acme.jar\"]\n";
    LauncherConfig perRun, cache;
    std::string error;
    ASSERT_TRUE(build(toml, perRun, error)) << error;
    EXPECT_EQ(perRun.get(ConfigKey::included_files_hash), nullptr);
    ASSERT_TRUE(build(toml + "extraction = \"cache\"\n", cache, error)) << error;
    const std::string* hash = cache.get(ConfigKey::included_files_hash);
    ASSERT_NE(hash, nullptr);
    EXPECT_EQ(*hash, plmpack::includedFilesHash(cache.includedFiles));
    EXPECT_EQ(hash->size(), 64u);
    EXPECT_EQ(hash->find_first_not_of("0123456789abcdef"), std::string::npos) << *hash;

    std::vector<plmpack::IncludedFile> files = cache.includedFiles;
    files[0].content.back() ^= 1;
    EXPECT_NE(plmpack::includedFilesHash(files), *hash);
    files = cache.includedFiles;
    files[0].name = "acme2.jar";
    EXPECT_NE(plmpack::includedFilesHash(files), *hash);
    // A hash the configuration names itself is kept.
    ASSERT_TRUE(build(toml + "extraction = \"cache\"\n[config]\nincluded_files_hash = \"00112233445566778899\"\n",
                      cache, error))
        << error;
    EXPECT_EQ(*cache.get(ConfigKey::included_files_hash), "00112233445566778899");
}

TEST(Sha256, KnownDigests) {
    auto hex = [](const std::vector<uint8_t>& d) {
        std::string out;
        for (uint8_t b : d) out += "0123456789abcdef"[b >> 4], out += "0123456789abcdef"[b & 15];
        return out;
    };
    auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    EXPECT_EQ(hex(plmpack::sha256({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex(plmpack::sha256(bytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex(plmpack::sha256(bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(hex(plmpack::sha256(std::vector<uint8_t>(1000000, 'a'))),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(StructuredMessages, DefaultsNameTheApplicationAndTheVersions) {
    const LauncherConfig c = parse("[application]\nname = \"Acme\"\n[java]\nmin_version = \"11\"\nmax_version = \"21\"\n");
    EXPECT_EQ(*c.message(MessageId::error_title), u"Acme");
    EXPECT_EQ(*c.message(MessageId::no_jvm_bitness),
              u"Acme needs Java 11 to 21 ({0}-bit), but no suitable Java runtime was found on this "
              u"computer.\nPlease install one and start Acme again.");
    EXPECT_EQ(*c.message(MessageId::no_jvm),
              u"Acme needs Java 11 to 21, but no suitable Java runtime was found on this "
              u"computer.\nPlease install one and start Acme again.");
    struct Range {
        const char* java;
        const char16_t* needs;
    } ranges[] = {{"min_version = \"1.8\"", u"needs Java 1.8 or later ("},
                  {"max_version = \"17\"", u"needs Java up to 17 ("},
                  {"min_version = \"17\"\nmax_version = \"17\"", u"needs Java 17 ("},
                  {"", u"This application needs Java ("}};
    for (const Range& r : ranges) {
        const LauncherConfig d = parse(std::string("[java]\n") + r.java + "\n");
        EXPECT_NE(d.message(MessageId::no_jvm_bitness)->find(r.needs), std::u16string::npos) << r.java;
        EXPECT_EQ(*d.message(MessageId::error_title), u"Error") << r.java;
    }
}

TEST(StructuredMessages, AUserTextForAPlainIdAlsoReplacesTheShownOne) {
    const LauncherConfig c = parse(R"(
[messages]
no_jvm = "Install Java 17."
jvm_damaged = "Broken: {0}"
env_jvm_invalid = "Bad {0}"
env_jvm_invalid_64 = "Bad 64-bit {0}"
[[language_set]]
code = "de"
[language_set.messages]
no_jvm = "Bitte Java 17 installieren."
)");
    EXPECT_EQ(*c.message(MessageId::no_jvm_bitness), u"Install Java 17.");
    EXPECT_EQ(*c.message(MessageId::jvm_damaged_64), u"Broken: {0}");
    EXPECT_EQ(*c.message(MessageId::env_jvm_invalid_64), u"Bad 64-bit {0}");  // given: kept
    EXPECT_EQ(c.languageSets[0].messages,
              (plmpack::MessageList{{1001, u"Bitte Java 17 installieren."}, {1016, u"Bitte Java 17 installieren."}}));
}

TEST(StructuredDump, PrintsTheStructuredFormAndReadsBackTheSame) {
    const LauncherConfig c = parse(R"(
[application]
name = "Acme"
kind = "console"
main_class = "com.acme.Main"
class_path = ["acme.jar", { env = "ACME_PLUGINS", optional = true }, { scan = "plugins" }, "lib/*.jar"]
vm_options = ['-Dacme.dir=C:\Program Files\Acme', "-Xmx512m", "-Dq=it's", '-Dd="q"', '-Dhome=${launcher:sys.launcherDirectory}']
arguments = ["--profile", "desktop", ""]
single_instance = true
extraction = "cache"
[java]
min_version = "11"
startup_cache = "aot"
search = [{ bundled = "jre" }, { env = "JAVA_HOME" }, "vendors", "registry", { folder = 'C:\Java' }, "path"]
download_url = "https://adoptium.net/"
[messages]
ok = "Fine"
)");
    const std::string toml = plmpack::configToToml(c);
    for (const char* text : {"[application]\nname = \"Acme\"\nkind = \"console\"\nmain_class = \"com.acme.Main\"\n",
                             "class_path = [\"acme.jar\", { env = \"ACME_PLUGINS\", optional = true }, { scan = \"plugins\" }, "
                             "{ scan = \"lib\" }]\n",
                             "vm_options = [\"-Dacme.dir=C:\\\\Program Files\\\\Acme\", \"-Xmx512m\", \"-Dq=it's\", \"-Dd=\\\"q\\\"\", "
                             "\"-Dhome=${launcher:sys.launcherDirectory}\"]\n",
                             "arguments = [\"--profile\", \"desktop\", \"\"]\n", "extraction = \"cache\"\n",
                             "runtime_jar = false\n", "[java]\nmin_version = \"11\"\n", "startup_cache = \"aot\"\n",
                             "search = [{ bundled = \"jre\" }, { env = \"JAVA_HOME\" }, \"vendors\", \"registry\", "
                             "{ folder = \"C:\\\\Java\" }, \"path\"]\n",
                             "download_url = \"https://adoptium.net/\"\n", "[messages]\nok = \"Fine\"\n"})
        EXPECT_NE(toml.find(text), std::string::npos) << text << "\n---\n" << toml;
    EXPECT_EQ(toml.find("[config]"), std::string::npos) << toml;
    EXPECT_EQ(parse(toml), c) << toml;
}

TEST(StructuredDump, WhatTheStructuredFormCannotCarryStaysFlat) {
    struct Case {
        int id;
        const char* value;
        const char* shown;
    };
    const Case cases[] = {
        {121, "D1classes", "class_path = \"D1classes\"\n"},      // no structured form for type D
        {121, "A1a.jar;;A1b.jar", "class_path = \"A1a.jar;;A1b.jar\"\n"},
        {121, "acme.jar", "\"121\" = \"acme.jar\"\n"},           // the reader would refuse the name
        {123, "-Xmx1g  -Da=b", "vm_options = \"-Xmx1g  -Da=b\"\n"},  // two blanks
        {123, "\"-Da=b\"", "vm_options = \"\\\"-Da=b\\\"\"\n"},   // quotes where none are needed
        {124, "a\tb", "main_arguments = \"a\\tb\"\n"},
        {128, "R.\\jre;", "jvm_search_sequence = \"R.\\\\jre;\"\n"},
        {128, "B.\\jre", "jvm_search_sequence = \"B.\\\\jre\"\n"},  // no final ';'
        {128, "Bjre;", "jvm_search_sequence = \"Bjre;\"\n"},
        {128, ".\\jre", "\"128\" = \".\\\\jre\"\n"},
        {107, "5", "app_type = 5\n"},
        {166, "2", "read_vmoptions_file = 2\n"},
        {126, "java", "\"126\" = \"java\"\n"},
        {170, "ftp://x", "\"170\" = \"ftp://x\"\n"},
        {2001, "x", "\"2001\" = \"x\"\n"},
    };
    for (const Case& k : cases) {
        LauncherConfig c;
        c.set(k.id, k.value);
        c.addDefaultMessages();
        const std::string toml = plmpack::configToToml(c);
        EXPECT_NE(toml.find("[config]\n" + std::string(k.shown)), std::string::npos) << k.value << "\n" << toml;
        EXPECT_EQ(parse(toml), c) << toml;
    }
}

}  // namespace

namespace {

// The launch features' keys: what they write, what they refuse, and the dump.
TEST(StructuredLaunchFeatures, KeysWriteTheirBlockValues) {
    struct Case {
        const char* toml;
        Entries entries;
    };
    const Case cases[] = {
        {"[java]\nmax_heap_percent = 25\ninitial_heap_percent = 10\nmax_heap_min_mb = 512\nmax_heap_max_mb = 8192\n",
         {{3200, "25"}, {3201, "10"}, {3202, "512"}, {3203, "8192"}}},
        {"[application]\nenvironment = { PATH = \"%PATH%;${launcher:sys.launcherDirectory}native\", "
         "ACME_MODE = \"\", \"a b\" = \"x=y\" }\n",
         {{3204, "PATH=%PATH%;${launcher:sys.launcherDirectory}native\nACME_MODE=\na b=x=y"}}},
        {"[application]\napp_user_model_id = \"Acme.Editor\"\n", {{3205, "Acme.Editor"}}},
        {"[application]\nrestart_exit_codes = [75, 0, 4294967295]\nrestart_on_crash = true\nmax_restarts = 5\n",
         {{3206, "75,0,4294967295"}, {3207, "1"}, {3208, "5"}}},
        {"[config]\nenvironment = \"A=1\\nB=2\"\nrestart_exit_codes = \"75\"\nmax_restarts = 0\n",
         {{3204, "A=1\nB=2"}, {3206, "75"}, {3208, "0"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.toml).entries, c.entries) << c.toml;
}

TEST(StructuredLaunchFeatures, MistakesAreRefused) {
    struct Case {
        const char* toml;
        const char* error;
    };
    const Case cases[] = {
        {"[application]\nenvironment = { \"A=B\" = \"x\" }", "environment variable name 'A=B' must not be empty nor hold '='"},
        {"[application]\nenvironment = { \"\" = \"x\" }", "environment variable name '' must not be empty"},
        {"[application]\nenvironment = { A = \"x\\ny\" }", "the value of environment variable A must not hold a line break"},
        {"[application]\nenvironment = { A = 1 }", "environment variable 'A' in [application] must be a string"},
        {"[application]\nenvironment = \"A=1\"", "'environment' in [application] must be a table"},
        {"[config]\nenvironment = \"=1\"", "environment variable name '' must not be empty"},
        {"[config]\nenvironment = \"A\"", "environment entry 'A' must be NAME=value"},
        {"[java]\nmax_heap_percent = 0", "'max_heap_percent' in [java] must be a number from 1 to 100"},
        {"[java]\ninitial_heap_percent = 101", "must be a number from 1 to 100"},
        {"[java]\nmax_heap_max_mb = \"8g\"", "must be a number from 1 to 2147483647, not a string"},
        {"[config]\nmax_heap_percent = 200", "a heap share in percent must be a number from 1 to 100"},
        {"[application]\nrestart_exit_codes = []", "must be a non-empty array of exit codes, such as [75]"},
        {"[application]\nrestart_exit_codes = [-1]", "must be a number from 0 to 4294967295"},
        {"[application]\nrestart_exit_codes = 75", "must be a non-empty array"},
        {"[config]\nrestart_exit_codes = \"75;76\"", "exit code '75;76' must be a number from 0 to 4294967295"},
        {"[application]\nmax_restarts = 101", "'max_restarts' in [application] must be a number from 0 to 100"},
        {"[application]\nrestart_on_crash = \"yes\"", "must be true or false"},
        {"[application]\napp_user_model_id = \"Acme Editor\"", "must be 1 to 128 characters without blanks"},
        {"[application]\napp_user_model_id = \"\"", "must be 1 to 128 characters"},
    };
    for (const Case& c : cases) {
        LauncherConfig out;
        std::string error;
        EXPECT_FALSE(read(c.toml, out, error)) << c.toml;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.toml << "\n" << error;
    }
}

TEST(StructuredLaunchFeatures, DumpPrintsThemStructuredAndReadsBackTheSame) {
    const LauncherConfig c = parse(R"(
[application]
environment = { ACME_HOME = "${launcher:sys.launcherDirectory}", "a b" = "%PATH%" }
app_user_model_id = "Acme.Editor"
restart_exit_codes = [75, 76]
restart_on_crash = true
max_restarts = 2
[java]
max_heap_percent = 25
initial_heap_percent = 5
max_heap_min_mb = 256
max_heap_max_mb = 4096
)");
    const std::string toml = plmpack::configToToml(c);
    for (const char* text :
         {"environment = { ACME_HOME = \"${launcher:sys.launcherDirectory}\", \"a b\" = \"%PATH%\" }\n",
          "app_user_model_id = \"Acme.Editor\"\n", "restart_exit_codes = [75, 76]\n", "restart_on_crash = true\n",
          "max_restarts = 2\n", "max_heap_percent = 25\n", "initial_heap_percent = 5\n", "max_heap_min_mb = 256\n",
          "max_heap_max_mb = 4096\n"})
        EXPECT_NE(toml.find(text), std::string::npos) << text << "\n---\n" << toml;
    EXPECT_EQ(toml.find("[config]"), std::string::npos) << toml;
    EXPECT_EQ(parse(toml), c) << toml;
}

}  // namespace
