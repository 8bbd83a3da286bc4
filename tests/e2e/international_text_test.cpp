// German, Cyrillic and Japanese texts of the configuration reach the Java
// side exactly on a JVM that reads option strings and the class path in the
// ANSI code page (the test JVM does, as HotSpot on Windows): a block marked
// as UTF-8 has them converted to that code page, paths it cannot hold in
// their short form, "-D" values it cannot hold set by the runtime. A block
// without the mark is read as before.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "format/config_keys.h"
#include "support/install_dir.h"
#include "support/test_jvm.h"
#include "support/text.h"

namespace {

// UTF-8, as the packer writes a marked block's texts.
const std::string kGerman = "Gr\xc3\xbc\xc3\x9f" "e";             // Grüße
const std::string kRussian = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82";  // Привет
const std::string kJapanese = "\xe6\x97\xa5\xe6\x9c\xac";          // 日本
const std::wstring kGermanW = L"Gr\u00fc\u00dfe";
const std::wstring kRussianW = L"\u041f\u0440\u0438\u0432\u0435\u0442";
const std::wstring kJapaneseW = L"\u65e5\u672c";

std::map<std::wstring, std::wstring> properties(const Transcript& t) {
    std::map<std::wstring, std::wstring> set;
    for (const TranscriptEvent& e : t.named("property")) {
        if (e.fields.size() == 2) set[e.fields[0].wide()] = e.fields[1].wide();
    }
    return set;
}

bool hasOptionStarting(const std::vector<std::wstring>& options, const std::wstring& prefix) {
    return std::any_of(options.begin(), options.end(), [&](const std::wstring& o) { return startsWith(o, prefix); });
}

std::wstring longPath(const std::wstring& path) {
    wchar_t buffer[MAX_PATH * 4];
    DWORD n = GetLongPathNameW(path.c_str(), buffer, DWORD(std::size(buffer)));
    return n > 0 && n < std::size(buffer) ? std::wstring(buffer, n) : L"";
}

// One installation: configured options, class path and fixed arguments with
// the three languages, and an options file in the ANSI code page whose lines
// take the others from the environment.
struct International {
    InstallDir dir;
    ProcessResult result;
    Transcript transcript;

    explicit International(bool marked) {
        if (marked) dir.config.set(ConfigKey::utf8_texts, "1");
        dir.config.set(ConfigKey::vm_options, "-Dacme.de=" + kGerman + " -Dacme.ru=" + kRussian + " -Dacme.ja=" +
                                                  kJapanese + " \"-Dacme.both=" + kGerman + " " + kJapanese +
                                                  "\" -Xss1m");
        // Required only where the launcher can find them: UTF-8 names name no file in an old block.
        const std::string required = marked ? "1" : "0";
        dir.config.set(ConfigKey::class_path, "A" + required + kRussian + "\\a.jar;S" + required + kJapanese + ";A" +
                                                  required + kGerman + ".jar");
        dir.config.set(ConfigKey::main_arguments, kJapanese + " \"" + kGerman + " " + kRussian + "\"");
        dir.config.set(ConfigKey::read_vmoptions_file, "1");
        dir.makeDir(kRussianW);
        dir.write(kRussianW + L"\\a.jar", "jar");
        dir.makeDir(kJapaneseW);
        dir.write(kJapaneseW + L"\\" + kGermanW + L".jar", "jar");
        dir.write(kJapaneseW + L"\\" + kRussianW + L".jar", "jar");
        dir.write(kGermanW + L".jar", "jar");
        // Windows-1252 bytes: "Grüße" and "5 €" as the user's editor saves them.
        dir.write(L"app.vmoptions", "-Dacme.file.de=Gr\xfc\xdf" "e\r\n-Dacme.file.price=5 \x80\r\n"
                                    "-Dacme.file.ru=${ACME_RU}\r\n"
                                    "-Dacme.file.ja=${ACME_JA}\r\n-classpath/a ${ACME_RU}\\a.jar\r\n");
        if (!dir.pack()) return;
        ProcessOptions options;
        options.setEnv[L"ACME_RU"] = kRussianW;
        options.setEnv[L"ACME_JA"] = kJapaneseW;
        options.setEnv[L"PLUMA_LOG"] = L"yes";
        result = dir.run(L"", options);
        transcript = dir.transcript();
    }

    std::wstring classPath() const {
        const std::vector<std::wstring> o = transcript.options();
        return o.empty() ? L"" : o.back();
    }
    std::vector<std::wstring> mainArguments() const {
        std::vector<TranscriptEvent> calls = transcript.calls("main");
        if (calls.empty() || calls[0].fields.empty()) return {};
        return Transcript::strings(calls[0].fields.back());
    }
};

TEST(InternationalText, ThePrefixReadsNarrowTextInWindows1252) {
    // The cases below assume it. Wine derives it from the locale of the wine
    // process: C.UTF-8, as the test run has it, gives 1252 (a locale that the
    // machine does not have also breaks the Unix file names).
    EXPECT_EQ(GetACP(), 1252u);
}

TEST(InternationalText, AMarkedBlockArrivesExactly) {
    International run(true);
    ASSERT_EQ(run.result.exitCode, 0u) << run.result.err;
    const std::vector<std::wstring> o = run.transcript.options();
    const auto has = [&](const std::wstring& option) { return std::find(o.begin(), o.end(), option) != o.end(); };
    // What the code page holds is an option; the rest the runtime sets.
    EXPECT_TRUE(has(L"-Dacme.de=" + kGermanW));
    EXPECT_TRUE(has(L"-Dacme.file.de=" + kGermanW));
    EXPECT_TRUE(has(L"-Dacme.file.price=5 \u20ac"));
    EXPECT_TRUE(has(L"-Xss1m"));
    for (const wchar_t* name : {L"-Dacme.ru=", L"-Dacme.ja=", L"-Dacme.both=", L"-Dacme.file.ru=", L"-Dacme.file.ja="}) {
        EXPECT_FALSE(hasOptionStarting(o, name)) << narrow(name);
    }
    const std::map<std::wstring, std::wstring> expected = {
        {L"acme.ru", kRussianW},         {L"acme.ja", kJapaneseW},        {L"acme.both", kGermanW + L" " + kJapaneseW},
        {L"acme.file.ru", kRussianW},    {L"acme.file.ja", kJapaneseW},
    };
    EXPECT_EQ(properties(run.transcript), expected);
    // Set before the application's main: the runtime does it in the launcher class's main.
    EXPECT_GT(run.transcript.indexOf("property"), run.transcript.indexOf("call"));

    // The class path: folders the code page cannot hold in their short form, the rest as it is.
    std::wstring classPath = run.classPath();
    ASSERT_TRUE(startsWith(classPath, L"-Djava.class.path=")) << narrow(classPath);
    classPath = classPath.substr(18);
    std::vector<std::wstring> entries;
    for (size_t start = 0; start <= classPath.size();) {
        size_t end = std::min(classPath.find(L';', start), classPath.size());
        entries.push_back(classPath.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(entries.size(), 5u) << narrow(classPath);
    std::vector<std::wstring> longForms;
    for (const std::wstring& entry : entries) {
        EXPECT_EQ(entry.find_first_of(kRussianW + kJapaneseW), std::wstring::npos) << narrow(entry);
        longForms.push_back(longPath(entry));
    }
    EXPECT_EQ(longForms[0], run.dir.file(kRussianW + L"\\a.jar"));
    std::vector<std::wstring> scanned = {longForms[1], longForms[2]};
    std::sort(scanned.begin(), scanned.end());
    std::vector<std::wstring> inFolder = {run.dir.file(kJapaneseW + L"\\" + kGermanW + L".jar"),
                                          run.dir.file(kJapaneseW + L"\\" + kRussianW + L".jar")};
    std::sort(inFolder.begin(), inFolder.end());
    EXPECT_EQ(scanned, inFolder);
    EXPECT_EQ(entries[3], run.dir.file(kGermanW + L".jar"));
    // The options file's class-path line, relative to the executable's folder.
    EXPECT_EQ(longForms[4], run.dir.file(kRussianW + L"\\a.jar"));

    const std::vector<std::wstring> args = run.mainArguments();
    ASSERT_EQ(args.size(), 8u);
    EXPECT_EQ(args[6], kJapaneseW);
    EXPECT_EQ(args[7], kGermanW + L" " + kRussianW);

    const std::vector<std::string> lines = run.dir.logLines();
    EXPECT_TRUE(contains(lines, "option -Dacme.ru=" + kRussian + ": the code page cannot hold it, the runtime sets the property"));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return startsWith(line, "path " + kRussian + "\\a.jar in short form ");
    }));
}

TEST(InternationalText, WithoutTheMarkNothingChanges) {
    International run(false);
    ASSERT_EQ(run.result.exitCode, 0u) << run.result.err;
    const std::vector<std::wstring> o = run.transcript.options();
    // The UTF-8 bytes read as Windows-1252 (the fault the mark mends), and
    // what the code page cannot hold stays an option with replacement characters.
    EXPECT_TRUE(hasOptionStarting(o, L"-Dacme.de=Gr\u00c3\u00bc\u00c3"));
    EXPECT_TRUE(hasOptionStarting(o, L"-Dacme.file.ru="));
    EXPECT_NE(std::find(o.begin(), o.end(), L"-Dacme.file.de=" + kGermanW), o.end());
    EXPECT_FALSE(hasOptionStarting(o, L"-Dpluma.exactProperties="));
    EXPECT_TRUE(properties(run.transcript).empty());
}

// The last "-D" of a name wins, as in the JVM: a later plain option over an
// earlier exact one (a site's options file over the configuration), and a
// later exact one over an earlier plain one (the runtime sets it after).
TEST(InternationalText, TheLastOptionOfANameWinsWhicheverRoadItTakes) {
    const std::string okami = "\xc5\x8c" "kami";  // Ōkami, beyond Windows-1252
    struct Case {
        const char* name;
        std::string configured;
        std::string optionsFile;  // empty: none
        const wchar_t* option;    // the plain option the JVM gets, or null
        std::wstring property;    // what the runtime sets, or empty
    } cases[] = {
        {"exact, then plain", "-Dacme.mode=" + okami + " -Dacme.mode=safe", "", L"-Dacme.mode=safe", L""},
        {"plain, then exact", "-Dacme.mode=safe -Dacme.mode=" + okami, "", L"-Dacme.mode=safe", L"\u014ckami"},
        {"configured exact, the options file plain", "-Dacme.mode=" + okami, "-Dacme.mode=site\r\n",
         L"-Dacme.mode=site", L""},
        {"exact only", "-Dacme.mode=" + okami, "", nullptr, L"\u014ckami"},
    };
    for (const Case& c : cases) {
        InstallDir dir;
        dir.config.set(ConfigKey::utf8_texts, "1");
        dir.config.set(ConfigKey::vm_options, c.configured);
        if (!c.optionsFile.empty()) {
            dir.config.set(ConfigKey::read_vmoptions_file, "1");
            dir.write(L"app.vmoptions", c.optionsFile);
        }
        ASSERT_TRUE(dir.pack());
        ProcessResult r = dir.run(L"");
        ASSERT_EQ(r.exitCode, 0u) << c.name << ": " << r.err;
        const Transcript t = dir.transcript();
        const std::vector<std::wstring> o = t.options();
        EXPECT_EQ(hasOptionStarting(o, L"-Dacme.mode="), c.option != nullptr) << c.name;
        if (c.option) EXPECT_NE(std::find(o.begin(), o.end(), c.option), o.end()) << c.name;
        const std::map<std::wstring, std::wstring> set = properties(t);
        if (c.property.empty()) {
            EXPECT_EQ(set.count(L"acme.mode"), 0u) << c.name;
        } else {
            EXPECT_EQ(set.count(L"acme.mode") ? set.at(L"acme.mode") : L"", c.property) << c.name;
        }
    }
}

// A folder the code page cannot hold reaches a "-D" option exactly, through
// the runtime, where the JVM would get its short name; other options keep
// the short name, which the JVM can open.
TEST(InternationalText, TheLaunchersFolderReachesAPropertyExactly) {
    const std::wstring folder = L"Program Files\\Gr\u00fc\u00dfe \u014ckami";
    InstallDir dir;
    dir.withRuntime = false;
    dir.config.set(ConfigKey::utf8_texts, "1");
    dir.config.set(ConfigKey::jvm_search_sequence, "B.\\jre;");
    dir.config.set(ConfigKey::vm_options, "\"-Dapp.home=${launcher:sys.launcherDirectory}\" "
                                          "\"-javaagent:${launcher:sys.launcherDirectory}agent.jar\"");
    dir.makeDirs(folder);
    dir.makeJavaHome(folder + L"\\jre", "openjdk version \"17.0.15\" 2025-04-15");
    ASSERT_TRUE(TestJvmHome{dir.file(folder + L"\\jre\\")}.install());
    ASSERT_TRUE(dir.pack());
    ASSERT_TRUE(MoveFileW(dir.exePath().c_str(), dir.file(folder + L"\\app.exe").c_str()));
    dir.exeName = folder + L"\\app.exe";
    ProcessResult r = dir.run(L"");
    ASSERT_EQ(r.exitCode, 0u) << r.err;
    const Transcript t = TestJvmHome{dir.file(folder + L"\\jre\\")}.transcript();
    const std::vector<std::wstring> o = t.options();
    EXPECT_FALSE(hasOptionStarting(o, L"-Dapp.home=")) << narrow(o.empty() ? L"" : o[0]);
    const std::map<std::wstring, std::wstring> set = properties(t);
    ASSERT_EQ(set.count(L"app.home"), 1u);
    EXPECT_EQ(set.at(L"app.home"), dir.file(folder + L"\\"));
    // The agent's path is the short form of the same folder.
    auto agent = std::find_if(o.begin(), o.end(), [](const std::wstring& x) { return startsWith(x, L"-javaagent:"); });
    ASSERT_NE(agent, o.end());
    EXPECT_EQ(agent->find(L"\u014c"), std::wstring::npos) << narrow(*agent);
    EXPECT_EQ(longPath(agent->substr(11, agent->size() - 11 - 9)), dir.file(folder + L"\\")) << narrow(*agent);
}

}  // namespace
