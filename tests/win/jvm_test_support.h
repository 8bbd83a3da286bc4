// Shared pieces of the JVM discovery tests: a clean configuration per test
// (the registry roots are the test's own and start empty: private_registry.h),
// raw access to registry values, and the version cache entry of an
// executable as the registry holds it.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "jvm/version.h"
#include "log_capture.h"
#include "support/install_dir.h"

// Starts and ends every test with no configuration.
class JvmTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    InstallDir dir;
};

void deleteRegistryTree(HKEY root, const std::string& path);
// Exactly these bytes, no terminator added.
void setRegistryValue(HKEY root, const std::string& path, const std::string& name, DWORD type,
                      const std::string& data);
void setRegistryString(HKEY root, const std::string& path, const std::string& name, const std::string& text);
void createRegistryKey(HKEY root, const std::string& path);
// False when the key or the value is missing.
bool readRegistryValue(HKEY root, const std::string& path, const std::string& name, DWORD& type, std::string& data);

struct CacheEntry {
    bool exists = false;
    DWORD timeType = 0;
    std::string time;  // raw bytes
    DWORD versionType = 0;
    std::string version;  // the stored characters, a terminator included if one was stored
};
// The cache key of an executable: its lower-case path with slashes.
std::string cacheKeyOf(const std::wstring& javaExe);
CacheEntry cacheEntryOf(const std::wstring& javaExe);
std::string fileTimeBytes(uint64_t time);
uint64_t lastWriteTimeOf(const std::wstring& path);

std::string lowerNarrow(const std::wstring& path);
VersionComponents versionOf(const char* text);
