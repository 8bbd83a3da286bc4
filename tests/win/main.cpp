// The in-process Windows tests run with a private temporary root, so the
// launcher's probe files and its log (switched on here, so that tests can
// read what the code logged) stay apart from everything else, and each test
// with registry roots of its own (private_registry.h).
#include <windows.h>

#include <gtest/gtest.h>

#include "base/elevation.h"
#include "base/log.h"
#include "files/temp_dir.h"
#include "private_registry.h"
#include "support/install_dir.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PrivateRegistryListener);
    InstallDir scratch;
    std::wstring temp = scratch.tempRoot().substr(0, scratch.tempRoot().size() - 1);
    SetEnvironmentVariableW(L"TMP", temp.c_str());
    SetEnvironmentVariableW(L"TEMP", temp.c_str());
    setLogDirectorySource([] { return getTempRootW(false); });
    createLogRequested = true;
    logLine(L"in-process tests");
    // The emulator gives this process an elevated token; the tests that are
    // about elevation set the check themselves.
    setElevationCheck([] { return false; });
    return RUN_ALL_TESTS();
}
