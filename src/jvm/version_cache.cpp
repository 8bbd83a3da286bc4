#include "jvm/version_cache.h"

#include "base/limits.h"
#include "base/registry_key.h"
#include "jvm/probe_text.h"

namespace {

constexpr size_t kFileTimeBytes = 8;

// Versions that an earlier release cached for runtimes it could not read fully.
const char* const kUnusableCachedVersions[] = {"1.7.", "1.6.", "1.5."};

std::string fileTimeBytes(uint64_t time) {
    std::string bytes(kFileTimeBytes, '\0');
    for (size_t i = 0; i < kFileTimeBytes; ++i) bytes[i] = char((time >> (8 * i)) & 0xFF);
    return bytes;
}

}  // namespace

bool readCachedVersion(const std::string& path, uint64_t lastWriteTime, std::string& version) {
    RegistryKey key;
    if (!key.open(HKEY_CURRENT_USER, cacheKeyPath(path, kVersionCacheKey))) return false;
    std::string stamp;
    if (!key.queryBytes("LastWriteTime", kFileTimeBytes, stamp) || stamp != fileTimeBytes(lastWriteTime)) return false;
    std::string text;
    DWORD type = REG_NONE;
    // Only a text value can be a version: one of another type (a damaged
    // entry) would be taken as garbage text instead of asking the runtime.
    if (!key.queryText("Version", kPathChars, text, nullptr, &type) || type != REG_SZ) return false;
    for (const char* unusable : kUnusableCachedVersions) {
        if (text == unusable) return false;
    }
    version = text;
    return true;
}

void writeCachedVersion(const std::string& path, uint64_t lastWriteTime, const std::string& version) {
    RegistryKey key;
    if (!key.create(HKEY_CURRENT_USER, cacheKeyPath(path, kVersionCacheKey))) return;
    std::string stamp = fileTimeBytes(lastWriteTime);
    RegSetValueExA(key.get(), "LastWriteTime", 0, REG_BINARY, reinterpret_cast<const BYTE*>(stamp.data()),
                   DWORD(stamp.size()));
    // Stored without a terminating zero: the data length is the text length.
    // The registry counts a terminator in by itself when the byte behind the
    // given length is zero, so the byte behind the text must not be.
    const std::string unterminated = version + '.';
    RegSetValueExA(key.get(), "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(unterminated.data()),
                   DWORD(version.size()));
}
