// Included files through the real launcher: packed after the data block,
// extracted byte for byte into the launcher temporary directory, and the
// directory removed again when the launcher ends with an error.
#include <windows.h>

#include <gtest/gtest.h>

#include "format/config_keys.h"
#include "support/install_dir.h"
#include "support/text.h"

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

    ProcessResult r = dir.run(L"", withLog());
    ASSERT_EQ(r.exitCode, 0u) << r.err;

    // A normal return leaves the directory and its files for the Java side.
    TempRootState state = tempRootState(dir);
    ASSERT_EQ(state.dirs.size(), 1u);
    ASSERT_EQ(state.files.size(), 1u);
    EXPECT_EQ(state.dirs[0].rfind(state.files[0] + L"_dir", 0), 0u);
    EXPECT_EQ(readBytes(dir.tempRoot() + state.files[0]).size(), 0u);
    const std::wstring tempDir = dir.tempRoot() + state.dirs[0];
    seed = 1;
    for (const File& f : files) {
        std::vector<uint8_t> expected = content(f.size, seed++);
        std::wstring path = tempDir + L"\\" + widen(f.name);
        if (f.size == 0) {
            EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << f.name;
        } else {
            EXPECT_TRUE(readBytes(path) == expected) << f.name;
        }
    }

    const std::string root = narrow(dir.tempRoot());
    const std::string launcherDir = narrow(tempDir);
    std::vector<std::string> lines = dir.logLines();
    int at = find(lines, "extracting files");
    ASSERT_GE(at, 0);
    const std::vector<std::string> expected = {
        "Included files: 5",
        "tempPath is " + root,
        "tempFile is " + root + narrow(state.files[0]),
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
        ProcessResult r = dir.run(L"", withLog());
        ASSERT_EQ(r.exitCode, 0u) << c.name << ": " << r.err;
        TempRootState state = tempRootState(dir);
        ASSERT_EQ(state.dirs.size(), 1u) << c.name;
        const std::wstring tempDir = dir.tempRoot() + state.dirs[0] + L"\\";
        for (size_t i = 0; i < c.written.size(); ++i) {
            EXPECT_TRUE(readBytes(tempDir + widen(c.written[i])) == records[i].content) << c.name << " " << c.written[i];
        }
        for (const char* name : c.absent) {
            EXPECT_EQ(GetFileAttributesW((tempDir + widen(name)).c_str()), INVALID_FILE_ATTRIBUTES) << c.name;
        }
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
        EXPECT_EQ(state.files.size(), 1u) << c.name;  // the unique file stays in every case
        if (c.keptDirectory) {
            ASSERT_EQ(state.dirs.size(), 1u) << c.name;
            EXPECT_TRUE(readBytes(widen(launcherDir) + L"\\a.jar") == first) << c.name;
        } else {
            EXPECT_TRUE(state.dirs.empty()) << c.name;
            EXPECT_GE(find(lines, "emptying " + launcherDir), 0) << c.name;
        }
    }
}

}  // namespace
