// "-q", "-c" and "-console": each acts only with the key that enables it and
// stays in the argument list. A fatal error after the option scan shows
// where error reports go.
#include <windows.h>

#include <gtest/gtest.h>

#include "format/config_keys.h"
#include "support/dialog_watcher.h"
#include "support/install_dir.h"

namespace {

// A GUI application (dialogs on) whose included file cannot be written.
void packFailingGuiApp(InstallDir& dir, bool restrictKey) {
    dir.config.set(ConfigKey::app_type, "1");
    if (restrictKey) dir.config.set(ConfigKey::restrict_dll_search, "1");
    dir.config.set(ConfigKey::included_file_count, "1");
    dir.config.set(ConfigKey::included_file_names, "x\\y\\z.jar");
    std::vector<uint8_t> tail = plmpack::encodeBlock(dir.config);
    std::vector<uint8_t> files = plmpack::encodeIncludedFiles({{"x\\y\\z.jar", {1, 2, 3}}});
    tail.insert(tail.end(), files.begin(), files.end());
    ASSERT_TRUE(dir.packRaw(tail));
}

struct Outcome {
    ProcessResult result;
    std::vector<SeenDialog> dialogs;
};

Outcome runWatched(const InstallDir& dir, const std::wstring& arguments) {
    RunningProcess process;
    Outcome outcome;
    if (!process.start(dir.exePath(), dir.options(arguments))) return outcome;
    DialogWatcher watcher(process.processId(), IDOK);
    outcome.result = process.wait(30000);
    outcome.dialogs = watcher.stop();
    return outcome;
}

const char kMessage[] = "An internal error occurred (error code: 11)";

TEST(ConsoleOptions, QuietAndConsoleNeedTheirKey) {
    REQUIRE_DISPLAY();
    struct Case {
        const wchar_t* arguments;
        bool restrictKey;
        bool toStandardError;
    } cases[] = {
        {L"-q", true, true},        {L"-q", false, false},  {L"a -c", true, true},
        {L"-c -q", true, true},     {L"-c", false, false},  {L"-Q", true, false},
        {L"-console", true, false},
    };
    for (const Case& c : cases) {
        InstallDir dir;
        packFailingGuiApp(dir, c.restrictKey);
        Outcome o = runWatched(dir, c.arguments);
        std::string label = narrow(c.arguments) + (c.restrictKey ? " with key 154" : " without key 154");
        EXPECT_EQ(o.result.exitCode, 1u) << label;
        if (c.toStandardError) {
            EXPECT_TRUE(o.dialogs.empty()) << label;
            EXPECT_EQ(o.result.err, std::string(kMessage) + "\n") << label;
        } else {
            ASSERT_EQ(o.dialogs.size(), 1u) << label;
            EXPECT_EQ(narrow(o.dialogs[0].text), kMessage) << label;
            EXPECT_EQ(o.dialogs[0].title, L"Error") << label;
        }
    }
}

}  // namespace
