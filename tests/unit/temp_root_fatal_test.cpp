// No usable temporary root ends the launcher with message 1015. The search
// gets candidates that all fail; the fatal end runs in a death test's child
// process (this program keeps no state that such a child would leave behind).
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include "base/config_store.h"
#include "base/errors.h"
#include "files/temp_dir.h"

namespace {

// No usable candidate: message 1015 on standard error, exit code 1.
TEST(TempRootSearch, NoUsableRootEndsWithMessage1015) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    wchar_t buffer[MAX_PATH];
    GetTempPathW(MAX_PATH, buffer);
    const std::wstring missing = std::wstring(buffer) + L"pluma-unit-missing-" + std::to_wstring(GetCurrentProcessId());
    const std::string missingA(missing.begin(), missing.end());
    std::vector<TempRootCandidate<std::string>> narrowCandidates = {
        {1, missingA, false, true},
        {2, missingA + "\\x", true, false},
    };
    std::vector<TempRootCandidate<std::wstring>> wideCandidates = {{1, missing + L"\\x", true, true}};
    messageTexts[1015] = L"You must be at least Poweruser to run this program.";
    disableDialogs();
    EXPECT_EXIT(findTempRootA(narrowCandidates), ::testing::ExitedWithCode(1), "at least Poweruser");
    EXPECT_EXIT(findTempRootW(true, wideCandidates), ::testing::ExitedWithCode(1), "at least Poweruser");
    EXPECT_EQ(findTempRootW(false, wideCandidates), L"");
    EXPECT_EQ(GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);
    messageTexts.clear();
}

}  // namespace
#endif
