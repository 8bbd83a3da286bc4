// The common controls library is loaded only for a dialog: a run that shows
// none never loads it, and a message box still gets the version 6 library
// that the manifest asks for, so dialogs keep their look.
#include <windows.h>

#include <gtest/gtest.h>

#include "format/config_keys.h"
#include "support/dialog_watcher.h"
#include "support/install_dir.h"
#include "support/test_jvm.h"

namespace {

constexpr unsigned long kTimeoutMs = 30000;

bool isVersion6(const std::wstring& path) {
    std::wstring lower = path;
    for (wchar_t& c : lower) c = wchar_t(towlower(c));
    return lower.find(L"microsoft.windows.common-controls_") != std::wstring::npos &&
           lower.find(L"_6.0.") != std::wstring::npos;
}

TEST(CommonControls, NotLoadedWhileTheProgramRunsWithoutADialog) {
    const std::wstring event = L"pluma-test-comctl-" + std::to_wstring(GetCurrentProcessId());
    HANDLE finish = CreateEventW(nullptr, TRUE, FALSE, event.c_str());
    ASSERT_NE(finish, nullptr);
    InstallDir dir;
    dir.config.set(ConfigKey::app_type, "1");
    ASSERT_TRUE(dir.pack());
    ASSERT_TRUE(TestJvmHome{dir.file(L"jre\\")}.writeScenario("main = wait-event " + narrow(event) + " 30000\n"));
    RunningProcess process;
    ASSERT_TRUE(process.start(dir.exePath(), dir.options(L"")));
    ASSERT_TRUE(dir.waitForTranscript("call", kTimeoutMs));
    EXPECT_EQ(loadedModulePath(process.processId(), L"comctl32.dll"), L"");
    // The check itself works: the process's own modules are listed.
    EXPECT_NE(loadedModulePath(process.processId(), L"kernel32.dll"), L"");
    SetEvent(finish);
    ProcessResult r = process.wait(kTimeoutMs);
    CloseHandle(finish);
    EXPECT_EQ(r.exitCode, 0u);
}

TEST(CommonControls, AMessageBoxHasTheVersionTheManifestAsksFor) {
    REQUIRE_DISPLAY();
    // A GUI application that finds no Java: its message box is a dialog of
    // the message box class (the watcher looks for that class).
    InstallDir dir;
    dir.withRuntime = false;
    dir.config.set(ConfigKey::app_type, "1");
    ASSERT_TRUE(dir.pack());
    RunningProcess process;
    ASSERT_TRUE(process.start(dir.exePath(), dir.options(L"")));
    DialogWatcher watcher(process.processId(), IDOK);
    ProcessResult r = process.wait(kTimeoutMs);
    std::vector<SeenDialog> seen = watcher.stop();
    EXPECT_EQ(r.exitCode, 83u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(isVersion6(seen[0].commonControls)) << narrow(seen[0].commonControls);
    EXPECT_EQ(seen[0].buttons, std::vector<std::wstring>{L"OK"});
}

}  // namespace
