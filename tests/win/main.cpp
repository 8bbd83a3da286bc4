// The in-process Windows tests run with a private temporary root, so the
// launcher's probe files and its log (switched on here, so that tests can
// read what the code logged) stay apart from everything else.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/elevation.h"
#include "base/log.h"
#include "files/temp_dir.h"
#include "support/install_dir.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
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
