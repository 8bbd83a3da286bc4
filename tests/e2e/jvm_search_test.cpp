// Holds the registry lock (tests/e2e/CMakeLists.txt): the search reads the
// JavaSoft keys and the located runtimes, which other tests write.
// The JVM search as the launcher walks it: the order of its sources, the
// version test and the fallback pass, and the message that fits how the last
// accepted runtime was found.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "format/config_keys.h"
#include "support/install_dir.h"
#include "support/test_jvm.h"

namespace {

// The positions of lines that begin with these texts, in log order.
std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines,
                                           const std::vector<std::string>& prefixes) {
    std::vector<std::string> found;
    for (const auto& line : lines) {
        for (const auto& prefix : prefixes) {
            if (line.rfind(prefix, 0) == 0) {
                found.push_back(line);
                break;
            }
        }
    }
    return found;
}

ProcessOptions logOn() {
    ProcessOptions options;
    options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
    return options;
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), ::tolower);
    return text;
}

std::wstring systemPath() {
    wchar_t windows[MAX_PATH];
    UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    std::wstring dir(windows, n);
    return dir + L"\\system32;" + dir;
}

class JvmSearch : public ::testing::Test {
protected:
    void SetUp() override {
        dir.withRuntime = false;
        dir.config.set(ConfigKey::jvm_search_sequence, "B.\\jre;Y;EJAVA_HOME;EJDK_HOME;");
        dir.config.set(ConfigKey::min_java_version, "1.7");
    }
    InstallDir dir;
};

TEST_F(JvmSearch, ExampleSequenceVisitsItsSourcesInOrder) {
    ASSERT_TRUE(dir.pack());
    ProcessResult r = dir.run(L"", logOn());
    EXPECT_EQ(r.exitCode, 83u);
    std::vector<std::string> order = linesStartingWith(
        dir.logLines(), {"Searching for a JVM", "Testing location", "Testing relative location", "checking app id",
                         "Search sequence finished", "ERROR: No JVM found"});
    std::vector<std::string> expected = {
        "Searching for a JVM",
        "Testing location .\\jre (type B)",
        "Testing location  (type Y)",
        "Testing location JAVA_HOME (type E)",
        "Testing location JDK_HOME (type E)",
        "Testing relative location .\\jre",
    };
    ASSERT_GE(order.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + expected.size()), expected);
    // Previous installations, user then machine, each in both registry views.
    EXPECT_EQ(std::count_if(order.begin(), order.end(),
                            [](const std::string& l) { return l.rfind("checking app id", 0) == 0; }),
              4);
    EXPECT_EQ(order[order.size() - 2], "Search sequence finished");
    EXPECT_EQ(order.back(), "ERROR: No JVM found");
    EXPECT_NE(r.err.find("needs Java (64-bit), but no suitable Java runtime was found"), std::string::npos) << r.err;
}

TEST_F(JvmSearch, UnknownLettersAreLoggedAndSkipped) {
    dir.config.set(ConfigKey::jvm_search_sequence, "Xsomething;;Q;");
    ASSERT_TRUE(dir.pack());
    ProcessResult r = dir.run(L"", logOn());
    EXPECT_EQ(r.exitCode, 83u);
    std::vector<std::string> lines = dir.logLines();
    EXPECT_TRUE(contains(lines, "Testing location something (type X)"));
    EXPECT_TRUE(contains(lines, "Testing location  (type Q)"));
    EXPECT_TRUE(linesStartingWith(lines, {"Testing relative location"}).empty());
}

TEST_F(JvmSearch, OutOfRangeRuntimeIsTakenOnlyByTheFallback) {
    dir.makeJavaHome(L"jre", "java version \"1.6.0_45\"");
    ASSERT_TRUE(dir.pack());
    ProcessResult r = dir.run(L"", logOn());
    // Nothing loads (the home has no VM library): the message names the location.
    EXPECT_EQ(r.exitCode, 83u);
    std::vector<std::string> lines = dir.logLines();
    std::vector<std::string> order =
        linesStartingWith(lines, {"Testing location .\\jre", "Testing relative location", "Trying to load JVM-DLL from",
                                  "checkJavaExe returning"});
    std::string javaExe = narrow(dir.file(L"jre\\bin\\java.exe"));
    std::transform(javaExe.begin(), javaExe.end(), javaExe.begin(), ::tolower);
    ASSERT_GE(order.size(), 5u);
    EXPECT_EQ(order[0], "Testing location .\\jre (type B)");
    EXPECT_EQ(order[1], "checkJavaExe returning 0");
    EXPECT_EQ(order[2], "Testing relative location .\\jre");
    EXPECT_EQ(order[3], "checkJavaExe returning 0");
    EXPECT_EQ(order[4], "Trying to load JVM-DLL from " + javaExe);
    EXPECT_TRUE(contains(lines, javaExe + " exists"));
    EXPECT_NE(r.err.find("The JVM found at .\\jre is damaged."), std::string::npos) << r.err;
}

TEST_F(JvmSearch, EachFailureShowsTheMessageOfItsSource) {
    struct Case {
        const char* name;
        const char* sequence;
        const char* expected;  // in the message on standard error
    } cases[] = {
        {"location", "Aruntime", "The JVM found at runtime is damaged."},
        {"environment", "EMY_JAVA", "The MY_JAVA environment variable does not\npoint to a working 64-bit JDK or JRE."},
        {"nothing", "Anowhere", "needs Java (64-bit), but no suitable Java runtime was found"},
    };
    for (const Case& c : cases) {
        InstallDir d;
        d.withRuntime = false;
        d.config.set(ConfigKey::jvm_search_sequence, c.sequence);
        d.makeJavaHome(L"runtime", "openjdk version \"11.0.2\" 2019-01-15 LTS");
        ASSERT_TRUE(d.pack());
        ProcessOptions options = logOn();
        options.setEnv[L"MY_JAVA"] = d.file(L"runtime");
        ProcessResult r = d.run(L"", options);
        EXPECT_EQ(r.exitCode, 83u) << c.name;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.name << ": " << r.err;
    }
}

TEST_F(JvmSearch, PathIsRestoredAfterAFailedLoad) {
    dir.config.set(ConfigKey::jvm_search_sequence, "Aruntime");
    dir.makeJavaHome(L"runtime", "openjdk version \"17.0.15\" 2025-04-15");
    ASSERT_TRUE(dir.pack());
    ProcessResult r = dir.run(L"", logOn());
    EXPECT_EQ(r.exitCode, 83u);
    std::vector<std::string> lines = dir.logLines();
    const std::string nativeLine = "Setting PATH (native libs) ";
    std::vector<std::string> native = linesStartingWith(lines, {nativeLine});
    ASSERT_EQ(native.size(), 1u);
    const std::string before = native[0].substr(nativeLine.size());
    std::vector<std::string> settings;
    for (const auto& line : linesStartingWith(lines, {"Setting PATH "})) {
        if (line.rfind(nativeLine, 0) != 0) settings.push_back(line);
    }
    // Each attempt adds its bin directory at the end and takes it back again:
    // the runtime's bin and its private runtime, in both passes of the search.
    std::string bin = narrow(dir.file(L"runtime\\bin"));
    std::transform(bin.begin(), bin.end(), bin.begin(), ::tolower);
    ASSERT_EQ(settings.size(), 8u);
    for (size_t i = 0; i < settings.size(); i += 2) {
        EXPECT_EQ(settings[i].rfind("Setting PATH " + before + ";" + bin, 0), 0u) << settings[i];
        EXPECT_EQ(settings[i + 1], "Setting PATH " + before);
    }
}

// The S entry: java.exe in the absolute entries of PATH, never in the
// current directory (the folder a document was opened from), which would
// run that java.exe and load the jvm.dll beside it.
TEST_F(JvmSearch, SearchPathEntryNeverLooksInTheCurrentDirectory) {
    struct Case {
        const char* name;
        std::wstring cwd;   // relative to the install directory
        // PATH entries in front of the system folders; "<bin>" stands for the
        // runtime's bin, "<root>" for the install directory without its drive.
        std::wstring path;
        bool found;
    } cases[] = {
        {"only in the current directory", L"docs\\bin", L"", false},
        {"relative and empty entries", L"docs", L"bin;.\\bin;;.;", false},
        {"an entry relative to the drive's root", L"docs", L"<root>docs\\bin;", false},
        {"an absolute entry", L"", L"<bin>;", true},
    };
    auto replace = [](std::wstring& text, const std::wstring& token, const std::wstring& value) {
        const size_t at = text.find(token);
        if (at != std::wstring::npos) text.replace(at, token.size(), value);
    };
    for (const Case& c : cases) {
        InstallDir d;
        d.withRuntime = false;
        d.config.set(ConfigKey::jvm_search_sequence, "S");
        d.makeJavaHome(L"docs", "openjdk version \"17.0.15\" 2025-04-15");
        ASSERT_TRUE(TestJvmHome{d.file(L"docs\\")}.install());
        ASSERT_TRUE(d.pack());
        ProcessOptions options = logOn();
        std::wstring path = c.path;
        replace(path, L"<bin>", d.file(L"docs\\bin"));
        replace(path, L"<root>", d.path().substr(2));
        options.setEnv[L"PATH"] = path + systemPath();
        options.workingDirectory = d.file(c.cwd);
        ProcessResult r = d.run(L"", options);
        std::vector<std::string> lines = d.logLines();
        EXPECT_TRUE(contains(lines, "Testing location  (type S)")) << c.name;
        if (c.found) {
            EXPECT_EQ(r.exitCode, 0u) << c.name << ": " << r.err;
            EXPECT_EQ(d.javaRuns(L"docs\\bin").size(), 1u) << c.name;
            EXPECT_TRUE(contains(lines, "Loading of JVM-DLL successful")) << c.name;
        } else {
            EXPECT_EQ(r.exitCode, 83u) << c.name;
            EXPECT_TRUE(d.javaRuns(L"docs\\bin").empty()) << c.name;
            EXPECT_FALSE(d.exists(L"docs\\bin\\server\\testjvm-transcript.txt")) << c.name;
        }
    }
}

// The version probe names java.exe as the program and quotes it: a path with
// a blank is never split, short names or not.
TEST_F(JvmSearch, ProbeStartsJavaExeByItsQuotedPath) {
    dir.config.set(ConfigKey::jvm_search_sequence, "B.\\my apps\\jre");
    dir.makeJavaHome(L"my apps\\jre", "openjdk version \"17.0.15\" 2025-04-15");
    ASSERT_TRUE(TestJvmHome{dir.file(L"my apps\\jre\\")}.install());
    ASSERT_TRUE(dir.pack());
    ProcessResult r = dir.run(L"", logOn());
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    std::vector<std::string> runs = dir.javaRuns(L"my apps\\jre\\bin");
    ASSERT_EQ(runs.size(), 1u);
    const std::string javaExe = lowerCase(narrow(dir.file(L"my apps\\jre\\bin\\java.exe")));
    EXPECT_EQ(runs[0].substr(runs[0].find(' ') + 1), "\"" + javaExe + "\" -version");
}

// The files the temporary root holds, by name.
std::vector<std::wstring> filesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(entry.cFileName);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return names;
}

// A GUI launcher started as Explorer starts it (no standard handles, no
// console) probes a new runtime and leaves no file of the probe behind, as
// it does with standard handles.
TEST_F(JvmSearch, TheProbeLeavesNoFileBehindWithOrWithoutStandardHandles) {
    for (StandardHandles handles : {StandardHandles::None, StandardHandles::Capture}) {
        InstallDir gui;
        gui.withRuntime = false;
        gui.config.set(ConfigKey::jvm_search_sequence, "B.\\jre");
        gui.config.set(ConfigKey::min_java_version, "1.7");
        gui.config.set(ConfigKey::app_type, "1");
        gui.makeJavaHome(L"jre", "openjdk version \"17.0.15\" 2025-04-15");
        ASSERT_TRUE(TestJvmHome{gui.file(L"jre\\")}.install());
        ASSERT_TRUE(gui.pack());
        // A new runtime: no version cached from an earlier run of the same folder.
        std::wstring key = gui.file(L"jre\\bin\\java.exe");
        for (wchar_t& c : key) c = c == L'\\' ? L'/' : wchar_t(towlower(c));
        RegDeleteKeyW(HKEY_CURRENT_USER, (L"SOFTWARE\\orvelcraft\\pluma\\jvms\\" + key).c_str());
        ProcessOptions options;
        options.handles = handles;
        options.detached = handles == StandardHandles::None;
        options.inheritHandles = handles != StandardHandles::None;
        ProcessResult r = gui.run(L"", options);
        EXPECT_EQ(r.exitCode, 0u) << r.err;
        ASSERT_EQ(gui.javaRuns(L"jre\\bin").size(), 1u);
        EXPECT_EQ(filesIn(gui.tempRoot()), std::vector<std::wstring>{}) << int(handles);
    }
}

}  // namespace
