#include "support/vendor_keys.h"

namespace {
const char* const kVendorAreas[] = {
    "SOFTWARE\\Eclipse Adoptium", "SOFTWARE\\Microsoft\\JDK", "SOFTWARE\\Azul Systems", "SOFTWARE\\BellSoft",
    "SOFTWARE\\Semeru",           "SOFTWARE\\JavaSoft",       "SOFTWARE\\AdoptOpenJDK", "SOFTWARE\\Eclipse Foundation",
};
const HKEY kRoots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
}  // namespace

void clearVendorKeys() {
    for (HKEY root : kRoots) {
        for (const char* area : kVendorAreas) {
            HKEY key;
            if (RegOpenKeyExA(root, area, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) continue;
            RegDeleteTreeA(key, nullptr);
            RegCloseKey(key);
            RegDeleteKeyExA(root, area, KEY_WOW64_64KEY, 0);
        }
    }
}

bool writeVendorKey(HKEY root, const std::string& path, const std::string& name, const std::string& text) {
    HKEY key;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const LONG status = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                       DWORD(text.size() + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}
