// An exception that ends the application's main is reported as the
// application's error, with its class and message, not as a JVM that did
// not start; a block written before that message existed keeps the old one.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "format/config_keys.h"
#include "format/message_ids.h"
#include "support/dialog_watcher.h"
#include "support/install_dir.h"
#include "support/test_jvm.h"
#include "support/text.h"

namespace {

constexpr char kThrowingMain[] = "main = throw java.lang.IllegalStateException: no config\n";
const wchar_t kReport[] = L"Acme stopped because of an error: java.lang.IllegalStateException: no config";
const char kStackTrace[] = "Exception in thread \"main\" java.lang.IllegalStateException: no config\n\tat ";

void prepare(InstallDir& dir, const char* appType) {
    dir.config.set(ConfigKey::app_name, "Acme");
    dir.config.set(ConfigKey::app_type, appType);
}

void dropMessage(InstallDir& dir, int id) {
    auto& messages = dir.config.messages;
    messages.erase(std::remove_if(messages.begin(), messages.end(), [id](const auto& m) { return m.first == id; }),
                   messages.end());
}

TEST(MainException, AConsoleApplicationPrintsTheStackTraceThenTheReport) {
    struct Case {
        const char* name;
        bool oldBlock;
        std::wstring expected;
    } cases[] = {
        {"new block", false, kReport},
        {"block without message 1022", true, defaultMessageText(MessageId::jvm_not_started)},
    };
    for (const Case& c : cases) {
        InstallDir dir;
        prepare(dir, "0");
        if (c.oldBlock) dropMessage(dir, MessageId::application_error);
        ASSERT_TRUE(dir.pack());
        ASSERT_TRUE(TestJvmHome{dir.file(L"jre\\")}.writeScenario(kThrowingMain));
        ProcessResult r = dir.run(L"");
        EXPECT_EQ(r.exitCode, 1u) << c.name;
        const size_t trace = r.err.find(kStackTrace);
        const size_t report = r.err.find(narrow(c.expected));
        EXPECT_NE(trace, std::string::npos) << c.name << ": " << r.err;
        ASSERT_NE(report, std::string::npos) << c.name << ": " << r.err;
        EXPECT_LT(trace, report) << c.name;
        EXPECT_EQ(r.err.find("could not be started") == std::string::npos, !c.oldBlock) << c.name << ": " << r.err;
    }
}

TEST(MainException, AGuiApplicationShowsTheReportWithTheLog) {
    REQUIRE_DISPLAY();
    InstallDir dir;
    prepare(dir, "1");
    ASSERT_TRUE(dir.pack());
    ASSERT_TRUE(TestJvmHome{dir.file(L"jre\\")}.writeScenario(kThrowingMain));
    ProcessOptions options = dir.options(L"");
    options.setEnv[L"PLUMA_LOG"] = L"yes";
    RunningProcess process;
    ASSERT_TRUE(process.start(dir.exePath(), options));
    DialogWatcher watcher(process.processId(), IDOK);
    ProcessResult r = process.wait(30000);
    std::vector<SeenDialog> seen = watcher.stop();
    EXPECT_EQ(r.exitCode, 1u);
    ASSERT_EQ(seen.size(), 1u);
    // As every error message: the log's path below the text.
    EXPECT_EQ(seen[0].text.rfind(std::wstring(kReport) + L"\n\nLog: ", 0), 0u) << narrow(seen[0].text);
    EXPECT_EQ(seen[0].title, defaultMessageText(MessageId::error_title));
    EXPECT_TRUE(contains(dir.logLines(), "ERROR: java.lang.IllegalStateException: no config"));
}

TEST(MainException, AFailedStartKeepsItsMessageAndAnUnnamedApplicationIsNamedAfterItsFile) {
    struct Case {
        const char* name;
        const char* scenario;
        const char* expected;
    } cases[] = {
        {"creation fails", "create = -1\n", "The JVM could not be started."},
        {"main throws", "main = throw java.lang.Error: x\n", "app stopped because of an error: java.lang.Error: x"},
    };
    for (const Case& c : cases) {
        InstallDir dir;
        ASSERT_TRUE(dir.pack());
        ASSERT_TRUE(TestJvmHome{dir.file(L"jre\\")}.writeScenario(c.scenario));
        ProcessResult r = dir.run(L"");
        EXPECT_EQ(r.exitCode, 1u) << c.name;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.name << ": " << r.err;
    }
}

}  // namespace
