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

}  // namespace

std::string cacheFolderName(const std::string& appName, const std::string& contentHash) {
    if (contentHash.size() < kCacheHashChars) return std::string();
    for (size_t i = 0; i < kCacheHashChars; ++i) {
        if (!isLowerHex(contentHash[i])) return std::string();
    }
    return applicationPart(appName) + "-" + contentHash.substr(0, kCacheHashChars);
}

bool isOtherCacheVersion(const std::string& folderName, const std::string& ownFolderName) {
    if (ownFolderName.size() <= kCacheHashChars || folderName == ownFolderName) return false;
    const size_t prefix = ownFolderName.size() - kCacheHashChars;  // the application part and "-"
    if (folderName.size() != ownFolderName.size() || folderName.compare(0, prefix, ownFolderName, 0, prefix) != 0) {
        return false;
    }
    for (size_t i = prefix; i < folderName.size(); ++i) {
        if (!isLowerHex(folderName[i])) return false;
    }
    return true;
}
