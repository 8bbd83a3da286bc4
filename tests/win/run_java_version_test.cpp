// Running a java.exe with -version: the first line of its standard error
// gives the version, a failed or hanging run gives none, and only a failed
// exit code marks the executable in the cache.
#include "jvm/java_probe.h"
#include "jvm/probe_text.h"
#include "jvm_test_support.h"
#include "support/fixtures.h"

namespace {

class RunJavaVersion : public JvmTest {
protected:
    // Probes the stand-in of a fresh home that writes these lines.
    bool probe(const JavaHomeLayout& layout, std::string& version, unsigned long timeoutMs = kJavaVersionTimeoutMs) {
        const std::wstring home = L"home" + std::to_wstring(homes_++);
        javaExe = dir.makeJavaHome(home, layout);
        binDir = home + L"\\bin";
        return runJavaVersion(narrow(javaExe), 0x01D0203040506070ull, version, timeoutMs);
    }
    std::wstring javaExe;
    std::wstring binDir;

private:
    int homes_ = 0;
};

// Every line of the fixture, printed by the stand-in and read back by the probe.
TEST_F(RunJavaVersion, FirstLinesOfRealRuntimes) {
    auto cases = fixtureTable("java-version-lines.txt");
    ASSERT_GE(cases.size(), 10u);
    for (const auto& c : cases) {
        JavaHomeLayout layout;
        layout.errorLines = {c[1]};
        std::string version = "untouched";
        bool read = probe(layout, version);
        EXPECT_EQ(read, c[0] != "-") << c[1];
        EXPECT_EQ(version, read ? c[0] : "untouched") << c[1];
        EXPECT_EQ(dir.javaRuns(binDir).size(), 1u) << c[1];
    }
}

// Whole outputs captured from runtimes, a JVM notice before the version included.
TEST_F(RunJavaVersion, CapturedOutputs) {
    auto files = fixtureFiles("java-version-output");
    ASSERT_GE(files.size(), 3u);
    for (const std::string& file : files) {
        JavaHomeLayout layout;
        std::string text = fixtureText(file);
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            layout.errorLines.push_back(text.substr(start, end - start));
        }
        std::string name = file.substr(file.find('/') + 1);
        name = name.substr(0, name.size() - 4);
        const bool expected = name.rfind("none-", 0) != 0;
        std::string version;
        LogCapture log;
        EXPECT_EQ(probe(layout, version), expected) << file;
        if (expected) {
            EXPECT_EQ(version, name) << file;
            EXPECT_TRUE(contains(log.lines(), "Java version: " + name)) << file;
        } else {
            EXPECT_EQ(log.lines(), (std::vector<std::string>{"Exit Code 0"})) << file;
        }
    }
}

// The executable is the program and its quoted long path the first argument.
TEST_F(RunJavaVersion, QuotedCommandLineAndLogLines) {
    JavaHomeLayout layout;
    layout.errorLines = {"java version \"1.8.0_151\""};
    std::string version;
    LogCapture log;
    ASSERT_TRUE(probe(layout, version));
    EXPECT_EQ(version, "1.8.0_151");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Exit Code 0", "Java version: 1.8.0_151"}));
    auto runs = dir.javaRuns(binDir);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].substr(runs[0].find(' ') + 1), "\"" + narrow(javaExe) + "\" -version");
    // A successful run leaves the cache to the caller and no scratch file behind.
    EXPECT_FALSE(cacheEntryOf(javaExe).exists);
    EXPECT_EQ(strayTempFiles(), std::vector<std::wstring>());
}

// The line is read into a buffer of 100 characters: a longer one is cut, and
// a version that runs to the cut ends there.
TEST_F(RunJavaVersion, FirstLineIsCutAtItsBuffer) {
    JavaHomeLayout layout;
    std::string longVersion(120, '7');
    layout.errorLines = {"java version \"" + longVersion + "\""};
    std::string version;
    ASSERT_TRUE(probe(layout, version));
    EXPECT_EQ(version, longVersion.substr(0, kVersionLineChars - 1 - 14));
}

TEST_F(RunJavaVersion, NonZeroExitMarksTheCache) {
    JavaHomeLayout layout;
    layout.errorLines = {"java version \"1.8.0_151\""};
    layout.exitCode = 3;
    std::string version = "untouched";
    LogCapture log;
    EXPECT_FALSE(probe(layout, version));
    EXPECT_EQ(version, "untouched");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Exit Code 3"}));
    CacheEntry entry = cacheEntryOf(javaExe);
    ASSERT_TRUE(entry.exists);
    EXPECT_EQ(entry.time, fileTimeBytes(0x01D0203040506070ull));
    EXPECT_EQ(entry.version, "1.0.0");
    EXPECT_EQ(strayTempFiles(), std::vector<std::wstring>());
}

// The limit is shortened here; the launcher itself always waits the full time.
TEST_F(RunJavaVersion, HangingProbeIsTerminatedAndNotCached) {
    JavaHomeLayout layout;
    layout.errorLines = {"java version \"1.8.0_151\""};
    layout.hang = true;
    std::string version = "untouched";
    LogCapture log;
    EXPECT_FALSE(probe(layout, version, 1000));
    EXPECT_EQ(version, "untouched");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Exit Code 259", "Terminating process"}));
    EXPECT_FALSE(cacheEntryOf(javaExe).exists);
    // The output file could only be deleted once the probe had let go of it.
    EXPECT_EQ(strayTempFiles(), std::vector<std::wstring>());

    // A probe that got as far as recording its start has ended, with the code it was terminated with.
    auto runs = dir.javaRuns(binDir);
    ASSERT_LE(runs.size(), 1u);
    if (runs.empty()) return;
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(std::stoul(runs[0])));
    if (process == nullptr) return;  // gone entirely
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0) << "the probe is still running";
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    EXPECT_EQ(code, 1u);
    CloseHandle(process);
}

TEST_F(RunJavaVersion, MissingExecutable) {
    const std::string missing = narrow(dir.file(L"nowhere\\bin\\java.exe"));
    std::string version = "untouched";
    LogCapture log;
    EXPECT_FALSE(runJavaVersion(missing, 1, version));
    EXPECT_EQ(version, "untouched");
    auto lines = log.allLines();
    ASSERT_EQ(lines.size(), 3u);
    // The output goes to a fresh temporary file name, named in the failure line.
    ASSERT_EQ(lines[1].rfind("tempFile is ", 0), 0u) << lines[1];
    const std::string tempFile = lines[1].substr(12);
    EXPECT_EQ(lowerNarrow(widen(tempFile)).rfind(lowerNarrow(testTempRoot()), 0), 0u) << tempFile;
    // Named as the program, a java.exe in a missing folder is a path not found.
    EXPECT_EQ(lines[2], "Could not create process \"" + missing + "\" -version > " + tempFile + " (error 3)");
    // Nothing cached, nothing left in the temporary root.
    EXPECT_FALSE(cacheEntryOf(widen(missing)).exists);
    EXPECT_EQ(strayTempFiles(), std::vector<std::wstring>());
}

TEST_F(RunJavaVersion, NoOutputFailsWithoutMarking) {
    JavaHomeLayout layout;  // writes nothing, exits with 0
    std::string version = "untouched";
    EXPECT_FALSE(probe(layout, version));
    EXPECT_EQ(version, "untouched");
    EXPECT_FALSE(cacheEntryOf(javaExe).exists);
}

}  // namespace
