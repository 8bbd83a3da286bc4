// Records of the included-files region through real file handles.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/process_state.h"
#include "base/scoped_handle.h"
#include "config/extract.h"
#include "format/launcher_data_format.h"
#include "log_capture.h"
#include "support/install_dir.h"

namespace {

class ExtractRecord : public ::testing::Test {
protected:
    void SetUp() override {
        char buffer[MAX_PATH];
        GetTempPathA(MAX_PATH, buffer);
        dir_ = std::string(buffer) + "pluma-unit-extract-" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(dir_.c_str(), nullptr);
    }
    void TearDown() override {
        removeTree(dir_);
        launcherTempDir.clear();
    }

    static void appendRecord(std::string& region, int64_t length, const std::string& content) {
        for (int i = 0; i < 8; ++i) region.push_back(char(uint64_t(length) >> (8 * i)));
        for (char c : content) region.push_back(char(uint8_t(c) ^ LauncherData::scrambleKey));
    }

    void writeFile(const std::string& name, const std::string& bytes) {
        ScopedHandle file(CreateFileA((dir_ + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file.valid());
        DWORD written = 0;
        ASSERT_TRUE(bytes.empty() || WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr));
    }

    std::string readFile(const std::string& name) {
        ScopedHandle file(CreateFileA((dir_ + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
        if (!file.valid()) return "<missing>";
        std::string bytes(1 << 16, '\0');
        DWORD got = 0;
        ReadFile(file.get(), &bytes[0], DWORD(bytes.size()), &got, nullptr);
        bytes.resize(got);
        return bytes;
    }

    ScopedHandle open(const std::string& name) {
        return ScopedHandle(
            CreateFileA((dir_ + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    }

    static DWORD position(HANDLE file) { return SetFilePointer(file, 0, nullptr, FILE_CURRENT); }

    std::string dir_;
};

TEST_F(ExtractRecord, ReplacesAnExistingFileAndSkipsEmptyRecords) {
    std::string region;
    appendRecord(region, 5, "fresh");
    appendRecord(region, 0, "");
    appendRecord(region, -7, "");
    appendRecord(region, 3, "end");
    writeFile("region", region);
    writeFile("out.jar", "an older and much longer content");

    ScopedHandle file = open("region");
    ASSERT_TRUE(file.valid());
    EXPECT_EQ(extractIncludedFile(file.get(), dir_ + "out.jar"), kExtractDone);
    EXPECT_EQ(readFile("out.jar"), "fresh");
    EXPECT_EQ(position(file.get()), 13u);
    // Zero and negative lengths: no file, no content, the next record follows the length field.
    EXPECT_EQ(extractIncludedFile(file.get(), dir_ + "empty.jar"), kExtractDone);
    EXPECT_EQ(extractIncludedFile(file.get(), dir_ + "negative.jar"), kExtractDone);
    EXPECT_EQ(readFile("empty.jar"), "<missing>");
    EXPECT_EQ(readFile("negative.jar"), "<missing>");
    EXPECT_EQ(position(file.get()), 29u);
    EXPECT_EQ(extractIncludedFile(file.get(), dir_ + "out.jar"), kExtractDone);
    EXPECT_EQ(readFile("out.jar"), "end");
}

TEST_F(ExtractRecord, ContentCutShortLeavesAClosedPartialFile) {
    std::string region;
    appendRecord(region, 10, "only6b");
    writeFile("region", region);
    ScopedHandle file = open("region");
    LogCapture log;
    EXPECT_EQ(extractIncludedFile(file.get(), dir_ + "out.jar"), kExtractReadFailed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"extracting " + dir_ + "out.jar (size: 10)",
                                                      "ERROR: ReadFile failed 0 0 6"}));
    EXPECT_EQ(readFile("out.jar"), "only6b");
    // Closed again: the clean-up at exit can delete it.
    EXPECT_TRUE(DeleteFileA((dir_ + "out.jar").c_str()));
}

TEST_F(ExtractRecord, CopyFileDataReportsReadAndWriteFailures) {
    writeFile("region", std::string(100, 'x'));
    writeFile("readonly", "");
    {
        ScopedHandle source = open("region");
        ScopedHandle target = open("readonly");  // opened for reading only: every write fails
        LogCapture log;
        EXPECT_EQ(copyFileData(source.get(), target.get(), 50, false), kExtractWriteFailed);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"ERROR: WriteFile failed 50 5"});  // access denied
    }
    ScopedHandle source = open("region");
    ScopedHandle target(
        CreateFileA((dir_ + "out.jar").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    EXPECT_EQ(copyFileData(source.get(), target.get(), 60, false), kExtractDone);
    LogCapture log;
    EXPECT_EQ(copyFileData(source.get(), target.get(), 60, false), kExtractReadFailed);  // 40 left
    EXPECT_EQ(log.lines(), std::vector<std::string>{"ERROR: ReadFile failed 0 0 40"});
    target.reset();
    EXPECT_EQ(readFile("out.jar"), std::string(100, 'x'));
}

TEST_F(ExtractRecord, RecordsFollowTheNamesUpToTheCount) {
    struct Case {
        const char* name;
        int count;
        const char* names;
        std::vector<std::pair<const char*, const char*>> files;  // name, expected content
        uint32_t position;  // after the last record handled
    } cases[] = {
        {"fewer names than the count", 3, "a.jar;b.jar", {{"a.jar", "first"}, {"b.jar", "second"}}, 5 + 13 + 14},
        {"separator runs and a directory", 2, ";a.jar;;lib\\b.jar;", {{"a.jar", "first"}, {"lib\\b.jar", "second"}},
         5 + 13 + 14},
        {"names beyond the count", 1, "a.jar;b.jar;c.jar", {{"a.jar", "first"}}, 5 + 13},
    };
    std::string region = "junk!";  // the records start behind other bytes
    appendRecord(region, 5, "first");
    appendRecord(region, 6, "second");
    appendRecord(region, 5, "third");
    writeFile("region", region);
    for (const Case& c : cases) {
        const std::string out = dir_ + "out-" + std::to_string(&c - cases);
        ASSERT_TRUE(CreateDirectoryA(out.c_str(), nullptr));
        launcherTempDir = out;
        unextractedPosition = 0;
        ScopedHandle file = open("region");
        SetFilePointer(file.get(), 5, nullptr, FILE_BEGIN);
        LogCapture log;
        EXPECT_EQ(extractRecords(file.get(), c.count, c.names), kExtractDone) << c.name;
        std::vector<std::string> expected;
        for (const auto& f : c.files) {
            std::string name = f.first;
            if (name.find('\\') != std::string::npos) {
                expected.push_back("creating directory " + out + "\\" + name.substr(0, name.find('\\')));
            }
            expected.push_back("extracting " + out + "\\" + name + " (size: " + std::to_string(std::string(f.second).size()) + ")");
        }
        EXPECT_EQ(log.lines(), expected) << c.name;
        EXPECT_EQ(unextractedPosition, c.position) << c.name;
        for (const auto& f : c.files) {
            EXPECT_EQ(readFile("out-" + std::to_string(&c - cases) + "\\" + f.first), f.second) << c.name;
        }
        EXPECT_EQ(readFile("out-" + std::to_string(&c - cases) + "\\c.jar"), "<missing>") << c.name;
    }
}

}  // namespace
