// The per-user cache of probed runtime versions: one registry key per
// java.exe path, valid while the executable's last-write time is unchanged.
#pragma once
#include <cstdint>
#include <string>

constexpr char kVersionCacheKey[] = "SOFTWARE\\orvelcraft\\pluma\\jvms\\";

// The cached version of the executable when its entry carries this last-write time.
bool readCachedVersion(const std::string& path, uint64_t lastWriteTime, std::string& version);
// Stores the version with the last-write time; a failed write is ignored.
void writeCachedVersion(const std::string& path, uint64_t lastWriteTime, const std::string& version);
