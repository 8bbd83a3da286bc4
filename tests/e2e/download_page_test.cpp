// Holds the url-handlers lock (tests/e2e/CMakeLists.txt): the test points
// the shell's http and https handlers at a stand-in browser.
// "No Java found" with a download page configured: a Yes/No question after
// the message, the page opened through the shell on Yes (the address one
// argument of the browser), the exit code 83 either way; an address that is
// not a plain http or https one is ignored and logged.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "format/config_keys.h"
#include "format/message_ids.h"
#include "support/dialog_watcher.h"
#include "support/install_dir.h"

namespace {

constexpr unsigned long kTimeoutMs = 30000;

// The shell's open command of a URL scheme, replaced for the test and put
// back afterwards (the emulator reads the machine's classes only).
class SchemeHandler {
public:
    SchemeHandler(const std::wstring& scheme, const std::wstring& command)
        : key_(scheme + L"\\shell\\open\\command") {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key_.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS) {
            return;
        }
        wchar_t old[2048];
        DWORD size = sizeof old, type = 0;
        if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS &&
            type == REG_SZ) {
            old_.assign(old, size / sizeof(wchar_t));
            while (!old_.empty() && old_.back() == 0) old_.pop_back();
            hadOld_ = true;
        }
        set_ = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                              DWORD((command.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    ~SchemeHandler() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key_.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
        if (hadOld_) {
            RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(old_.c_str()),
                           DWORD((old_.size() + 1) * sizeof(wchar_t)));
        } else {
            RegDeleteValueW(key, nullptr);
        }
        RegCloseKey(key);
    }
    bool set() const { return set_; }

private:
    std::wstring key_;
    std::wstring old_;
    bool hadOld_ = false;
    bool set_ = false;
};

class DownloadPage : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring command = L"\"" + testBinDir() + L"url_recorder.exe\" \"%1\"";
        http_.reset(new SchemeHandler(L"http", command));
        https_.reset(new SchemeHandler(L"https", command));
        ASSERT_TRUE(http_->set() && https_->set());
        noJvm_ = defaultMessageText(MessageId::no_jvm_bitness);
        noJvm_.replace(noJvm_.find(L"{0}"), 3, L"64");
    }

    // A GUI application that finds no Java, with this download page (none
    // when empty); its dialogs are answered with the button.
    struct Outcome {
        ProcessResult result;
        std::vector<SeenDialog> dialogs;
        std::vector<std::string> log;
        std::string recorded;  // what the browser's stand-in received
    };
    Outcome run(const std::string& address, int button, const char* appType = "1", bool elevated = false) {
        InstallDir dir;
        dir.withRuntime = false;
        dir.config.set(ConfigKey::app_type, appType);
        if (!address.empty()) dir.config.set(ConfigKey::download_url, address);
        Outcome o;
        if (!dir.pack()) return o;
        const std::wstring record = dir.file(L"recorded.txt");
        ProcessOptions options = dir.options(L"");
        options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
        options.setEnv[L"PLUMA_TEST_URL_RECORD"] = record;
        if (elevated) options.setEnv[L"PLUMA_ASSUME_ELEVATED"] = L"yes";
        RunningProcess process;
        if (!process.start(dir.exePath(), options)) return o;
        DialogWatcher watcher(process.processId(), button);
        o.result = process.wait(kTimeoutMs);
        o.dialogs = watcher.stop();
        o.log = dir.logLines();
        // The shell started the browser before the launcher ended; when it
        // did, wait for its record (written at once).
        bool opened = false;
        for (const std::string& line : o.log) opened = opened || line.rfind("open download page", 0) == 0;
        const ULONGLONG deadline = GetTickCount64() + kTimeoutMs;
        std::vector<uint8_t> bytes = readBytes(record);
        while (opened && bytes.empty() && GetTickCount64() < deadline) {
            Sleep(50);
            bytes = readBytes(record);
        }
        o.recorded.assign(bytes.begin(), bytes.end());
        return o;
    }

    std::unique_ptr<SchemeHandler> http_, https_;
    std::wstring noJvm_;
};

TEST_F(DownloadPage, YesOpensThePageAsOneArgument) {
    REQUIRE_DISPLAY();
    for (const char* address : {"https://example.org/java?lang=en&os=win64", "http://example.org/java"}) {
        Outcome o = run(address, IDYES);
        EXPECT_EQ(o.result.exitCode, 83u) << address;
        ASSERT_EQ(o.dialogs.size(), 1u) << address;
        // The log is on, so its path ends the text.
        const std::wstring question = noJvm_ + L"\n\n" + defaultMessageText(MessageId::download_question) + L"\n\nLog: ";
        EXPECT_EQ(o.dialogs[0].text.substr(0, question.size()), question) << address;
        EXPECT_EQ(o.dialogs[0].buttons, (std::vector<std::wstring>{L"&Yes", L"&No"})) << address;
        EXPECT_EQ(o.recorded, "1\n" + std::string(address) + "\n") << address;
    }
}

TEST_F(DownloadPage, NoLeavesThePageClosed) {
    REQUIRE_DISPLAY();
    Outcome o = run("https://example.org/java", IDNO);
    EXPECT_EQ(o.result.exitCode, 83u);
    ASSERT_EQ(o.dialogs.size(), 1u);
    EXPECT_EQ(o.dialogs[0].buttons, (std::vector<std::wstring>{L"&Yes", L"&No"}));
    EXPECT_EQ(o.recorded, "");
}

TEST_F(DownloadPage, OtherAddressesAreIgnoredAndLogged) {
    REQUIRE_DISPLAY();
    for (const char* address : {"ftp://example.org/java", "file:///C:/windows/system32/winver.exe",
                                "C:\\windows\\system32\\winver.exe", "https://example.org/\" --evil"}) {
        Outcome o = run(address, IDOK);
        EXPECT_EQ(o.result.exitCode, 83u) << address;
        ASSERT_EQ(o.dialogs.size(), 1u) << address;
        EXPECT_EQ(o.dialogs[0].buttons, std::vector<std::wstring>{L"OK"}) << address;
        EXPECT_EQ(o.dialogs[0].text.substr(0, noJvm_.size() + 7), noJvm_ + L"\n\nLog: ") << address;
        EXPECT_TRUE(contains(o.log, "ERROR: download page ignored, not an http or https address: " +
                                        std::string(address)))
            << address;
        EXPECT_EQ(o.recorded, "") << address;
    }
}

// An elevated launcher does not hand the address to the user's http
// handler, which the user's unelevated programs can change: it shows it.
TEST_F(DownloadPage, AnElevatedLauncherShowsTheAddress) {
    REQUIRE_DISPLAY();
    Outcome o = run("https://example.org/java", IDOK, "1", true);
    EXPECT_EQ(o.result.exitCode, 83u);
    ASSERT_EQ(o.dialogs.size(), 1u);
    EXPECT_EQ(o.dialogs[0].buttons, std::vector<std::wstring>{L"OK"});
    // Below the message, what the launcher left out as administrator, then the address.
    const std::wstring& text = o.dialogs[0].text;
    const std::wstring note = L"\n\nThis application runs as administrator, so it did not use: ";
    EXPECT_EQ(text.substr(0, noJvm_.size() + note.size()), noJvm_ + note) << narrow(text);
    const size_t address = text.find(L".\n\nhttps://example.org/java\n\nLog: ");
    ASSERT_NE(address, std::wstring::npos) << narrow(text);
    const std::wstring sources = text.substr(noJvm_.size() + note.size(), address - noJvm_.size() - note.size());
    EXPECT_NE(sources.find(L"the previous installations of HKCU"), std::wstring::npos) << narrow(sources);
    EXPECT_TRUE(contains(o.log, "elevated: skipping the user's http handler"));
    for (const std::string& line : o.log) EXPECT_NE(line.rfind("open download page", 0), 0u) << line;
    EXPECT_EQ(o.recorded, "");
}

TEST_F(DownloadPage, WithoutAPageOrOnStandardErrorNothingIsAsked) {
    REQUIRE_DISPLAY();
    Outcome none = run("", IDOK);
    EXPECT_EQ(none.result.exitCode, 83u);
    ASSERT_EQ(none.dialogs.size(), 1u);
    EXPECT_EQ(none.dialogs[0].buttons, std::vector<std::wstring>{L"OK"});
    // A console application reports on its standard error, without a question.
    Outcome console = run("https://example.org/java", IDYES, "0");
    EXPECT_EQ(console.result.exitCode, 83u);
    EXPECT_TRUE(console.dialogs.empty());
    EXPECT_EQ(console.result.err.substr(0, narrow(noJvm_).size() + 7), narrow(noJvm_) + "\n\nLog: ");
    EXPECT_EQ(console.recorded, "");
}

}  // namespace
