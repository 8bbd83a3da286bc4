// Paths past 260 characters: an application whose folder is so deep that its
// runtime, files and options lie beyond that length (the executable itself
// below it, so that it can be started), with a temporary folder as deep.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/extraction_cache_text.h"
#include "format/config_keys.h"
#include "support/install_dir.h"
#include "support/resource_check.h"
#include "support/test_jvm.h"
#include "support/text.h"

namespace {

constexpr size_t kMaxPath = 260;

// The long form, so that the test itself can create what lies past the limit.
std::wstring longForm(const std::wstring& path) { return L"\\\\?\\" + path; }

// Relative folders, with a trailing backslash, that make base exactly length
// characters long: names of ten characters, the last one as long as needed.
std::wstring deepFolder(const std::wstring& base, const wchar_t* stem, size_t length) {
    std::wstring relative;
    for (int i = 0; base.size() + relative.size() + 22 <= length; ++i) {
        relative += stem + std::to_wstring(100000000 + i).substr(1) + L"\\";
    }
    relative += std::wstring(length - base.size() - relative.size() - 1, L'x') + L"\\";
    return relative;
}

void makeLongDirs(const std::wstring& base, const std::wstring& relative) {
    for (size_t slash = relative.find(L'\\'); slash != std::wstring::npos; slash = relative.find(L'\\', slash + 1)) {
        CreateDirectoryW(longForm(base + relative.substr(0, slash)).c_str(), nullptr);
    }
}

bool copyLong(const std::wstring& from, const std::wstring& to) {
    return CopyFileW(from.c_str(), longForm(to).c_str(), FALSE) != 0;
}

bool writeLong(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(longForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return ok;
}

TEST(LongPaths, RuntimeFilesOptionsAndTemporaryFolderPast260Characters) {
    InstallDir dir;
    dir.withRuntime = false;
    const std::wstring app = deepFolder(dir.path(), L"a", 245);  // relative, trailing backslash
    const std::wstring appDir = dir.path() + app;
    makeLongDirs(dir.path(), app + L"jre\\bin\\server\\");
    const std::wstring java = appDir + L"jre\\bin\\java.exe";
    const std::wstring jvm = appDir + L"jre\\bin\\server\\jvm.dll";
    ASSERT_GT(java.size(), kMaxPath);
    ASSERT_TRUE(copyLong(testBinDir() + L"testruntime-java.exe", java));
    ASSERT_TRUE(copyLong(testBinDir() + L"testruntime-jvm.dll", jvm));
    ASSERT_TRUE(writeLong(appDir + L"jre\\release", "JAVA_VERSION=\"17.0.15\"\n"));
    // A class-path archive and an included options file past the limit too.
    const std::wstring lib = deepFolder(appDir, L"l", 280);
    makeLongDirs(appDir, lib);
    ASSERT_TRUE(writeLong(appDir + lib + L"deep.jar", "PK"));
    ASSERT_TRUE(writeLong(appDir + lib + L"more.vmoptions", "-Dfrom.deep.include=1\r\n"));
    ASSERT_TRUE(writeLong(appDir + L"app.vmoptions",
                          "-Dfrom.file=1\r\n-include-options " + narrow(lib) + "more.vmoptions\r\n"));
    // A temporary root of about 240 characters: the launcher's folder there
    // passes the 248 characters of a folder, what it extracts the 260 of a
    // file (the log beside them stays below).
    const std::wstring temp = deepFolder(dir.path(), L"t", 242);
    makeLongDirs(dir.path(), temp);
    const std::wstring tempRoot = dir.path() + temp.substr(0, temp.size() - 1);

    dir.exeName = app + L"app.exe";
    ASSERT_LT(dir.exePath().size(), kMaxPath);
    dir.config.set(ConfigKey::read_vmoptions_file, "1");
    dir.config.set(ConfigKey::min_java_version, "1.8");  // the runtime's java.exe must run
    dir.config.set(ConfigKey::class_path, "A1" + narrow(lib) + "deep.jar");
    dir.config.addIncludedFile("inside.jar", {'P', 'K'});
    const std::wstring transcript = dir.path() + L"transcript.txt";
    dir.config.set(ConfigKey::vm_options, "-Dtestjvm.transcript=" + narrow(transcript));
    ASSERT_TRUE(dir.pack());

    ProcessOptions options;
    options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
    options.setEnv[L"TMP"] = tempRoot;
    options.setEnv[L"TEMP"] = tempRoot;
    ProcessResult r = dir.run(L"", options);
    EXPECT_EQ(r.exitCode, 0u) << r.err;

    Transcript t = Transcript::read(transcript);
    ASSERT_TRUE(t.ok()) << t.error();
    EXPECT_FALSE(t.calls("main").empty());
    const std::vector<std::wstring> o = t.options();
    auto has = [&](const std::wstring& option) { return std::find(o.begin(), o.end(), option) != o.end(); };
    EXPECT_TRUE(has(L"-Dfrom.file=1"));
    EXPECT_TRUE(has(L"-Dfrom.deep.include=1"));
    std::wstring classPath, tempDir;
    for (const std::wstring& option : o) {
        if (startsWith(option, L"-Djava.class.path=")) classPath = option.substr(18);
        if (startsWith(option, L"-Dpluma.tempDir=")) tempDir = option.substr(16);
    }
    // The extracted archive in the launcher's temporary folder, then the configured one.
    EXPECT_TRUE(startsWith(tempDir, tempRoot + L"\\")) << narrow(tempDir);
    EXPECT_EQ(classPath, tempDir + L"\\inside.jar;" + appDir + lib + L"deep.jar") << narrow(classPath);
    EXPECT_GT(tempDir.size() + 11, kMaxPath);
    // The log shows the paths as they are (the search's in lower case),
    // without a long-path prefix.
    const std::vector<uint8_t> bytes = readBytes(tempRoot + L"\\twl_nlog_1.log");
    const std::string log(bytes.begin(), bytes.end());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("\\\\?\\"), std::string::npos);
    std::string lowerJava = narrow(java);
    for (char& c : lowerJava) c = char(tolower(static_cast<unsigned char>(c)));
    const std::vector<std::string> lines = splitLogLines(log);
    EXPECT_TRUE(contains(lines, "Java version: 17.0.15")) << log;
    EXPECT_TRUE(contains(lines, "Trying to load JVM-DLL from " + lowerJava)) << log;
    // The launcher's folder and its unique file are removed at the end, in the long form too.
    EXPECT_TRUE(directoryEntries(tempRoot + L"\\", L"plm*").empty());
}

bool existsLong(const std::wstring& path) {
    return GetFileAttributesW(longForm(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A killed run's folder in a temporary root of about 240 characters is
// removed by the next start, which itself leaves nothing there.
TEST(LongPaths, AKilledRunsFolderPastTheLimitIsRemovedByTheNextStart) {
    InstallDir dir;
    dir.config.addIncludedFile("app.jar", {'P', 'K', '1'});
    ASSERT_TRUE(dir.pack());
    const std::wstring temp = deepFolder(dir.path(), L"t", 242);
    makeLongDirs(dir.path(), temp);
    const std::wstring tempRoot = dir.path() + temp;  // with its backslash
    ProcessOptions options;
    options.setEnv[L"TMP"] = tempRoot.substr(0, tempRoot.size() - 1);
    options.setEnv[L"TEMP"] = options.setEnv[L"TMP"];

    std::wstring killed;
    dir.runHeld(L"", options, [&](RunningProcess& process) {
        const std::vector<std::wstring> made = directoryEntries(tempRoot, L"plm*.tmp_dir*");
        ASSERT_EQ(made.size(), 1u);
        killed = tempRoot + made[0];
        process.kill();
        process.wait(30000);
    });
    ASSERT_GT(killed.size() + 1 + 7, kMaxPath);  // its app.jar
    ASSERT_TRUE(existsLong(killed + L"\\app.jar"));

    options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
    ProcessResult r = dir.run(L"", options);
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_FALSE(existsLong(killed));
    EXPECT_TRUE(directoryEntries(tempRoot, L"plm*").empty());
    const std::vector<uint8_t> bytes = readBytes(tempRoot + L"twl_nlog_1.log");
    const std::string log(bytes.begin(), bytes.end());
    EXPECT_TRUE(contains(splitLogLines(log), "removed " + narrow(killed))) << log;
}

// The extraction cache in a per-user data folder of about 245 characters: the
// first start fills it, a second reuses it, a new version replaces it.
TEST(LongPaths, TheExtractionCachePastTheLimit) {
    InstallDir older, newer;
    const std::wstring local = deepFolder(older.path(), L"c", 245);
    makeLongDirs(older.path(), local);
    ProcessOptions options;
    options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
    options.setEnv[L"LOCALAPPDATA"] = older.path() + local.substr(0, local.size() - 1);
    std::wstring folders[2];
    InstallDir* versions[2] = {&older, &newer};
    for (int v = 0; v < 2; ++v) {
        InstallDir& dir = *versions[v];
        dir.config.set(ConfigKey::app_name, "Cache App");
        dir.config.set(ConfigKey::extraction, "1");
        dir.config.addIncludedFile("app.jar", {'P', 'K', uint8_t('1' + v)});
        const std::string hash = plmpack::includedFilesHash(dir.config.includedFiles);
        dir.config.set(ConfigKey::included_files_hash, hash);
        ASSERT_TRUE(dir.pack());
        folders[v] = older.path() + local + L"pluma-cache\\" + widen(cacheFolderName("Cache App", hash));
    }
    ASSERT_GT(folders[0].size(), kMaxPath);

    for (int run = 1; run <= 2; ++run) {
        ProcessResult r = older.run(L"", options);
        EXPECT_EQ(r.exitCode, 0u) << run << r.err;
        const char* expected = run == 1 ? "cache used: 1 of 1 written" : "cache used: 0 of 1 written";
        EXPECT_TRUE(contains(older.logLines(run), expected)) << older.logText(run);
    }
    EXPECT_TRUE(existsLong(folders[0] + L"\\app.jar"));

    ProcessResult r = newer.run(L"", options);
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_TRUE(existsLong(folders[1] + L"\\app.jar"));
    EXPECT_FALSE(existsLong(folders[0]));
    EXPECT_TRUE(contains(newer.logLines(1), "removed " + narrow(folders[0]))) << newer.logText(1);
}

// The manifest lets a system with the long-path setting take long paths in
// every file function, not only in the long form.
TEST(LongPaths, TheManifestsAreLongPathAware) {
    const char* const kLongPathAware =
        "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>";
    EXPECT_EQ(checkManifestResource(stubPath(), {kLongPathAware}), "");
    EXPECT_EQ(checkManifestResource(consoleStubPath(), {kLongPathAware}), "");
    // Also the one the packer writes for another execution level.
    InstallDir dir;
    dir.config.resources.executionLevel = plmpack::ExecutionLevel::highestAvailable;
    dir.config.resources.dpiAwareness = plmpack::DpiAwareness::system;
    ASSERT_TRUE(dir.pack());
    EXPECT_EQ(checkManifestResource(dir.exePath(), {kLongPathAware, "level=\"highestAvailable\""}), "");
}

}  // namespace
