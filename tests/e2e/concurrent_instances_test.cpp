// Twenty launchers of one executable at once in several-instances mode:
// each takes its own instance number and its own launcher temporary
// directory, and each directory is gone once its launcher ended through a
// fatal error.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "format/config_keys.h"
#include "support/install_dir.h"
#include "support/test_jvm.h"

namespace {

std::wstring optionValue(const std::vector<std::wstring>& options, const std::wstring& prefix) {
    for (const auto& o : options) {
        if (o.rfind(prefix, 0) == 0) return o.substr(prefix.size());
    }
    return L"";
}

TEST(ConcurrentInstances, TwentyAtOnceEachWithItsOwnNumberAndDirectory) {
    constexpr int kLaunchers = 20;
    InstallDir dir;
    dir.config.addIncludedFile("lib\\a.jar", {'P', 'K', 3, 4});
    ASSERT_TRUE(dir.pack());
    // main waits long enough for all to run side by side, then throws: the
    // launcher ends through its fatal path, which removes its directory.
    ASSERT_TRUE(TestJvmHome{dir.file(L"jre\\")}.writeScenario(
        "transcript = transcript-{pid}.txt\nmain = sleep 4000; throw java.lang.Error: done\n"));
    std::vector<std::unique_ptr<RunningProcess>> launchers;
    for (int i = 0; i < kLaunchers; ++i) {
        launchers.push_back(std::make_unique<RunningProcess>());
        ASSERT_TRUE(launchers.back()->start(dir.exePath(), dir.options(L"")));
    }
    std::set<std::wstring> names, tempDirs;
    for (auto& launcher : launchers) {
        unsigned long pid = launcher->processId();
        ProcessResult r = launcher->wait(180000);
        EXPECT_EQ(r.exitCode, 1u) << r.err;
        Transcript t = Transcript::read(dir.file(L"jre\\bin\\server\\transcript-" + std::to_wstring(pid) + L".txt"));
        std::vector<std::wstring> options = t.options();
        names.insert(optionValue(options, L"-Dpluma.semaphoreName="));
        std::wstring temp = optionValue(options, L"-Dpluma.tempDir=");
        EXPECT_FALSE(temp.empty()) << pid;
        tempDirs.insert(temp);
        EXPECT_EQ(GetFileAttributesW(temp.c_str()), INVALID_FILE_ATTRIBUTES) << narrow(temp) << " was left behind";
    }
    // The lowest free numbers at the time: 0 to 19, each once.
    std::set<std::wstring> expectedNumbers;
    std::wstring base = *names.begin();
    base = base.substr(0, base.find_last_not_of(L"0123456789") + 1);
    for (int i = 0; i < kLaunchers; ++i) expectedNumbers.insert(base + std::to_wstring(i));
    EXPECT_EQ(names, expectedNumbers);
    EXPECT_EQ(tempDirs.size(), size_t(kLaunchers));
    // Only what the design keeps stays in the temporary root: the empty files
    // behind each directory's unique name.
    for (const std::wstring& entry : dir.tempEntries()) {
        EXPECT_TRUE(entry.rfind(L"plm", 0) == 0 && entry.size() > 4 &&
                    entry.compare(entry.size() - 4, 4, L".tmp") == 0)
            << narrow(entry);
    }
}

}  // namespace
