// The registry roots each in-process test gets: what a test writes to the
// machine's and the user's keys lands below its own key, in the user's real
// hive, and nowhere else.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "private_registry.h"
#include "support/process_runner.h"
#include "support/user_sid.h"

namespace {

// What another program of the suite sees: reg.exe in a process of its own.
bool otherProcessSees(const std::string& key, const char* value) {
    wchar_t dir[MAX_PATH];
    const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    const std::wstring reg = std::wstring(dir, n) + L"\\reg.exe";
    ProcessOptions options;
    options.commandLine = L"reg.exe query \"" + widen(key) + L"\" /v " + widen(value);
    const ProcessResult r = runProcess(reg, options);
    EXPECT_TRUE(r.started && !r.timedOut) << key;
    return r.exitCode == 0;
}

bool hasValue(HKEY root, const std::string& path, const char* name) {
    return RegGetValueA(root, path.c_str(), name, RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

TEST(PrivateRegistry, WritesToBothRootsLandBelowTheTestsOwnKey) {
    const std::string user = currentUserSidText();
    ASSERT_FALSE(user.empty());
    ASSERT_FALSE(privateRegistryRoot().empty());
    const struct {
        HKEY root;
        const char* below;  // the private root's subkey that stands for it
    } roots[] = {{HKEY_LOCAL_MACHINE, "machine"}, {HKEY_CURRENT_USER, "user"}};
    const std::string path = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
    for (const auto& r : roots) {
        // In the 64-bit view too, as the vendors' keys are read.
        for (REGSAM view : {REGSAM(0), REGSAM(KEY_WOW64_64KEY)}) {
            HKEY key;
            ASSERT_EQ(RegCreateKeyExA(r.root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            const DWORD one = 1;
            EXPECT_EQ(RegSetValueExA(key, view ? "marker64" : "marker", 0, REG_DWORD,
                                     reinterpret_cast<const BYTE*>(&one), sizeof one),
                      ERROR_SUCCESS);
            RegCloseKey(key);
        }
        EXPECT_TRUE(hasValue(r.root, path, "marker")) << r.below;
        // The user's real hive, which the redirection leaves alone.
        const std::string real = user + "\\" + privateRegistryRoot() + "\\" + r.below + "\\" + path;
        EXPECT_TRUE(hasValue(HKEY_USERS, real, "marker")) << real;
        EXPECT_TRUE(hasValue(HKEY_USERS, real, "marker64")) << real;
        EXPECT_FALSE(hasValue(HKEY_USERS, user + "\\" + path, "marker")) << r.below;
        EXPECT_FALSE(hasValue(HKEY_USERS, user + "\\" + path, "marker64")) << r.below;
    }
    for (const char* value : {"marker", "marker64"}) {
        EXPECT_TRUE(otherProcessSees("HKCU\\" + privateRegistryRoot() + "\\machine\\" + path, value)) << value;
        EXPECT_FALSE(otherProcessSees("HKLM\\" + path, value)) << value;
        EXPECT_FALSE(otherProcessSees("HKCU\\" + path, value)) << value;
    }
}

}  // namespace
