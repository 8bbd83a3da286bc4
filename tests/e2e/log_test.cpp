// The diagnostic log: when it is written, where, how its file is named and
// what its lines look like on disk.
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include "format/config_keys.h"
#include "support/dialog_watcher.h"
#include "support/install_dir.h"

namespace {

ProcessOptions withEnv(const std::wstring& name, const std::wstring& value) {
    ProcessOptions options;
    options.setEnv[name] = value;
    return options;
}

TEST(Log, SwitchedOnOnlyByExactlyYes) {
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        bool logs;
    } cases[] = {{L"TARNWHEEL_LOG", L"yes", true}, {L"PLUMA_LOG", L"yes", true},  {L"TARNWHEEL_LOG", L"YES", false},
                 {L"PLUMA_LOG", L"yes ", false},   {L"PLUMA_LOG", L"no", false}, {L"OTHER_LOG", L"yes", false}};
    for (const Case& c : cases) {
        InstallDir dir;
        ASSERT_TRUE(dir.pack());
        ProcessResult r = dir.run(L"", withEnv(c.name, c.value));
        EXPECT_EQ(r.exitCode, 0u);
        EXPECT_EQ(dir.logFiles().size(), c.logs ? 1u : 0u) << narrow(c.name) << "=" << narrow(c.value);
    }
}

TEST(Log, FileFormatOnDisk) {
    InstallDir dir;
    ASSERT_TRUE(dir.pack());
    ASSERT_EQ(dir.run(L"", withEnv(L"TARNWHEEL_LOG", L"yes")).exitCode, 0u);
    std::string text = dir.logText();
    // UTF-8 with a byte-order mark, CR LF line ends, no bare line feeds.
    ASSERT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
    }
    std::string body = text.substr(3);
    std::string header = body.substr(0, body.find("\r\n"));
    std::string expectedStart = "Started executable " + narrow(dir.exePath()) + " at ";
    ASSERT_EQ(header.rfind(expectedStart, 0), 0u) << header;
    // The classic 24-character date, then its own line feed: an empty line follows the header.
    EXPECT_EQ(header.size() - expectedStart.size(), 24u) << header;
    EXPECT_EQ(body.substr(header.size(), 4), "\r\n\r\n");
    // Every further line has the elapsed-time prefix "[s:ms] ".
    size_t pos = header.size() + 4;
    int lines = 0;
    while (pos < body.size()) {
        size_t end = body.find("\r\n", pos);
        std::string line = body.substr(pos, end - pos);
        pos = end + 2;
        if (line.empty()) continue;  // lines whose own format ends in a line feed
        ++lines;
        ASSERT_EQ(line[0], '[') << line;
        size_t colon = line.find(':');
        size_t close = line.find("] ");
        ASSERT_TRUE(colon != std::string::npos && close != std::string::npos && colon < close) << line;
        EXPECT_EQ(line.find_first_not_of("0123456789", 1), colon) << line;
        EXPECT_EQ(line.find_first_not_of("0123456789", colon + 1), close) << line;
    }
    EXPECT_GE(lines, 5);
}

TEST(Log, TakesTheFirstFreeNumber) {
    InstallDir dir;
    ASSERT_TRUE(dir.pack());
    for (int n = 1; n <= 3; ++n) dir.write(L"tmp\\twl_nlog_" + std::to_wstring(n) + L".log", "old");
    ASSERT_EQ(dir.run(L"", withEnv(L"PLUMA_LOG", L"yes")).exitCode, 0u);
    EXPECT_EQ(dir.logText(3), "old");
    EXPECT_EQ(dir.logText(4).rfind("\xEF\xBB\xBFStarted executable ", 0), 0u);
}

TEST(Log, WithAThousandFilesTheLastIsOverwritten) {
    InstallDir dir;
    ASSERT_TRUE(dir.pack());
    for (int n = 1; n <= 1000; ++n) dir.write(L"tmp\\twl_nlog_" + std::to_wstring(n) + L".log", "old");
    ASSERT_EQ(dir.run(L"", withEnv(L"PLUMA_LOG", L"yes")).exitCode, 0u);
    EXPECT_EQ(dir.logText(999), "old");
    EXPECT_EQ(dir.logText(1000).rfind("\xEF\xBB\xBFStarted executable ", 0), 0u);
    EXPECT_FALSE(dir.exists(L"tmp\\twl_nlog_1001.log"));
}

TEST(Log, WorkingDirectoryLine) {
    InstallDir dir;
    dir.config.set(ConfigKey::working_directory, "..");
    ASSERT_TRUE(dir.pack());
    ASSERT_EQ(dir.run(L"", withEnv(L"PLUMA_LOG", L"yes")).exitCode, 0u);
    std::wstring parent = dir.path().substr(0, dir.path().size() - 1);
    parent = parent.substr(0, parent.find_last_of(L'\\'));
    EXPECT_TRUE(contains(dir.logLines(), "change working directory to " + narrow(parent)));
}

class LogPrompt : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
    }
};

TEST_F(LogPrompt, OptionAtTokenOneAsksAndLogs) {
    // The dialog is titled with the application's name, whatever the
    // product kind; without a name, with the executable's.
    struct Case {
        const char* kind;
        const char* name;
        const wchar_t* title;
    } cases[] = {{"i", "Acme Editor", L"Acme Editor"}, {"e", "Gr\xc3\xbc\xc3\x9f" "e", L"Gr\u00fc\u00dfe"}, {"", nullptr, nullptr}};
    for (const Case& c : cases) {
        InstallDir dir;
        dir.config.set(ConfigKey::product_kind, c.kind);
        if (c.name) {
            dir.config.set(ConfigKey::utf8_texts, "1");
            dir.config.set(ConfigKey::app_name, c.name);
        }
        ASSERT_TRUE(dir.pack());
        std::wstring title = c.title ? c.title : dir.exePath().substr(dir.exePath().find_last_of(L'\\') + 1);
        if (!c.title) title.resize(title.size() - 4);
        RunningProcess process;
        ASSERT_TRUE(process.start(dir.exePath(), dir.options(L"-create-twl-log")));
        DialogWatcher watcher(process.processId(), IDNO);
        ProcessResult r = process.wait(30000);
        std::vector<SeenDialog> seen = watcher.stop();
        EXPECT_EQ(r.exitCode, 0u);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, title);
        ASSERT_EQ(dir.logFiles().size(), 1u);
        std::wstring logPath = dir.tempRoot() + L"twl_nlog_1.log";
        EXPECT_EQ(seen[0].text, L"The following log file will be created:\n\n" + logPath +
                                    L"\n\nDo you want to open an Explorer window?");
    }
}

TEST_F(LogPrompt, OptionElsewhereIsAnOrdinaryArgument) {
    InstallDir dir;
    ASSERT_TRUE(dir.pack());
    RunningProcess process;
    ASSERT_TRUE(process.start(dir.exePath(), dir.options(L"x -create-twl-log")));
    DialogWatcher watcher(process.processId(), IDNO);
    ProcessResult r = process.wait(30000);
    EXPECT_TRUE(watcher.stop().empty());
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_TRUE(dir.logFiles().empty());
}

// Ends the programs that the process started (the Explorer window).
void endChildrenOf(DWORD parent) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32W entry = {sizeof entry};
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID != parent) continue;
        HANDLE child = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID);
        if (child) {
            TerminateProcess(child, 0);
            CloseHandle(child);
        }
    }
    CloseHandle(snapshot);
}

// Yes opens Explorer: named by its full path as the program and quoted on
// its command line, the log file quoted too.
TEST_F(LogPrompt, YesStartsExplorerByItsQuotedPath) {
    InstallDir dir;
    ASSERT_TRUE(dir.pack());
    RunningProcess process;
    ASSERT_TRUE(process.start(dir.exePath(), dir.options(L"-create-twl-log")));
    DialogWatcher watcher(process.processId(), IDYES);
    ProcessResult r = process.wait(30000);
    EXPECT_EQ(watcher.stop().size(), 1u);
    endChildrenOf(process.processId());
    EXPECT_EQ(r.exitCode, 0u);
    wchar_t windows[MAX_PATH];
    UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    wchar_t shortLog[MAX_PATH];
    DWORD s = GetShortPathNameW((dir.tempRoot() + L"twl_nlog_1.log").c_str(), shortLog, MAX_PATH);
    ASSERT_TRUE(n > 0 && s > 0);
    std::vector<std::string> lines = dir.logLines();
    EXPECT_TRUE(contains(lines, "calling \"" + narrow(std::wstring(windows, n)) + "\\explorer.exe\" /select,\"" +
                                    narrow(std::wstring(shortLog, s)) + "\""))
        << dir.logText();
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("could not open explorer window", 0), std::string::npos);
}

}  // namespace
