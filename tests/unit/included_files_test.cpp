#include <gtest/gtest.h>

#include <algorithm>

#include "base/limits.h"
#include "config/included_files.h"
#include "format/launcher_data_format.h"
#ifndef _WIN32
#include "support/host_log.h"
#endif

namespace {

TEST(IncludedNames, OnlyThePartBeforeTheFirstBackslashIsADirectory) {
    struct {
        const char* name;
        bool hasDirectory;
        const char* directory;
    } cases[] = {
        {"a.jar", false, ""}, {"lib\\b.jar", true, "lib"}, {"x\\y\\z.jar", true, "x"}, {"\\a", true, ""}};
    for (const auto& c : cases) {
        std::string directory;
        EXPECT_EQ(includedNameDirectory(c.name, directory), c.hasDirectory) << c.name;
        EXPECT_EQ(directory, c.directory) << c.name;
    }
}

TEST(IncludedNames, DevicesAndNamesTheSystemWouldChangeAreReserved) {
    const char* reserved[] = {
        "CON", "con", "Nul", "AUX.jar", "prn.tar.gz", "COM1", "com9.txt", "LPT1", "lpt5.dat", "NUL ", "CON .txt",
        "a.", "a.jar.", "b ", "lib\\CON", "lib\\aux.jar", "COM3\\a.jar", "lib.\\a.jar", "lib \\a.jar", ".",
        "COM0", "LPT0.txt", "com\u00b9", "COM\u00b2.jar", "lpt\u00b3.log", "LPT\u00b9 .txt", "lib\\Com\u00b2",
        "CONIN$", "conout$.txt", "lib\\conin$.log",
    };
    for (const char* name : reserved) EXPECT_TRUE(isReservedIncludedName(name)) << name;
    const char* plain[] = {
        "a.jar", "lib\\b.jar", "CONSOLE", "conx.jar", "NULL", "AUX1", "COM10", "LPT",
        "xCON", "con_.jar", ".hidden", "a b.jar", "lib\\con1.jar", "\\a",
        "com\u2074.txt", "COM\u00b9\u00b9", "lpt\u00b3x", "CONIN", "CONOUT$1", "conin$x.txt",
    };
    for (const char* name : plain) EXPECT_FALSE(isReservedIncludedName(name)) << name;
}

// A source over bytes that records every read it was asked for.
class BytesSource : public CopySource {
public:
    explicit BytesSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    bool read(uint8_t* target, uint32_t n, uint32_t& got) override {
        requests.push_back(n);
        if (failAt >= 0 && int(requests.size()) - 1 == failAt) {
            got = 0;
            return false;
        }
        got = uint32_t(std::min<size_t>(n, bytes_.size() - position_));
        std::copy(bytes_.begin() + position_, bytes_.begin() + position_ + got, target);
        position_ += got;
        return true;
    }
    uint32_t lastError() const override { return 38; }  // reached the end of the file

    std::vector<uint32_t> requests;
    int failAt = -1;  // index of the read that fails

private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};

class BytesTarget : public CopyTarget {
public:
    bool write(const uint8_t* data, uint32_t n, uint32_t& written) override {
        ++calls;
        if (failAt == calls - 1) {
            written = 0;
            return false;
        }
        written = zeroProgress ? 0 : std::min(n, maxPerWrite);
        bytes.insert(bytes.end(), data, data + written);
        return true;
    }
    uint32_t lastError() const override { return 112; }  // disk full

    std::vector<uint8_t> bytes;
    uint32_t maxPerWrite = 0xFFFFFFFFu;
    int failAt = -1;
    bool zeroProgress = false;
    int calls = 0;
};

std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = uint8_t(i * 7 + i / 251);
    return out;
}

std::vector<uint8_t> scrambled(std::vector<uint8_t> bytes) {
    for (auto& b : bytes) b ^= LauncherData::scrambleKey;
    return bytes;
}

#ifndef _WIN32
std::vector<std::wstring> takeLog() {
    std::vector<std::wstring> lines;
    lines.swap(hostLogLines());
    return lines;
}
#endif

TEST(CopyData, ChunksOfTheBufferSizeAndUnscrambled) {
    ASSERT_EQ(kCopyBufferBytes, 6000u);
    struct {
        size_t length;
        std::vector<uint32_t> reads;
    } cases[] = {
        {1, {1}}, {7, {7}}, {13, {13}}, {6000, {6000}}, {6001, {6000, 1}}, {12000, {6000, 6000}},
        {18005, {6000, 6000, 6000, 5}}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> content = pattern(c.length);
        BytesSource source(scrambled(content));
        BytesTarget target;
        EXPECT_EQ(copyData(source, target, int64_t(c.length), true), kExtractDone) << c.length;
        EXPECT_EQ(source.requests, c.reads) << c.length;
        EXPECT_TRUE(target.bytes == content) << c.length;
    }
}

TEST(CopyData, WithoutUnscrambleTheBytesStayAsTheyAre) {
    BytesSource source(pattern(700));
    BytesTarget target;
    EXPECT_EQ(copyData(source, target, 700, false), kExtractDone);
    EXPECT_TRUE(target.bytes == pattern(700));
}

TEST(CopyData, ZeroLengthReadsNothing) {
    BytesSource source(pattern(10));
    BytesTarget target;
    EXPECT_EQ(copyData(source, target, 0, true), kExtractDone);
    EXPECT_TRUE(source.requests.empty());
    EXPECT_EQ(target.calls, 0);
}

TEST(CopyData, PartialWritesAreRepeatedUntilTheChunkIsOut) {
    BytesSource source(scrambled(pattern(6001)));
    BytesTarget target;
    target.maxPerWrite = 1000;
    EXPECT_EQ(copyData(source, target, 6001, true), kExtractDone);
    EXPECT_EQ(target.calls, 7);
    EXPECT_TRUE(target.bytes == pattern(6001));
}

#ifndef _WIN32
TEST(CopyData, ShortContentIsAReadFailure) {
    struct {
        const char* name;
        size_t available;
        int64_t length;
        int failAt;
        const wchar_t* line;
    } cases[] = {
        {"ends inside the first chunk", 4000, 6000, -1, L"ERROR: ReadFile failed 0 0 4000"},
        {"ends inside the second chunk", 7000, 13000, -1, L"ERROR: ReadFile failed 0 0 7000"},
        {"nothing there", 0, 5, -1, L"ERROR: ReadFile failed 0 0 0"},
        {"the second read fails", 20000, 13000, 1, L"ERROR: ReadFile failed 0 38 6000"},
    };
    for (const auto& c : cases) {
        takeLog();
        BytesSource source(scrambled(pattern(c.available)));
        source.failAt = c.failAt;
        BytesTarget target;
        EXPECT_EQ(copyData(source, target, c.length, true), kExtractReadFailed) << c.name;
        EXPECT_EQ(takeLog(), std::vector<std::wstring>{c.line}) << c.name;
        // What was read is written: the partial file holds the leading bytes.
        std::vector<uint8_t> expected = pattern(c.available);
        expected.resize(std::min<size_t>(expected.size(), target.bytes.size()));
        EXPECT_TRUE(target.bytes == expected) << c.name;
    }
}

TEST(CopyData, AFailedWriteStopsTheCopy) {
    takeLog();
    BytesSource source(pattern(9000));
    BytesTarget target;
    target.maxPerWrite = 2500;
    target.failAt = 1;  // after 2500 of the first chunk's 6000 bytes
    EXPECT_EQ(copyData(source, target, 9000, false), kExtractWriteFailed);
    EXPECT_EQ(takeLog(), std::vector<std::wstring>{L"ERROR: WriteFile failed 3500 112"});
    EXPECT_EQ(source.requests.size(), 1u);

    // A write that claims success but takes nothing would never end.
    BytesSource again(pattern(10));
    BytesTarget stuck;
    stuck.zeroProgress = true;
    EXPECT_EQ(copyData(again, stuck, 10, false), kExtractWriteFailed);
    EXPECT_EQ(takeLog(), std::vector<std::wstring>{L"ERROR: WriteFile failed 10 112"});
}
#endif

}  // namespace
