#include "private_registry.h"

#include <windows.h>

namespace {

constexpr char kTestRoots[] = "Software\\pluma-tests\\";

// Redirects a predefined key to a subkey of the real user key; false when
// the key could not be made or the override failed.
bool redirect(HKEY predefined, const std::string& path) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    // The override keeps a duplicate of the handle.
    const LONG status = RegOverridePredefKey(predefined, key);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

std::string root;

}  // namespace

const std::string& privateRegistryRoot() { return root; }

void PrivateRegistryListener::OnTestStart(const ::testing::TestInfo&) {
    static unsigned counter = 0;
    root = kTestRoots + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
    RegDeleteTreeA(HKEY_CURRENT_USER, root.c_str());  // a left-over of an earlier process of that id
    // The user key is redirected last: both keys are made below the real one.
    const bool redirected =
        redirect(HKEY_LOCAL_MACHINE, root + "\\machine") && redirect(HKEY_CURRENT_USER, root + "\\user");
    EXPECT_TRUE(redirected) << "the test's private registry roots";
}

void PrivateRegistryListener::OnTestEnd(const ::testing::TestInfo&) {
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegDeleteTreeA(HKEY_CURRENT_USER, root.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, root.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\pluma-tests");  // only when no other test's roots are left
    root.clear();
}
