// Errors never get lost: with dialogs off an error goes to standard error
// only when that reaches someone (a file, a pipe or a console that stays); a
// process started without one (from Explorer, a shortcut, a scheduled task)
// shows the dialog instead.
#include <windows.h>

#include <gtest/gtest.h>

#include "format/config_keys.h"
#include "format/message_ids.h"
#include "support/dialog_watcher.h"
#include "support/install_dir.h"

namespace {

struct Outcome {
    ProcessResult result;
    std::vector<SeenDialog> dialogs;
};

Outcome runWatched(const InstallDir& dir, const std::wstring& arguments, StandardHandles handles, bool detached,
                   bool newConsole = false) {
    ProcessOptions options = dir.options(arguments);
    options.handles = handles;
    options.detached = detached;
    options.newConsole = newConsole;
    RunningProcess process;
    Outcome outcome;
    if (!process.start(dir.exePath(), options)) return outcome;
    DialogWatcher watcher(process.processId(), IDOK);
    outcome.result = process.wait(30000);
    outcome.dialogs = watcher.stop();
    return outcome;
}

TEST(ErrorDelivery, WithoutStandardErrorTheDialogShowsAnyway) {
    REQUIRE_DISPLAY();
    struct Case {
        const char* name;
        bool consoleStub;
        StandardHandles handles;
        bool detached;
        bool dialog;
        bool newConsole = false;
    } cases[] = {
        {"GUI stub, no standard handles", false, StandardHandles::None, false, true},
        {"GUI stub, standard error a pipe", false, StandardHandles::ErrorPipe, false, false},
        {"GUI stub, standard error a file", false, StandardHandles::Capture, false, false},
        {"GUI stub, every handle the NUL device", false, StandardHandles::NulDevice, false, true},
        {"console stub, no console and no standard handles", true, StandardHandles::None, true, true},
        {"console stub, standard error a pipe", true, StandardHandles::ErrorPipe, false, false},
        // Double-clicked: a console of its own, which closes when it ends.
        {"console stub, a new console", true, StandardHandles::FromConsole, false, true, true},
    };
    std::wstring message = defaultMessageText(MessageId::no_jvm_bitness);
    message.replace(message.find(L"{0}"), 3, L"64");
    for (const Case& c : cases) {
        // A console application (dialogs off) that finds no Java.
        InstallDir dir;
        dir.withRuntime = false;
        if (c.consoleStub) dir.stub = consoleStubPath();
        dir.config.set(ConfigKey::jvm_search_sequence, "B.\\jre;");
        ASSERT_TRUE(dir.pack());
        Outcome o = runWatched(dir, L"", c.handles, c.detached, c.newConsole);
        ASSERT_TRUE(o.result.started) << c.name;
        EXPECT_EQ(o.result.exitCode, 83u) << c.name;
        if (c.dialog) {
            ASSERT_EQ(o.dialogs.size(), 1u) << c.name;
            EXPECT_EQ(o.dialogs[0].title, L"Error") << c.name;
            EXPECT_EQ(o.dialogs[0].text, message) << c.name;
        } else {
            EXPECT_TRUE(o.dialogs.empty()) << c.name;
            EXPECT_EQ(o.result.err, narrow(message) + "\n") << c.name;
        }
    }
}

TEST(ErrorDelivery, QuietModeStillReportsWhenNothingCouldReadIt) {
    // Internal quiet mode turns dialogs off before the data block is read.
    REQUIRE_DISPLAY();
    InstallDir dir;
    ASSERT_TRUE(dir.packRaw({}));
    Outcome o = runWatched(dir, L"-q_twl_internal", StandardHandles::None, false);
    EXPECT_EQ(o.result.exitCode, 1u);
    ASSERT_EQ(o.dialogs.size(), 1u);
    EXPECT_EQ(o.dialogs[0].text, L"Internal Error: readInt");
}

}  // namespace
