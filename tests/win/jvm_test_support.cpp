#include "jvm_test_support.h"

#include "base/config_store.h"

void JvmTest::SetUp() { configValues.clear(); }
void JvmTest::TearDown() { configValues.clear(); }

void deleteRegistryTree(HKEY root, const std::string& path) {
    LONG result = RegDeleteTreeA(root, path.c_str());
    if (result == ERROR_SUCCESS) RegDeleteKeyA(root, path.c_str());
}

void createRegistryKey(HKEY root, const std::string& path) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS)
        << path;
    RegCloseKey(key);
}

void setRegistryValue(HKEY root, const std::string& path, const std::string& name, DWORD type,
                      const std::string& data) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS)
        << path;
    // A non-zero byte behind the data keeps the registry from counting a terminator in.
    const std::string exact = data + '.';
    EXPECT_EQ(RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(exact.data()), DWORD(data.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void setRegistryString(HKEY root, const std::string& path, const std::string& name, const std::string& text) {
    setRegistryValue(root, path, name, REG_SZ, std::string(text.c_str(), text.size() + 1));
}

bool readRegistryValue(HKEY root, const std::string& path, const std::string& name, DWORD& type, std::string& data) {
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    std::vector<BYTE> buffer(8192);
    DWORD size = DWORD(buffer.size());
    LONG result = RegQueryValueExA(key, name.c_str(), nullptr, &type, buffer.data(), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return false;
    data.assign(reinterpret_cast<const char*>(buffer.data()), size);
    return true;
}

std::string lowerNarrow(const std::wstring& path) {
    std::string text = narrow(path);
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

std::string cacheKeyOf(const std::wstring& javaExe) {
    std::string path = lowerNarrow(javaExe);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return "SOFTWARE\\orvelcraft\\pluma\\jvms\\" + path;
}

CacheEntry cacheEntryOf(const std::wstring& javaExe) {
    CacheEntry entry;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, cacheKeyOf(javaExe).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return entry;
    entry.exists = true;
    readRegistryValue(HKEY_CURRENT_USER, cacheKeyOf(javaExe), "LastWriteTime", entry.timeType, entry.time);
    // Read in the registry's own wide form: the narrow query adds a missing terminator.
    std::vector<wchar_t> text(4096);
    DWORD size = DWORD(text.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, L"Version", nullptr, &entry.versionType, reinterpret_cast<BYTE*>(text.data()), &size) ==
        ERROR_SUCCESS) {
        for (DWORD i = 0; i < size / sizeof(wchar_t); ++i) entry.version.push_back(char(text[i]));
    }
    RegCloseKey(key);
    return entry;
}

std::string fileTimeBytes(uint64_t time) {
    std::string bytes;
    for (int i = 0; i < 8; ++i) bytes.push_back(char((time >> (8 * i)) & 0xFF));
    return bytes;
}

uint64_t lastWriteTimeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

VersionComponents versionOf(const char* text) {
    VersionComponents list;
    parseVersion(text, list);
    return list;
}
