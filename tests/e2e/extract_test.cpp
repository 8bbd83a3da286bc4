// Included files through the real launcher: packed after the data block,
// extracted byte for byte into the launcher temporary directory, and the
// directory removed again when the launcher ends with an error.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "config/extraction_cache_text.h"
#include "format/config_keys.h"
#include "support/test_jvm.h"
#include "support/directory_link.h"
#include "support/install_dir.h"
#include "support/text.h"
#include "support/user_sid.h"

namespace {

std::vector<uint8_t> content(size_t n, uint32_t seed) {
    std::vector<uint8_t> out(n);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x);
    }
    return out;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The launcher temporary directories (plm*.tmp_dir*) and unique files (plm*.tmp) of the root.
struct TempRootState {
    std::vector<std::wstring> dirs, files;
};

TempRootState tempRootState(const InstallDir& dir) {
    TempRootState state;
    for (const std::wstring& name : dir.tempEntries()) {
        if (!startsWith(name, L"plm")) continue;
        if (name.find(L".tmp_dir") != std::wstring::npos) {
            state.dirs.push_back(name);
        } else if (name.size() > 4 && name.substr(name.size() - 4) == L".tmp") {
            state.files.push_back(name);
        }
    }
    return state;
}

// Index of the first log line at or after `from` that equals `line`, or -1.
int find(const std::vector<std::string>& lines, const std::string& line, int from = 0) {
    for (int i = from; i < int(lines.size()); ++i) {
        if (lines[i] == line) return i;
    }
    return -1;
}

int findPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    for (int i = 0; i < int(lines.size()); ++i) {
        if (lines[i].rfind(prefix, 0) == 0) return i;
    }
    return -1;
}

ProcessOptions withLog() {
    ProcessOptions options;
    options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
    return options;
}

// A launcher whose keys 2002/2003 and file region are written as given.
bool packRegion(InstallDir& dir, const std::string& count, const std::string& names,
                const std::vector<uint8_t>& region) {
    dir.config.set(ConfigKey::included_file_count, count);
    dir.config.set(ConfigKey::included_file_names, names);
    return dir.packRaw(plmpack::encodeBlock(dir.config) + region);
}

TEST(Extract, FilesArriveByteForByte) {
    InstallDir dir;
    struct File {
        const char* name;
        size_t size;
    } files[] = {{"empty.bin", 0},     {"one.bin", 1},       {"chunk.bin", 6000},
                 {"chunk1.bin", 6001}, {"lib\\big.jar", 5 * 1024 * 1024 + 17}};
    uint32_t seed = 1;
    for (const File& f : files) dir.config.addIncludedFile(f.name, content(f.size, seed++));
    ASSERT_TRUE(dir.pack());

    // While the program runs, the directory and its unique file are there
    // with every file's bytes; after its end both are gone.
    std::wstring tempDir, tempFile;
    ProcessResult r = dir.runHeld(L"", withLog(), [&](RunningProcess&) {
        TempRootState state = tempRootState(dir);
        ASSERT_EQ(state.dirs.size(), 1u);
        ASSERT_EQ(state.files.size(), 1u);
        EXPECT_EQ(state.dirs[0].rfind(state.files[0] + L"_dir", 0), 0u);
        EXPECT_EQ(readBytes(dir.tempRoot() + state.files[0]).size(), 0u);
        tempDir = dir.tempRoot() + state.dirs[0];
        tempFile = state.files[0];
        uint32_t seed = 1;
        for (const File& f : files) {
            std::vector<uint8_t> expected = content(f.size, seed++);
            std::wstring path = tempDir + L"\\" + widen(f.name);
            if (f.size == 0) {
                EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << f.name;
            } else {
                EXPECT_TRUE(readBytes(path) == expected) << f.name;
            }
        }
    });
    ASSERT_EQ(r.exitCode, 0u) << r.err;
    ASSERT_FALSE(tempDir.empty());
    TempRootState after = tempRootState(dir);
    EXPECT_TRUE(after.dirs.empty());
    EXPECT_TRUE(after.files.empty());

    const std::string root = narrow(dir.tempRoot());
    const std::string launcherDir = narrow(tempDir);
    std::vector<std::string> lines = dir.logLines();
    int at = find(lines, "extracting files");
    ASSERT_GE(at, 0);
    const std::vector<std::string> expected = {
        "Included files: 5",
        "tempPath is " + root,
        "tempFile is " + root + narrow(tempFile),
        "Temp dir3: " + launcherDir,
        "extracting " + launcherDir + "\\empty.bin (size: 0)",
        "extracting " + launcherDir + "\\one.bin (size: 1)",
        "extracting " + launcherDir + "\\chunk.bin (size: 6000)",
        "extracting " + launcherDir + "\\chunk1.bin (size: 6001)",
        "creating directory " + launcherDir + "\\lib",
        "extracting " + launcherDir + "\\lib\\big.jar (size: 5242897)",
        "extracting files done",
    };
    for (const std::string& line : expected) {
        int next = find(lines, line, at + 1);
        EXPECT_EQ(next, at + 1) << "expected next: " << line;
        if (next < 0) break;
        at = next;
    }
}

TEST(Extract, NoIncludedFilesNoDirectory) {
    InstallDir dir;
    ASSERT_TRUE(dir.pack());
    ProcessResult r = dir.run(L"", withLog());
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    std::vector<std::string> lines = dir.logLines();
    int at = find(lines, "extracting files");
    ASSERT_GE(at, 0);
    EXPECT_EQ(find(lines, "Included files: 0"), at + 1);
    EXPECT_EQ(findPrefix(lines, "Temp dir3: "), -1);
    EXPECT_EQ(find(lines, "extracting files done"), -1);
    TempRootState state = tempRootState(dir);
    EXPECT_TRUE(state.dirs.empty());
    EXPECT_TRUE(state.files.empty());
}

TEST(Extract, NamesAndCountDecideWhatIsWritten) {
    struct Case {
        const char* name;
        const char* count;
        const char* names;
        std::vector<const char*> written;
        std::vector<const char*> absent;
    } cases[] = {
        {"separator runs", "2", "a.jar;;lib\\b.jar;", {"a.jar", "lib\\b.jar"}, {}},
        {"names beyond the count are ignored", "2", "a.jar;b.jar;c.jar", {"a.jar", "b.jar"}, {"c.jar"}},
        {"the walk ends with the names", "3", "a.jar;b.jar", {"a.jar", "b.jar"}, {}},
    };
    for (const Case& c : cases) {
        InstallDir dir;
        std::vector<plmpack::IncludedFile> records = {
            {"1", content(10, 1)}, {"2", content(6001, 2)}, {"3", content(20, 3)}};
        ASSERT_TRUE(packRegion(dir, c.count, c.names, plmpack::encodeIncludedFiles(records)));
        ProcessResult r = dir.runHeld(L"", withLog(), [&](RunningProcess&) {
            TempRootState state = tempRootState(dir);
            ASSERT_EQ(state.dirs.size(), 1u) << c.name;
            const std::wstring tempDir = dir.tempRoot() + state.dirs[0] + L"\\";
            for (size_t i = 0; i < c.written.size(); ++i) {
                EXPECT_TRUE(readBytes(tempDir + widen(c.written[i])) == records[i].content)
                    << c.name << " " << c.written[i];
            }
            for (const char* name : c.absent) {
                EXPECT_EQ(GetFileAttributesW((tempDir + widen(name)).c_str()), INVALID_FILE_ATTRIBUTES) << c.name;
            }
        });
        ASSERT_EQ(r.exitCode, 0u) << c.name << ": " << r.err;
        EXPECT_GE(find(dir.logLines(), "extracting files done"), 0) << c.name;
    }
}

// Failures after the directory exists: exit code 1 and the directory is gone,
// except under a language restart, which keeps it.
TEST(Extract, FailuresRemoveTheLauncherTempDir) {
    const std::vector<uint8_t> first = content(7000, 1);
    const std::vector<uint8_t> region =
        plmpack::encodeIncludedFiles({{"a.jar", first}, {"b.jar", content(6001, 2)}});
    const size_t secondContent = 8 + first.size() + 8;  // start of b.jar's bytes
    struct Case {
        const char* name;
        const char* names;
        std::vector<uint8_t> region;
        std::wstring arguments;
        const char* stderrLine;
        std::vector<std::string> logLines;  // "<dir>" stands for the launcher temporary directory
        bool keptDirectory;
    } cases[] = {
        {"content cut short",
         "a.jar;b.jar",
         std::vector<uint8_t>(region.begin(), region.begin() + secondContent + 3000),
         L"",
         "An internal error occurred (error code: 16)",
         {"ERROR: ReadFile failed 0 0 3000", "ERROR: Failed to extract <dir>\\b.jar"},
         false},
        {"length field cut short",
         "a.jar;b.jar",
         std::vector<uint8_t>(region.begin(), region.begin() + 8 + first.size() + 5),
         L"",
         "Internal Error: readLong",
         {"extracting <dir>\\a.jar (size: 7000)"},
         false},
        {"two directory levels",
         "a.jar;x\\y\\z.jar",
         region,
         L"",
         "An internal error occurred (error code: 11)",
         {"creating directory <dir>\\x"},
         false},
        {"language restart keeps the directory",
         "a.jar;b.jar",
         std::vector<uint8_t>(region.begin(), region.begin() + secondContent + 3000),
         L"__twl_lang_restart",
         "An internal error occurred (error code: 16)",
         {"ERROR: Failed to extract <dir>\\b.jar"},
         true},
    };
    for (const Case& c : cases) {
        InstallDir dir;
        ASSERT_TRUE(packRegion(dir, "2", c.names, c.region));
        ProcessResult r = dir.run(c.arguments, withLog());
        EXPECT_EQ(r.exitCode, 1u) << c.name;
        EXPECT_EQ(firstLine(r.err), c.stderrLine) << c.name;

        std::vector<std::string> lines = dir.logLines();
        int at = findPrefix(lines, "Temp dir3: ");
        ASSERT_GE(at, 0) << c.name;
        const std::string launcherDir = lines[at].substr(11);
        for (std::string expected : c.logLines) {
            size_t marker = expected.find("<dir>");
            if (marker != std::string::npos) expected.replace(marker, 5, launcherDir);
            EXPECT_GE(find(lines, expected), 0) << c.name << ": " << expected;
        }
        TempRootState state = tempRootState(dir);
        // The unique file goes with the directory; a language restart keeps both.
        EXPECT_EQ(state.files.size(), c.keptDirectory ? 1u : 0u) << c.name;
        if (c.keptDirectory) {
            ASSERT_EQ(state.dirs.size(), 1u) << c.name;
            EXPECT_TRUE(readBytes(widen(launcherDir) + L"\\a.jar") == first) << c.name;
        } else {
            EXPECT_TRUE(state.dirs.empty()) << c.name;
            EXPECT_GE(find(lines, "emptying " + launcherDir), 0) << c.name;
        }
    }
}

// Names that Windows would turn into a device or into another name are
// skipped with a log line; the files after them still get their own bytes.
TEST(Extract, ReservedNamesAreSkipped) {
    InstallDir dir;
    const char* names = "CON;lib\\nul.jar;a.;b ;Com1.txt;ok.jar;lib\\ok.jar";
    std::vector<plmpack::IncludedFile> records = {
        {"1", content(10, 1)}, {"2", content(6001, 2)}, {"3", content(20, 3)}, {"4", content(5, 4)},
        {"5", content(7, 5)},  {"6", content(300, 6)},  {"7", content(40, 7)}};
    ASSERT_TRUE(packRegion(dir, "7", names, plmpack::encodeIncludedFiles(records)));
    ProcessResult r = dir.runHeld(L"", withLog(), [&](RunningProcess&) {
        TempRootState state = tempRootState(dir);
        ASSERT_EQ(state.dirs.size(), 1u);
        const std::wstring tempDir = dir.tempRoot() + state.dirs[0] + L"\\";
        EXPECT_TRUE(readBytes(tempDir + L"ok.jar") == records[5].content);
        EXPECT_TRUE(readBytes(tempDir + L"lib\\ok.jar") == records[6].content);
        // Nothing else was written: only the two files, the directory for the second and the run marker.
        std::vector<std::wstring> entries = directoryEntries(tempDir);
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::wstring>{L".plmrun", L"lib", L"ok.jar"}));
        EXPECT_EQ(directoryEntries(tempDir + L"lib\\"), std::vector<std::wstring>{L"ok.jar"});
    });
    ASSERT_EQ(r.exitCode, 0u) << r.err;
    std::vector<std::string> lines = dir.logLines();
    for (const char* name : {"CON", "lib\\nul.jar", "a.", "b ", "Com1.txt"}) {
        EXPECT_GE(find(lines, std::string("ERROR: skipping included file ") + name + ": reserved name"), 0) << name;
    }
    EXPECT_GE(find(lines, "extracting files done"), 0);
}

// A link planted in the launcher's directory while the launcher waits for a
// probe: the clean-up at the fatal exit that follows never empties the
// folder the link points to.
TEST(Extract, CleanUpDoesNotFollowLinks) {
    InstallDir dir;
    dir.withRuntime = false;
    JavaHomeLayout hanging;
    hanging.hang = true;  // holds the launcher while the link is planted
    dir.makeJavaHome(L"runtime", hanging);
    dir.config.set(ConfigKey::jvm_search_sequence, "A" + narrow(dir.file(L"runtime")));
    dir.config.addIncludedFile("a.jar", {1, 2, 3});
    dir.makeDir(L"victim");
    dir.write(L"victim\\document.txt", "keep me");
    ASSERT_TRUE(dir.pack());

    // Ends the probe without a version (exit code 0, no output): no runtime
    // is found, so the launcher ends with 83 and cleans up. On an early
    // return too, so that no probe is left hanging.
    auto endProbes = [&dir] {
        for (const std::string& run : dir.javaRuns(L"runtime\\bin")) {
            HANDLE probe = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(std::stoul(run)));
            if (probe == nullptr) continue;
            TerminateProcess(probe, 0);
            CloseHandle(probe);
        }
    };
    struct AtExit {
        std::function<void()> run;
        ~AtExit() { run(); }
    } endProbesAtExit{endProbes};

    RunningProcess launcher;
    ProcessOptions options = dir.options(L"");
    options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
    ASSERT_TRUE(launcher.start(dir.exePath(), options));
    for (int i = 0; i < 1200 && dir.javaRuns(L"runtime\\bin").empty(); ++i) Sleep(50);
    ASSERT_EQ(dir.javaRuns(L"runtime\\bin").size(), 1u);
    TempRootState state = tempRootState(dir);
    ASSERT_EQ(state.dirs.size(), 1u);
    const std::wstring launcherDir = dir.tempRoot() + state.dirs[0];
    const bool planted = makeDirectoryLink(launcherDir + L"\\planted", dir.file(L"victim"));
    struct LinkRemoval {
        std::wstring link;
        ~LinkRemoval() { removeDirectoryLink(link); }
    } removeLinkAtExit{launcherDir + L"\\planted"};
    endProbes();
    ProcessResult r = launcher.wait(60000);
    ASSERT_TRUE(planted) << "no directory link could be made";
    EXPECT_EQ(r.exitCode, 83u) << r.err;
    const std::vector<uint8_t> kept = readBytes(dir.file(L"victim\\document.txt"));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");
    std::vector<std::string> lines = dir.logLines();
    EXPECT_GE(find(lines, "emptying " + narrow(launcherDir)), 0);
    EXPECT_GE(find(lines, "attempting to remove " + narrow(launcherDir) + "\\planted (1)"), 0);
    EXPECT_LT(find(lines, "emptying " + narrow(launcherDir) + "\\planted"), 0);
    EXPECT_EQ(GetFileAttributesW((launcherDir + L"\\a.jar").c_str()), INVALID_FILE_ATTRIBUTES);
}

// ---- What runs leave in the temporary root ----

// Every plm* entry of the private temporary root (logs are twl_nlog_*).
std::vector<std::wstring> leftovers(const InstallDir& dir) {
    std::vector<std::wstring> out;
    for (const std::wstring& name : dir.tempEntries()) {
        if (startsWith(name, L"plm")) out.push_back(name);
    }
    return out;
}

std::string joined(const std::vector<std::wstring>& names) {
    std::string out;
    for (const std::wstring& n : names) out += narrow(n) + " ";
    return out;
}

// A run that is ended with TerminateProcess while main waits: its directory
// (returned, without the root) stays as a killed process leaves it.
std::wstring killedRun(InstallDir& dir) {
    std::wstring made;
    dir.runHeld(L"", ProcessOptions(), [&](RunningProcess& process) {
        TempRootState state = tempRootState(dir);
        ASSERT_EQ(state.dirs.size(), 1u);
        made = state.dirs[0];
        process.kill();
        process.wait(30000);
    });
    return made;
}

InstallDir& withJar(InstallDir& dir) {
    dir.config.addIncludedFile("app.jar", content(7000, 9));
    dir.config.addIncludedFile("lib\\util.jar", content(300, 10));
    return dir;
}

// Normal ends, System.exit among them, remove the directory and its unique file.
TEST(Leftovers, FiveRunsLeaveNothing) {
    InstallDir dir;
    ASSERT_TRUE(withJar(dir).pack());
    const TestJvmHome jvm{dir.file(L"jre\\")};
    for (int run = 0; run < 5; ++run) {
        const bool exits = run % 2 == 1;
        ASSERT_TRUE(jvm.writeScenario(exits ? "main = exit 7\n" : "main = return\n"));
        ProcessResult r = dir.run(L"", withLog());
        EXPECT_EQ(r.exitCode, exits ? 7u : 0u) << run << r.err;
        EXPECT_EQ(leftovers(dir), std::vector<std::wstring>()) << run << ": " << joined(leftovers(dir));
    }
    // The log of the last run says how: "removed" with the directory it made.
    std::vector<std::string> lines = dir.logLines(5);
    int at = findPrefix(lines, "Temp dir3: ");
    ASSERT_GE(at, 0);
    EXPECT_GE(find(lines, "removed " + lines[at].substr(11)), 0);
}

TEST(Leftovers, AKilledRunsDirectoryIsRemovedByTheNextStart) {
    InstallDir dir;
    ASSERT_TRUE(withJar(dir).pack());
    const std::wstring killed = killedRun(dir);
    ASSERT_FALSE(killed.empty());
    ASSERT_TRUE(readBytes(dir.tempRoot() + killed + L"\\app.jar") == content(7000, 9));

    ProcessResult r = dir.run(L"", withLog());
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_EQ(leftovers(dir), std::vector<std::wstring>()) << joined(leftovers(dir));
    const std::string path = narrow(dir.tempRoot() + killed);
    std::vector<std::string> lines = dir.logLines();
    const int removed = find(lines, "removed " + path);
    EXPECT_GE(removed, 0);
    // Before the new run made its own directory.
    EXPECT_LT(removed, findPrefix(lines, "Temp dir3: "));
}

// A second start in the same temporary root leaves the running one's files alone.
TEST(Leftovers, ARunningRunsDirectorySurvivesAnotherStart) {
    InstallDir dir;
    ASSERT_TRUE(withJar(dir).pack());
    InstallDir other;  // the same application elsewhere, with a JVM of its own that does not wait
    ASSERT_TRUE(withJar(other).pack());
    ProcessOptions sameRoot = withLog();
    sameRoot.setEnv[L"TMP"] = sameRoot.setEnv[L"TEMP"] = dir.tempRoot().substr(0, dir.tempRoot().size() - 1);

    std::wstring running;
    ProcessResult first = dir.runHeld(L"", ProcessOptions(), [&](RunningProcess&) {
        TempRootState state = tempRootState(dir);
        ASSERT_EQ(state.dirs.size(), 1u);
        running = dir.tempRoot() + state.dirs[0];
        ProcessResult second = other.run(L"", sameRoot);
        EXPECT_EQ(second.exitCode, 0u) << second.err;
        EXPECT_TRUE(readBytes(running + L"\\app.jar") == content(7000, 9));
        EXPECT_TRUE(readBytes(running + L"\\lib\\util.jar") == content(300, 10));
        EXPECT_EQ(tempRootState(dir).dirs, state.dirs);  // the second run's own directory is gone again
        std::vector<std::string> lines = splitLogLines(dir.logText());
        EXPECT_LT(find(lines, "removed " + narrow(running)), 0);
        EXPECT_LT(find(lines, "emptying " + narrow(running)), 0);
    });
    EXPECT_EQ(first.exitCode, 0u) << first.err;
    EXPECT_EQ(leftovers(dir), std::vector<std::wstring>()) << joined(leftovers(dir));
}

// A link planted in a killed run's directory is removed itself; the folder
// it points to keeps its files.
TEST(Leftovers, APlantedLinkInALeftoverDirectoryIsNotFollowed) {
    InstallDir dir;
    ASSERT_TRUE(withJar(dir).pack());
    dir.makeDir(L"victim");
    dir.write(L"victim\\document.txt", "keep me");
    const std::wstring killed = killedRun(dir);
    ASSERT_FALSE(killed.empty());
    const std::wstring link = dir.tempRoot() + killed + L"\\planted";
    const bool planted = makeDirectoryLink(link, dir.file(L"victim"));
    struct LinkRemoval {
        std::wstring link;
        ~LinkRemoval() { removeDirectoryLink(link); }
    } removeLinkAtExit{link};
    ASSERT_TRUE(planted) << "no directory link could be made";

    ProcessResult r = dir.run(L"", withLog());
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    const std::vector<uint8_t> kept = readBytes(dir.file(L"victim\\document.txt"));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");
    std::vector<std::string> lines = dir.logLines();
    EXPECT_GE(find(lines, "attempting to remove " + narrow(link) + " (1)"), 0);
    EXPECT_LT(find(lines, "emptying " + narrow(link)), 0);
    EXPECT_EQ(GetFileAttributesW((dir.tempRoot() + killed + L"\\app.jar").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The run holds its directory open without delete sharing from its creation
// on: nobody can rename it away and put a link in its place, which the
// clean-up would then empty. The application may read every file in it,
// the run marker too, while another start's exclusive open of the marker fails.
TEST(Leftovers, TheDirectoryOfARunCannotBeRenamedOrRemovedWhileItRuns) {
    InstallDir dir;
    ASSERT_TRUE(withJar(dir).pack());
    std::wstring made;
    ProcessResult r = dir.runHeld(L"", ProcessOptions(), [&](RunningProcess& process) {
        TempRootState state = tempRootState(dir);
        ASSERT_EQ(state.dirs.size(), 1u);
        made = dir.tempRoot() + state.dirs[0];
        EXPECT_FALSE(MoveFileW(made.c_str(), (made + L"-moved").c_str()));
        EXPECT_FALSE(RemoveDirectoryW(made.c_str()));
        for (const wchar_t* name : {L".plmrun", L"app.jar", L"lib\\util.jar"}) {
            HANDLE file = CreateFileW((made + L"\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
            EXPECT_NE(file, INVALID_HANDLE_VALUE) << narrow(name) << " " << GetLastError();
            if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        }
        const std::vector<uint8_t> marker = readBytes(made + L"\\.plmrun");
        ASSERT_EQ(marker.size(), 16u);
        EXPECT_EQ(std::string(marker.begin(), marker.begin() + 8), "plmrun1\n");
        uint64_t pid = 0;
        memcpy(&pid, marker.data() + 8, 8);
        EXPECT_EQ(pid, uint64_t(process.processId()));
        // The sweep's open: a later start sees that the run is going.
        HANDLE exclusive = CreateFileW((made + L"\\.plmrun").c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        EXPECT_EQ(exclusive, INVALID_HANDLE_VALUE);
        if (exclusive != INVALID_HANDLE_VALUE) CloseHandle(exclusive);
        EXPECT_TRUE(readBytes(made + L"\\app.jar") == content(7000, 9));
    });
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_FALSE(made.empty());
    EXPECT_EQ(GetFileAttributesW((made + L"-moved").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(leftovers(dir), std::vector<std::wstring>()) << joined(leftovers(dir));
}

// A folder in the temporary root with a run folder's name and marker that
// this user's launcher did not make (anyone may create folders in a shared
// root) is left alone with everything in it.
TEST(Leftovers, AFolderTheLauncherDidNotMakeIsNotSwept) {
    InstallDir dir;
    ASSERT_TRUE(withJar(dir).pack());
    const std::string user = currentUserSidText();
    ASSERT_FALSE(user.empty());
    struct Case {
        const wchar_t* name;
        std::string sddl;  // empty: the default the root gives
    } cases[] = {
        {L"plm1234.tmp_dir1700000000", ""},
        {L"plm1235.tmp_dir1700000000", "D:P(A;OICI;FA;;;" + user + ")(A;OICI;FA;;;WD)"},
    };
    std::string marker = "plmrun1\n";
    const uint64_t pid = 4242;
    marker.append(reinterpret_cast<const char*>(&pid), 8);
    for (const Case& c : cases) {
        const std::wstring planted = dir.tempRoot() + c.name;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!c.sddl.empty()) {
            ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(widen(c.sddl).c_str(), SDDL_REVISION_1,
                                                                             &descriptor, nullptr));
        }
        SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
        ASSERT_TRUE(CreateDirectoryW(planted.c_str(), descriptor ? &attributes : nullptr));
        if (descriptor) LocalFree(descriptor);
        ASSERT_TRUE(CreateDirectoryW((planted + L"\\zz").c_str(), nullptr));
        ASSERT_TRUE(writeBytes(planted + L"\\.plmrun", marker));
        ASSERT_TRUE(writeBytes(planted + L"\\a00", "bait"));
        ASSERT_TRUE(writeBytes(planted + L"\\zz\\secret.txt", "keep me"));
    }
    ProcessResult r = dir.run(L"", withLog());
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    const std::vector<std::string> lines = dir.logLines();
    for (const Case& c : cases) {
        const std::wstring planted = dir.tempRoot() + c.name;
        EXPECT_EQ(readBytes(planted + L"\\zz\\secret.txt").size(), 7u) << narrow(c.name);
        EXPECT_EQ(readBytes(planted + L"\\a00").size(), 4u) << narrow(c.name);
        EXPECT_EQ(readBytes(planted + L"\\.plmrun").size(), 16u) << narrow(c.name);
        EXPECT_GE(find(lines, narrow(planted) + ": not private"), 0)
            << narrow(c.name);
        EXPECT_LT(findPrefix(lines, "ended run 4242"), 0);
    }
}

// As a real JVM holds the jars it opened until the process ends, the clean-up
// at the end leaves a file in use (and the directory with it); the next
// start removes both.
TEST(Leftovers, AFileStillInUseStaysUntilTheNextStart) {
    InstallDir dir;
    ASSERT_TRUE(withJar(dir).pack());
    HANDLE jar = INVALID_HANDLE_VALUE;
    std::wstring made;
    ProcessResult r = dir.runHeld(L"", withLog(), [&](RunningProcess&) {
        TempRootState state = tempRootState(dir);
        ASSERT_EQ(state.dirs.size(), 1u);
        made = dir.tempRoot() + state.dirs[0];
        jar = CreateFileW((made + L"\\app.jar").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                          nullptr);
    });
    ASSERT_NE(jar, INVALID_HANDLE_VALUE);
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_TRUE(readBytes(made + L"\\app.jar") == content(7000, 9));
    EXPECT_EQ(GetFileAttributesW((made + L"\\lib\\util.jar").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_GE(find(dir.logLines(), narrow(made) + " kept, 1 in use"), 0);
    CloseHandle(jar);

    ProcessResult next = dir.run(L"", withLog());
    EXPECT_EQ(next.exitCode, 0u) << next.err;
    EXPECT_EQ(leftovers(dir), std::vector<std::wstring>()) << joined(leftovers(dir));
}

// ---- The extraction cache ----

// A one-file application with the cache: its content version is the seed.
void useCache(InstallDir& dir, uint32_t seed) {
    dir.config.set(ConfigKey::app_name, "Cache App");
    dir.config.set(ConfigKey::extraction, "1");
    dir.config.set(ConfigKey::vm_options, "-Dtmp=${launcher:sys.tempDir}");
    dir.config.addIncludedFile("app.jar", content(7000, seed));
    dir.config.addIncludedFile("lib\\util.jar", content(300, seed + 1));
    dir.config.set(ConfigKey::included_files_hash, plmpack::includedFilesHash(dir.config.includedFiles));
}

// Logged, with a private per-user data folder (local\ of `owner`).
ProcessOptions cacheOptions(const InstallDir& owner) {
    ProcessOptions options = withLog();
    owner.makeDirs(L"local");
    options.setEnv[L"LOCALAPPDATA"] = owner.file(L"local");
    return options;
}

std::wstring cacheFolder(const InstallDir& owner, const InstallDir& version) {
    const std::string* hash = version.config.get(ConfigKey::included_files_hash);
    return owner.file(L"local\\pluma-cache\\") + widen(cacheFolderName("Cache App", hash ? *hash : ""));
}

uint64_t lastWrite(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

bool cacheHolds(const std::wstring& folder, uint32_t seed) {
    return readBytes(folder + L"\\app.jar") == content(7000, seed) &&
           readBytes(folder + L"\\lib\\util.jar") == content(300, seed + 1);
}

// A pluma-cache root that the launcher did not make for this user (open to
// others, or a link to another folder) is not used: the run extracts into a
// folder of its own, and nothing is written there.
TEST(ExtractionCache, ARootTheLauncherDidNotMakeIsNotUsed) {
    const std::string user = currentUserSidText();
    ASSERT_FALSE(user.empty());
    struct Case {
        const char* name;
        std::string sddl;  // "link": a link to another folder; empty: the default the parent gives
    } cases[] = {
        {"default access", ""},
        {"open to everyone", "D:P(A;OICI;FA;;;" + user + ")(A;OICI;FA;;;WD)"},
        {"a link", "link"},
    };
    for (const Case& c : cases) {
        InstallDir dir;
        useCache(dir, 1);
        ASSERT_TRUE(dir.pack());
        const ProcessOptions options = cacheOptions(dir);
        const std::wstring root = dir.file(L"local\\pluma-cache");
        struct LinkRemoval {
            std::wstring link;
            ~LinkRemoval() {
                if (!link.empty()) removeDirectoryLink(link);
            }
        } removeLinkAtEnd{c.sddl == "link" ? root : L""};
        if (c.sddl == "link") {
            dir.makeDir(L"elsewhere");
            ASSERT_TRUE(makeDirectoryLink(root, dir.file(L"elsewhere"))) << c.name;
        } else {
            PSECURITY_DESCRIPTOR descriptor = nullptr;
            if (!c.sddl.empty()) {
                ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(widen(c.sddl).c_str(),
                                                                                 SDDL_REVISION_1, &descriptor, nullptr));
            }
            SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
            ASSERT_TRUE(CreateDirectoryW(root.c_str(), descriptor ? &attributes : nullptr)) << c.name;
            if (descriptor) LocalFree(descriptor);
        }
        ProcessResult r = dir.run(L"", options);
        ASSERT_EQ(r.exitCode, 0u) << c.name << r.err;
        const std::vector<std::string> lines = dir.logLines();
        // A link is not even opened as a folder of the user's.
        if (c.sddl != "link") {
            EXPECT_GE(find(lines, narrow(root) + ": not private"), 0) << c.name;
        }
        EXPECT_GE(findPrefix(lines, "cache unusable"), 0) << c.name;
        EXPECT_GE(findPrefix(lines, "Temp dir3: "), 0) << c.name;
        EXPECT_EQ(directoryEntries(c.sddl == "link" ? dir.file(L"elsewhere\\") : root + L"\\"),
                  std::vector<std::wstring>())
            << c.name;
    }
}

TEST(ExtractionCache, ASecondStartWritesNoFileAndSaysItUsedTheCache) {
    InstallDir dir;
    useCache(dir, 1);
    ASSERT_TRUE(dir.pack());
    const std::wstring folder = cacheFolder(dir, dir);
    ProcessResult first = dir.run(L"", cacheOptions(dir));
    ASSERT_EQ(first.exitCode, 0u) << first.err;
    EXPECT_TRUE(cacheHolds(folder, 1));
    EXPECT_GE(find(dir.logLines(1), "cache used: 2 of 2 written"), 0) << dir.logText(1);
    // The application is told of the cache folder, its jars are the class path, and no per-run folder was made.
    std::vector<std::wstring> options = dir.transcript().options();
    for (const std::wstring& expected : {L"-Dpluma.tempDir=" + folder, L"-Dtmp=" + folder}) {
        EXPECT_NE(std::find(options.begin(), options.end(), expected), options.end()) << narrow(expected);
    }
    bool onClassPath = false;
    for (const std::wstring& o : options)
        onClassPath = onClassPath || (startsWith(o, L"-Djava.class.path=") && o.find(folder + L"\\app.jar") != o.npos);
    EXPECT_TRUE(onClassPath);
    EXPECT_EQ(leftovers(dir), std::vector<std::wstring>()) << joined(leftovers(dir));
    const uint64_t written = lastWrite(folder + L"\\app.jar");

    ProcessResult second = dir.run(L"", cacheOptions(dir));
    ASSERT_EQ(second.exitCode, 0u) << second.err;
    const std::vector<std::string> lines = dir.logLines(2);
    EXPECT_GE(find(lines, "cache used: 0 of 2 written"), 0) << dir.logText(2);
    EXPECT_LT(findPrefix(lines, "extracting " + narrow(folder)), 0) << dir.logText(2);
    EXPECT_EQ(lastWrite(folder + L"\\app.jar"), written);
    EXPECT_TRUE(cacheHolds(folder, 1));
    // Only the files and the lock: no part of a temporary name is left.
    std::vector<std::wstring> entries = directoryEntries(folder + L"\\");
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::wstring>{L".plmcache", L"app.jar", L"lib"}));
    EXPECT_EQ(leftovers(dir), std::vector<std::wstring>());
}

TEST(ExtractionCache, ADamagedOrMissingCachedFileIsExtractedAgain) {
    InstallDir dir;
    useCache(dir, 1);
    ASSERT_TRUE(dir.pack());
    const std::wstring folder = cacheFolder(dir, dir);
    ASSERT_EQ(dir.run(L"", cacheOptions(dir)).exitCode, 0u);
    struct Damage {
        const char* name;
        std::function<void()> apply;
    } damages[] = {
        {"same size, other bytes", [&] {
             std::vector<uint8_t> other = content(7000, 77);
             ASSERT_TRUE(writeBytes(folder + L"\\app.jar", std::string(other.begin(), other.end())));
         }},
        {"cut short", [&] { ASSERT_TRUE(writeBytes(folder + L"\\app.jar", "PK")); }},
        {"missing", [&] { ASSERT_TRUE(DeleteFileW((folder + L"\\app.jar").c_str())); }},
    };
    int log = 1;
    for (const Damage& d : damages) {
        d.apply();
        ProcessResult r = dir.run(L"", cacheOptions(dir));
        ++log;
        EXPECT_EQ(r.exitCode, 0u) << d.name << r.err;
        EXPECT_GE(find(dir.logLines(log), "cache used: 1 of 2 written"), 0) << d.name << dir.logText(log);
        EXPECT_TRUE(cacheHolds(folder, 1)) << d.name;
    }
}

TEST(ExtractionCache, TwoSimultaneousFirstStartsBothRun) {
    InstallDir dir;
    useCache(dir, 1);
    ASSERT_TRUE(dir.pack());
    ASSERT_TRUE(TestJvmHome{dir.file(L"jre\\")}.writeScenario("transcript = transcript-{pid}.txt\n"));
    ProcessOptions options = dir.options(L"");
    for (const auto& kv : cacheOptions(dir).setEnv) options.setEnv[kv.first] = kv.second;
    RunningProcess a, b;
    ASSERT_TRUE(a.start(dir.exePath(), options));
    ASSERT_TRUE(b.start(dir.exePath(), options));
    const unsigned long ids[] = {a.processId(), b.processId()};
    ProcessResult ra = a.wait(60000), rb = b.wait(60000);
    EXPECT_EQ(ra.exitCode, 0u) << ra.err;
    EXPECT_EQ(rb.exitCode, 0u) << rb.err;
    for (unsigned long id : ids) {
        Transcript t = Transcript::read(dir.file(L"jre\\bin\\server\\transcript-") + std::to_wstring(id) + L".txt");
        EXPECT_FALSE(t.calls("main").empty()) << id;
    }
    const std::wstring folder = cacheFolder(dir, dir);
    EXPECT_TRUE(cacheHolds(folder, 1));
    EXPECT_TRUE(directoryEntries(folder + L"\\", L"*.plmpart*").empty());
    EXPECT_TRUE(directoryEntries(folder + L"\\lib\\", L"*.plmpart*").empty());
}

// A new version of the application gets a folder of its own; the old one
// goes once no run of it uses it any more.
TEST(ExtractionCache, ANewVersionReplacesTheOldFolder) {
    InstallDir older, newer;
    useCache(older, 1);
    useCache(newer, 5);
    ASSERT_TRUE(older.pack());
    ASSERT_TRUE(newer.pack());
    const std::wstring oldFolder = cacheFolder(older, older), newFolder = cacheFolder(older, newer);
    ASSERT_NE(oldFolder, newFolder);
    ASSERT_EQ(older.run(L"", cacheOptions(older)).exitCode, 0u);
    ASSERT_TRUE(cacheHolds(oldFolder, 1));

    // While the old version runs, its folder stays.
    ProcessResult held = older.runHeld(L"", cacheOptions(older), [&](RunningProcess&) {
        ProcessResult r = newer.run(L"", cacheOptions(older));
        EXPECT_EQ(r.exitCode, 0u) << r.err;
        EXPECT_TRUE(cacheHolds(newFolder, 5));
        EXPECT_TRUE(cacheHolds(oldFolder, 1));
    });
    EXPECT_EQ(held.exitCode, 0u) << held.err;

    ProcessResult r = newer.run(L"", cacheOptions(older));
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_EQ(GetFileAttributesW(oldFolder.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(cacheHolds(newFolder, 5));
    const std::vector<std::string> lines = newer.logLines(2);
    EXPECT_GE(find(lines, "old cache " + narrow(oldFolder)), 0) << newer.logText(2);
    EXPECT_GE(find(lines, "removed " + narrow(oldFolder)), 0) << newer.logText(2);

    // That sweep left no other version: the next start lists nothing.
    r = newer.run(L"", cacheOptions(older));
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_GE(find(newer.logLines(3), "old versions swept before"), 0) << newer.logText(3);
}

// A start that has to write a file again sweeps, even after a sweep that
// left no other version; one that finds its folder complete does not.
TEST(ExtractionCache, AStartThatWritesSweepsAgain) {
    InstallDir older, newer;
    useCache(older, 1);
    useCache(newer, 5);
    ASSERT_TRUE(older.pack());
    ASSERT_TRUE(newer.pack());
    const std::wstring oldFolder = cacheFolder(older, older), newFolder = cacheFolder(older, newer);
    ASSERT_EQ(older.run(L"", cacheOptions(older)).exitCode, 0u);

    // The newer version comes while the older one runs, so its folder stays.
    ProcessResult held = older.runHeld(L"", cacheOptions(older), [&](RunningProcess&) {
        ProcessResult r = newer.run(L"", cacheOptions(older));
        EXPECT_EQ(r.exitCode, 0u) << r.err;
    });
    EXPECT_EQ(held.exitCode, 0u) << held.err;
    EXPECT_GE(find(older.logLines(2), "old versions swept before"), 0) << older.logText(2);
    ASSERT_TRUE(cacheHolds(oldFolder, 1));
    ASSERT_TRUE(cacheHolds(newFolder, 5));

    ProcessResult r = older.run(L"", cacheOptions(older));
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_GE(find(older.logLines(3), "old versions swept before"), 0) << older.logText(3);
    EXPECT_TRUE(cacheHolds(newFolder, 5));

    ASSERT_TRUE(DeleteFileW((oldFolder + L"\\app.jar").c_str()));
    r = older.run(L"", cacheOptions(older));
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    const std::vector<std::string> lines = older.logLines(4);
    EXPECT_GE(find(lines, "cache used: 1 of 2 written"), 0) << older.logText(4);
    EXPECT_GE(find(lines, "old cache " + narrow(newFolder)), 0) << older.logText(4);
    EXPECT_EQ(GetFileAttributesW(newFolder.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
