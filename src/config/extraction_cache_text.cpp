#include "config/extraction_cache_text.h"

namespace {

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

std::string applicationPart(const std::string& appName) {
    std::string out;
    for (char c : appName) {
        if (out.size() == kCacheAppNameChars) break;
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '-' || c == '_';
        out.push_back(keep ? c : '_');
    }
    return out;
}

// The whole application name in 32 bits (FNV-1a), as 8 hexadecimal digits:
// names that the application part writes alike still get folders apart.
std::string nameIdentity(const std::string& appName) {
    uint32_t hash = 2166136261u;
    for (char c : appName) {
        hash ^= uint8_t(c);
        hash *= 16777619u;
    }
    static const char digits[] = "0123456789abcdef";
    std::string out(kCacheNameIdChars, '0');
    for (size_t i = kCacheNameIdChars; i > 0; --i, hash >>= 4) out[i - 1] = digits[hash & 0xF];
    return out;
}

}  // namespace

std::string cacheFolderName(const std::string& appName, const std::string& contentHash) {
    if (contentHash.size() < kCacheHashChars) return std::string();
    for (size_t i = 0; i < kCacheHashChars; ++i) {
        if (!isLowerHex(contentHash[i])) return std::string();
    }
    return applicationPart(appName) + "-" + nameIdentity(appName) + "-" + contentHash.substr(0, kCacheHashChars);
}

bool isOtherCacheVersion(const std::string& folderName, const std::string& ownFolderName) {
    if (ownFolderName.size() <= kCacheHashChars || folderName == ownFolderName) return false;
    // The application part, its identity and the dashes.
    const size_t prefix = ownFolderName.size() - kCacheHashChars;
    if (folderName.size() != ownFolderName.size() || folderName.compare(0, prefix, ownFolderName, 0, prefix) != 0) {
        return false;
    }
    for (size_t i = prefix; i < folderName.size(); ++i) {
        if (!isLowerHex(folderName[i])) return false;
    }
    return true;
}
