// Error reporting: standard error when dialogs are off, a message box with
// message 1000 as its title when they are on.
#include <windows.h>

#include <gtest/gtest.h>

#include "format/config_keys.h"
#include "support/dialog_watcher.h"
#include "support/install_dir.h"

namespace {

// A block whose last language set is cut inside its last length field: the
// reader fails after the messages were read.
std::vector<uint8_t> blockCutInLanguageSets(const char* appType) {
    plmpack::LauncherConfig config;
    config.set(ConfigKey::app_type, appType);
    config.setMessage(1000, u"Fehlertitel");
    config.languageSets.push_back({"de", {{1000, u"x"}}});
    std::vector<uint8_t> block = plmpack::encodeBlock(config);
    block.resize(block.size() - 3);
    return block;
}

TEST(Reporting, DialogsOffWritesStandardErrorWithTheLogPath) {
    InstallDir dir;
    ASSERT_TRUE(dir.packRaw({}));
    ProcessOptions options;
    options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
    ProcessResult r = dir.run(L"-q_twl_internal", options);
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(r.err, "Internal Error: readInt\n\nLog: " + narrow(dir.tempRoot()) + "twl_nlog_1.log\n");
}

TEST(Reporting, QuietPrefixAndPlainStandardError) {
    // Any first argument that begins with the quiet text turns dialogs off.
    InstallDir dir;
    ASSERT_TRUE(dir.packRaw({}));
    ProcessResult r = dir.run(L"-q_twl_internalX more");
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(r.err, "Internal Error: readInt\n");
}

TEST(Reporting, BlockErrorAfterTheMessagesHasTheirTitle) {
    // Key 107 only takes effect once the whole block was read, so a damaged
    // block always gets a dialog; message 1000 is known by then.
    REQUIRE_DISPLAY();
    for (const char* appType : {"1", "0"}) {
        InstallDir dir;
        ASSERT_TRUE(dir.packRaw(blockCutInLanguageSets(appType)));
        RunningProcess process;
        ASSERT_TRUE(process.start(dir.exePath(), dir.options(L"")));
        DialogWatcher watcher(process.processId(), IDOK);
        ProcessResult r = process.wait(30000);
        std::vector<SeenDialog> seen = watcher.stop();
        EXPECT_EQ(r.exitCode, 1u) << appType;
        ASSERT_EQ(seen.size(), 1u) << appType;
        EXPECT_EQ(seen[0].title, L"Fehlertitel");
        EXPECT_EQ(seen[0].text, L"Internal Error: readInt");
        EXPECT_EQ(r.err, "");
    }
}

TEST(Reporting, AFullwidthQuietTextLeavesDialogsOn) {
    // "－ｑ＿ｔｗｌ＿ｉｎｔｅｒｎａｌ" best-fits to the quiet text in the narrow
    // command line; the special arguments are matched on the wide one.
    REQUIRE_DISPLAY();
    InstallDir dir;
    ASSERT_TRUE(dir.packRaw({}));
    RunningProcess process;
    ASSERT_TRUE(process.start(
        dir.exePath(),
        dir.options(L"\uFF0D\uFF51\uFF3F\uFF54\uFF57\uFF4C\uFF3F\uFF49\uFF4E\uFF54\uFF45\uFF52\uFF4E\uFF41\uFF4C")));
    DialogWatcher watcher(process.processId(), IDOK);
    ProcessResult r = process.wait(30000);
    std::vector<SeenDialog> seen = watcher.stop();
    EXPECT_EQ(r.exitCode, 1u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, L"Internal Error: readInt");
    EXPECT_EQ(r.err, "");
}

TEST(Reporting, BeforeTheMessagesTheDialogHasNoTitle) {
    REQUIRE_DISPLAY();
    InstallDir dir;
    ASSERT_TRUE(dir.packRaw({}));
    RunningProcess process;
    ASSERT_TRUE(process.start(dir.exePath(), dir.options(L"")));
    DialogWatcher watcher(process.processId(), IDOK);
    ProcessResult r = process.wait(30000);
    std::vector<SeenDialog> seen = watcher.stop();
    EXPECT_EQ(r.exitCode, 1u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, L"");
    EXPECT_EQ(seen[0].text, L"Internal Error: readInt");
}

}  // namespace
