// The startup cache through the real launcher and the test JVM: the first
// start with a key has the JVM write the archive under a temporary name and
// keeps it only after exit code 0; later starts use it and write nothing;
// a changed jar, a damaged archive, a crash, "off", an elevated process and
// runtimes that cannot use one each get what a user expects.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "format/config_keys.h"
#include "support/install_dir.h"
#include "support/test_jvm.h"
#include "support/text.h"

namespace {

constexpr char kJava17[] = "17.0.15";

struct Runtime {
    std::string version;  // what its release file and java -version say
    bool baseArchive = true;
};

// An application beside its jar, a runtime in jre\ and a private LOCALAPPDATA.
struct CacheApp {
    InstallDir dir;
    TestJvmHome jvm{L""};

    explicit CacheApp(const Runtime& runtime = {kJava17, true}, int mode = -1) {
        dir.config.set(ConfigKey::app_name, "Cds App");
        dir.config.set(ConfigKey::main_class, "com.acme.Main");
        dir.config.set(ConfigKey::class_path, "A1app.jar;");
        if (mode >= 0) dir.config.set(ConfigKey::startup_cache, std::to_string(mode));
        JavaHomeLayout layout;
        layout.release = "JAVA_VERSION=\"" + runtime.version + "\"\n";
        layout.errorLines = {"openjdk version \"" + runtime.version + "\" 2025-04-15"};
        dir.makeJavaHome(L"jre", layout);
        jvm = TestJvmHome{dir.file(L"jre\\")};
        EXPECT_TRUE(jvm.install());
        if (runtime.baseArchive) dir.write(L"jre\\bin\\server\\classes.jsa", "base archive");
        dir.write(L"app.jar", "the application's jar");
        dir.makeDir(L"local");
        EXPECT_TRUE(dir.pack());
    }

    std::wstring folder() const { return dir.file(L"local\\pluma-cache\\startup\\"); }
    std::vector<std::wstring> files() const { return directoryEntries(folder()); }
    std::vector<std::wstring> archives() const {
        std::vector<std::wstring> out;
        for (const std::wstring& name : files())
            if (name.size() > 4 && name.substr(name.size() - 4) == L".jsa") out.push_back(name);
        return out;
    }

    // One start with a fresh transcript; the scenario's main as given.
    ProcessResult run(const std::string& main = "return", ProcessOptions options = ProcessOptions()) const {
        DeleteFileW(jvm.transcriptPath().c_str());
        EXPECT_TRUE(jvm.writeScenario("main = " + main + "\n"));
        options.setEnv[L"LOCALAPPDATA"] = dir.file(L"local");
        options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
        for (const std::wstring& log : dir.logFiles()) DeleteFileW((dir.tempRoot() + log).c_str());
        return dir.run(L"", options);
    }

    // The options of the last run that name an archive.
    std::vector<std::wstring> archiveOptions() const {
        std::vector<std::wstring> out;
        for (const std::wstring& option : jvm.transcript().options()) {
            if (startsWith(option, L"-XX:ArchiveClassesAtExit=") || startsWith(option, L"-XX:SharedArchiveFile=") ||
                startsWith(option, L"-XX:AOTCache") || startsWith(option, L"-Xlog:") || option == L"-Xshare:on" ||
                option == L"-Xshare:auto")
                out.push_back(option);
        }
        return out;
    }
    // "used", "written", "rejected" ... of the last run's archive events.
    std::vector<std::string> archiveEvents() const {
        std::vector<std::string> out;
        for (const TranscriptEvent& e : jvm.transcript().named("archive"))
            out.push_back(e.fields.at(0).word + (e.fields.size() > 2 ? " " + e.fields[2].word : ""));
        return out;
    }
};

using Strings = std::vector<std::string>;
using WStrings = std::vector<std::wstring>;

bool anyLineStarts(const Strings& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// Every file below a folder with its size and last-write time.
std::map<std::wstring, std::pair<uint64_t, uint64_t>> treeState(const std::wstring& root) {
    std::map<std::wstring, std::pair<uint64_t, uint64_t>> state;
    std::vector<std::wstring> pending = {root};
    while (!pending.empty()) {
        const std::wstring folder = pending.back();
        pending.pop_back();
        WIN32_FIND_DATAW entry;
        HANDLE find = FindFirstFileW((folder + L"*").c_str(), &entry);
        if (find == INVALID_HANDLE_VALUE) continue;
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                pending.push_back(folder + name + L"\\");
                continue;
            }
            state[folder + name] = {uint64_t(entry.nFileSizeHigh) << 32 | entry.nFileSizeLow,
                                    uint64_t(entry.ftLastWriteTime.dwHighDateTime) << 32 |
                                        entry.ftLastWriteTime.dwLowDateTime};
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    return state;
}

std::wstring optionValue(const Transcript& t, const std::wstring& prefix) {
    for (const std::wstring& o : t.options())
        if (startsWith(o, prefix)) return o.substr(prefix.size());
    return L"";
}

// What `plmpack build` makes of a configuration: the product runtime inside,
// in the per-user cache when it is alone there, so that the class path is
// the same at every start and the archive is used; with a jar of the
// application's own inside, per run as before, and then without an archive.
TEST(StartupCache, TheDefaultBuildKeepsTheRuntimeOnceAndALaterStartWritesNothing) {
    struct Case {
        const char* what;
        const char* keys;
        bool cached;
    } cases[] = {
        {"the runtime alone inside", "class_path = [\"app.jar\"]\n", true},
        {"the application's jar inside too", "embedded_jars = ['app.jar']\n", false},
    };
    for (const Case& c : cases) {
        CacheApp app;
        app.dir.write(L"twlruntime.jar", std::string("PK\x03\x04 runtime", 12));
        plmpack::TomlOptions options;
        options.outputName = narrow(app.dir.exeName);
        options.runtimeJar = narrow(app.dir.file(L"twlruntime.jar"));
        std::string error;
        ASSERT_TRUE(plmpack::configForBuild(std::string("[application]\nname = \"Acme\"\nmain_class = \"a.B\"\n"
                                                        "kind = \"console\"\n") + c.keys,
                                            narrow(app.dir.path()), options, app.dir.config, error))
            << error;
        ASSERT_TRUE(app.dir.pack());
        DeleteFileW(app.dir.file(L"twlruntime.jar").c_str());

        ASSERT_EQ(app.run().exitCode, 0u) << c.what;
        const Transcript first = app.jvm.transcript();
        const std::wstring tempDir = optionValue(first, L"-Dpluma.tempDir=");
        const std::wstring classPath = optionValue(first, L"-Djava.class.path=");
        EXPECT_NE(classPath.find(tempDir + L"\\twlruntime.jar"), std::wstring::npos) << narrow(classPath);
        EXPECT_EQ(startsWith(tempDir, app.dir.file(L"local\\pluma-cache\\Acme-")), c.cached) << narrow(tempDir);
        EXPECT_EQ(app.archives().size(), c.cached ? 1u : 0u) << c.what;
        if (!c.cached) {
            EXPECT_TRUE(contains(app.dir.logLines(), "startup cache: none, the class path holds this run's own folder"));
            continue;
        }
        ASSERT_EQ(app.run().exitCode, 0u) << c.what;
        const Transcript second = app.jvm.transcript();
        EXPECT_EQ(optionValue(second, L"-Djava.class.path="), classPath);
        EXPECT_EQ(optionValue(second, L"-Dpluma.tempDir="), tempDir);
        EXPECT_EQ(app.archiveEvents(), Strings{"used"});

        DeleteFileW(app.jvm.transcriptPath().c_str());
        for (const std::wstring& log : app.dir.logFiles()) DeleteFileW((app.dir.tempRoot() + log).c_str());
        const auto before = treeState(app.dir.path());
        ProcessOptions quiet;
        quiet.setEnv[L"LOCALAPPDATA"] = app.dir.file(L"local");
        ProcessResult later = app.dir.run(L"", quiet);
        ASSERT_EQ(later.exitCode, 0u) << later.err;
        auto after = treeState(app.dir.path());
        after.erase(app.jvm.transcriptPath());
        EXPECT_EQ(after, before);
    }
}

TEST(StartupCache, FirstStartWritesOneArchiveAndLaterStartsUseItWritingNothing) {
    CacheApp app;
    ProcessResult first = app.run();
    ASSERT_EQ(first.exitCode, 0u) << first.err;
    const WStrings archives = app.archives();
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_EQ(app.files().size(), 1u) << "no temporary file is left";
    const std::wstring archive = app.folder() + archives[0];
    EXPECT_TRUE(startsWith(archives[0], L"Cds_App-")) << narrow(archives[0]);
    const WStrings firstOptions = app.archiveOptions();
    ASSERT_EQ(firstOptions.size(), 3u);
    EXPECT_TRUE(startsWith(firstOptions[0], L"-XX:ArchiveClassesAtExit=" + archive.substr(0, archive.size() - 4) +
                                                L".plmpart"))
        << narrow(firstOptions[0]);
    EXPECT_EQ(firstOptions[1], L"-Xlog:cds=off");
    EXPECT_EQ(firstOptions[2], L"-Xlog:cds+dynamic=off");
    EXPECT_EQ(app.archiveEvents(), Strings{"written"});
    const Strings firstLog = app.dir.logLines();
    EXPECT_TRUE(contains(firstLog, "startup cache: writing " + narrow(archive)));
    EXPECT_TRUE(contains(firstLog, "startup cache: written " + narrow(archive)));

    ProcessResult second = app.run();
    ASSERT_EQ(second.exitCode, 0u) << second.err;
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(app.archiveOptions(),
              (WStrings{L"-XX:SharedArchiveFile=" + archive, L"-Xlog:cds=off", L"-Xlog:cds+dynamic=off"}));
    EXPECT_EQ(app.archiveEvents(), Strings{"used"});
    EXPECT_TRUE(contains(app.dir.logLines(), "startup cache: using " + narrow(archive)));

    // A later start without the log: nothing in the installation, the
    // profile or the temporary folder is new or changed (the test JVM's
    // transcript aside).
    DeleteFileW(app.jvm.transcriptPath().c_str());
    for (const std::wstring& log : app.dir.logFiles()) DeleteFileW((app.dir.tempRoot() + log).c_str());
    const auto before = treeState(app.dir.path());
    ProcessOptions quiet;
    quiet.setEnv[L"LOCALAPPDATA"] = app.dir.file(L"local");
    ProcessResult third = app.dir.run(L"", quiet);
    ASSERT_EQ(third.exitCode, 0u) << third.err;
    auto after = treeState(app.dir.path());
    after.erase(app.jvm.transcriptPath());
    EXPECT_EQ(after, before);
}

TEST(StartupCache, AChangedJarNeverMeetsTheOldArchiveAndTwoArchivesStay) {
    CacheApp app;
    ASSERT_EQ(app.run().exitCode, 0u);
    const WStrings firstArchives = app.archives();
    ASSERT_EQ(firstArchives.size(), 1u);
    WStrings seen = firstArchives;
    for (int change = 1; change <= 3; ++change) {
        app.dir.write(L"app.jar", "the application's jar, version " + std::to_string(change + 1));
        ProcessResult r = app.run();
        ASSERT_EQ(r.exitCode, 0u) << r.err;
        const WStrings options = app.archiveOptions();
        ASSERT_FALSE(options.empty());
        EXPECT_TRUE(startsWith(options[0], L"-XX:ArchiveClassesAtExit=")) << narrow(options[0]);
        for (const std::wstring& old : seen) EXPECT_EQ(options[0].find(old.substr(0, old.size() - 4)), std::wstring::npos);
        const WStrings now = app.archives();
        ASSERT_EQ(now.size(), std::min<size_t>(change + 1, 2)) << "change " << change;
        for (const std::wstring& name : now)
            if (std::find(seen.begin(), seen.end(), name) == seen.end()) seen.push_back(name);
        // The newest archive, this run's, is among the two kept.
        EXPECT_NE(std::find(now.begin(), now.end(), seen.back()), now.end());
    }
    EXPECT_EQ(seen.size(), 4u);
}

// What the launcher keeps carries the stamp of its size; anything else at
// that name is removed before the JVM sees it, and the start writes anew.
TEST(StartupCache, ADamagedArchiveCostsNeitherAWarningNorAFailure) {
    struct Case {
        const char* what;
        std::string content;  // empty: the archive cut to half, its last-write time kept
    } cases[] = {
        {"garbage", "not an archive at all"},
        {"two bytes of the magic", std::string("\xa8\xab", 2)},
        {"an archive for another class path", std::string("\xa8\xab\x0b\xf0", 4) +
                                                  "\ntestjvm archive\nclass-path other.jar\n"},
        {"cut, its time kept", ""},
    };
    for (const Case& c : cases) {
        CacheApp app;
        ASSERT_EQ(app.run().exitCode, 0u) << c.what;
        ASSERT_EQ(app.archives().size(), 1u) << c.what;
        const std::wstring archive = app.folder() + app.archives()[0];
        if (c.content.empty()) {
            HANDLE file = CreateFileW(archive.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                      nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            FILETIME written;
            GetFileTime(file, nullptr, nullptr, &written);
            SetFilePointer(file, LONG(GetFileSize(file, nullptr) / 2), nullptr, FILE_BEGIN);
            SetEndOfFile(file);
            SetFileTime(file, nullptr, nullptr, &written);
            CloseHandle(file);
        } else {
            ASSERT_TRUE(writeBytes(archive, c.content));
        }
        ProcessResult r = app.run();
        EXPECT_EQ(r.exitCode, 0u) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(app.archiveEvents(), Strings{"written"}) << c.what;
        EXPECT_TRUE(contains(app.dir.logLines(), "startup cache: damaged, removed " + narrow(archive))) << c.what;
        ProcessResult next = app.run();
        EXPECT_EQ(next.exitCode, 0u) << c.what;
        EXPECT_EQ(app.archiveEvents(), Strings{"used"}) << c.what;
    }
}

TEST(StartupCache, OnlyANormalEndWithExitCodeZeroKeepsTheArchive) {
    struct Case {
        const char* main;
        unsigned long exitCode;
        Strings events;  // what the JVM did with the archive
    } cases[] = {
        {"exit 7", 7, {"written"}},
        {"exit 0", 0, {"written"}},
        // An exception from main ends the launcher with its error, without the JVM's normal end.
        {"throw java.lang.IllegalStateException: no", 1, {}},
        {"fatal-error", 1, {}},
        {"crash 3221225477", 3221225477ul, {}},
    };
    for (const Case& c : cases) {
        CacheApp app;
        ProcessResult r = app.run(c.main);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.main << ": " << r.err;
        EXPECT_EQ(app.archiveEvents(), c.events) << c.main;
        const WStrings files = app.files();
        if (c.exitCode == 0) {
            EXPECT_EQ(app.archives().size(), 1u) << c.main;
            EXPECT_EQ(files.size(), 1u) << c.main;
        } else if (std::string(c.main).rfind("crash", 0) == 0) {
            // Killed before its end: at most its own temporary name would be
            // left, and the next start sweeps that; no archive either way.
            EXPECT_TRUE(app.archives().empty()) << c.main;
        } else {
            EXPECT_TRUE(files.empty()) << c.main << ": " << (files.empty() ? "" : narrow(files[0]));
        }
    }
}

TEST(StartupCache, ATemporaryFileOfAnEndedRunIsSweptAtTheNextStart) {
    CacheApp app;
    ASSERT_EQ(app.run("exit 3").exitCode, 3u);
    ASSERT_EQ(app.run("exit 3").exitCode, 3u);  // makes the folder, keeps nothing
    const Strings log = app.dir.logLines();
    ASSERT_TRUE(anyLineStarts(log, "startup cache: writing "));
    std::string archive = log[size_t(std::find_if(log.begin(), log.end(), [](const std::string& l) {
                                         return l.rfind("startup cache: writing ", 0) == 0;
                                     }) - log.begin())]
                              .substr(23);
    // A run that was killed while it wrote: its process is gone (a process id
    // that no process has: ids are multiples of 4).
    const std::string left = archive.substr(0, archive.size() - 4) + ".plmpart4294967293.jsa";
    ASSERT_TRUE(writeBytes(widen(left), "half an archive"));
    ProcessResult r = app.run();
    ASSERT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_EQ(GetFileAttributesW(widen(left).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(contains(app.dir.logLines(), "startup cache: left by an ended run, removed " + left));
    EXPECT_EQ(app.files(), WStrings{widen(archive.substr(archive.find_last_of('\\') + 1))});
}

TEST(StartupCache, ACrashWhileTheArchiveIsInUseRemovesIt) {
    CacheApp app;
    ASSERT_EQ(app.run().exitCode, 0u);
    ASSERT_EQ(app.archives().size(), 1u);
    const std::wstring archive = app.folder() + app.archives()[0];
    ProcessResult crashed = app.run("fatal-error");
    EXPECT_EQ(crashed.exitCode, 1u);
    EXPECT_EQ(app.archiveEvents(), Strings{"used"});
    EXPECT_TRUE(contains(app.dir.logLines(), "startup cache: removed after a crash " + narrow(archive)));
    ProcessResult next = app.run();
    EXPECT_EQ(next.exitCode, 0u) << next.err;
    EXPECT_EQ(app.archiveEvents(), Strings{"written"}) << "the next start runs without and writes anew";
}

TEST(StartupCache, RuntimesThatCannotUseOneAndOffStartAsBefore) {
    struct Case {
        const char* what;
        Runtime runtime;
        int mode;
        bool elevated;
        const char* reason;
    } cases[] = {
        {"Java 8", {"1.8.0_392", true}, -1, false, "the runtime is older than Java 13"},
        {"Java 11", {"11.0.22", true}, -1, false, "the runtime is older than Java 13"},
        {"no base archive", {kJava17, false}, -1, false, "the runtime has no base archive"},
        {"off", {kJava17, true}, 1, false, "switched off"},
        {"elevated", {kJava17, true}, -1, true, "the process is elevated"},
        {"-Xshare:off configured", {kJava17, true}, -1, false, "the options choose class sharing themselves"},
    };
    for (const Case& c : cases) {
        CacheApp app(c.runtime, c.mode);
        if (std::string(c.what) == "-Xshare:off configured") {
            app.dir.config.set(ConfigKey::vm_options, "-Xshare:off");
            ASSERT_TRUE(app.dir.pack());
        }
        ProcessOptions options;
        if (c.elevated) options.setEnv[L"PLUMA_ASSUME_ELEVATED"] = L"yes";
        ProcessResult r = app.run("return", options);
        EXPECT_EQ(r.exitCode, 0u) << c.what << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_TRUE(app.archiveOptions().empty()) << c.what;
        EXPECT_TRUE(app.archiveEvents().empty()) << c.what;
        EXPECT_TRUE(contains(app.dir.logLines(), std::string("startup cache: none, ") + c.reason)) << c.what;
        EXPECT_EQ(GetFileAttributesW(app.folder().c_str()), INVALID_FILE_ATTRIBUTES) << c.what;
    }
}

TEST(StartupCache, AotOnJava25AndAsAutoBefore) {
    struct Case {
        const char* release;
        const wchar_t* write;
        const wchar_t* use;
        const wchar_t* extension;
    } cases[] = {
        {"25.0.1", L"-XX:AOTCacheOutput=", L"-XX:AOTCache=", L".aot"},
        {kJava17, L"-XX:ArchiveClassesAtExit=", L"-XX:SharedArchiveFile=", L".jsa"},
    };
    for (const Case& c : cases) {
        CacheApp app({c.release, true}, 2);
        ASSERT_EQ(app.run().exitCode, 0u) << c.release;
        WStrings options = app.archiveOptions();
        ASSERT_FALSE(options.empty()) << c.release;
        EXPECT_TRUE(startsWith(options[0], c.write)) << narrow(options[0]);
        const bool aot = std::wstring(c.extension) == L".aot";
        EXPECT_EQ(std::count(options.begin(), options.end(), L"-Xlog:aot=off"), aot ? 1 : 0) << c.release;
        const WStrings files = app.files();
        ASSERT_EQ(files.size(), 1u) << c.release;
        EXPECT_EQ(files[0].substr(files[0].size() - 4), c.extension);
        ASSERT_EQ(app.run().exitCode, 0u);
        options = app.archiveOptions();
        ASSERT_FALSE(options.empty());
        EXPECT_EQ(options[0], c.use + app.folder() + files[0]);
        EXPECT_EQ(app.archiveEvents(), Strings{"used"}) << c.release;
    }
}

TEST(StartupCache, TheTestJvmRefusesToWriteWithoutABaseArchiveAndWarnsUnlessQuiet) {
    struct Case {
        const char* what;
        bool baseArchive;
        std::string options;  // the application's own
        unsigned long exitCode;
        const char* stderrHas;  // empty: nothing on standard error
    } cases[] = {
        {"writing without a base archive", false, "-XX:ArchiveClassesAtExit=x.jsa", 1,
         "-XX:ArchiveClassesAtExit is unsupported when base CDS archive is not loaded"},
        {"a missing archive, loud", true, "-XX:SharedArchiveFile=missing.jsa", 0,
         "[warning][cds] Specified shared archive not found"},
        {"a missing archive, quiet", true, "-XX:SharedArchiveFile=missing.jsa -Xlog:cds=off -Xlog:cds+dynamic=off",
         0, ""},
        {"another class path's archive, loud", true, "-XX:SharedArchiveFile=${launcher:sys.launcherDirectory}\\other.jsa",
         0, "[warning][cds] shared class paths mismatch"},
        {"another class path's archive, quiet", true,
         "-XX:SharedArchiveFile=${launcher:sys.launcherDirectory}\\other.jsa -Xlog:cds=off -Xlog:cds+dynamic=off", 0, ""},
    };
    for (const Case& c : cases) {
        CacheApp app({kJava17, c.baseArchive}, 1);
        app.dir.write(L"other.jsa", std::string("\xa8\xab\x0b\xf0", 4) + "\ntestjvm archive\nclass-path other.jar\n");
        app.dir.config.set(ConfigKey::vm_options, c.options);
        ASSERT_TRUE(app.dir.pack());
        ProcessResult r = app.run();
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << ": " << r.err;
        if (*c.stderrHas) {
            EXPECT_NE(r.err.find(c.stderrHas), std::string::npos) << c.what << ": " << r.err;
        } else {
            EXPECT_EQ(r.err, "") << c.what;
        }
    }
}

}  // namespace
