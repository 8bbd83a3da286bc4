#include "jvm/version.h"

#include <cstring>

#include "base/config_store.h"
#include "base/log.h"
#include "format/config_keys.h"

namespace {

constexpr char kVersionSeparators[] = "._-+";

bool isSeparator(char c) { return c != 0 && std::strchr(kVersionSeparators, c) != nullptr; }
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Base-10 conversion of a piece's leading digits after white space, clamped
// to the 32-bit range; no digits give 0.
int32_t pieceValue(const char* begin, const char* end) {
    while (begin < end && isBlank(*begin)) ++begin;
    int64_t value = 0;
    for (; begin < end && *begin >= '0' && *begin <= '9'; ++begin) {
        value = value * 10 + (*begin - '0');
        if (value > INT32_MAX) value = INT32_MAX;
    }
    return int32_t(value);
}

// Pre-release markers, searched anywhere in the text, case-sensitively.
const char* const kPrereleaseMarkers[] = {"beta", "ea", "rc"};

bool looksLikePrerelease(const std::string& text) {
    for (const char* marker : kPrereleaseMarkers) {
        if (text.find(marker) != std::string::npos) return true;
    }
    return false;
}

bool isInRange(const std::string& text, const VersionComponents& min, const VersionComponents& max, bool lenient) {
    VersionComponents version;
    parseVersion(text, version);
    return checkVersionBound(min, version, false, lenient) && checkVersionBound(max, version, true, lenient);
}

}  // namespace

// Walks the text by index rather than with a tokenizer that keeps hidden
// state, so callers may parse versions in the middle of their own splitting.
void parseVersion(const char* text, VersionComponents& list) {
    if (text == nullptr) return;
    const char* p = text;
    while (*p != 0) {
        while (isSeparator(*p)) ++p;
        const char* start = p;
        while (*p != 0 && !isSeparator(*p)) ++p;
        if (p > start) list.push_back(pieceValue(start, p));
    }
}

bool checkVersionBound(const VersionComponents& bound, const VersionComponents& version, bool isMax, bool lenient) {
    for (size_t i = 0; i < bound.size(); ++i) {
        if (i >= version.size()) return lenient;
        if (version[i] == bound[i]) continue;
        const bool below = version[i] < bound[i];
        return isMax ? below : !below;
    }
    return true;
}

bool isVersionInRange(const std::string& text, const VersionComponents& min, const VersionComponents& max,
                      bool allowBeta) {
    if (!allowBeta && getConfigInt(ConfigKey::allow_prerelease) == 0 && looksLikePrerelease(text)) {
        logLine(L"beta vm not allowed");
        return false;
    }
    return isInRange(text, min, max, false);
}

bool isVersionFamilyInRange(const std::string& text, const VersionComponents& min, const VersionComponents& max) {
    return isInRange(text, min, max, true);
}

bool isNewerVersion(const std::string& a, const std::string& b) {
    VersionComponents va, vb;
    parseVersion(a, va);
    parseVersion(b, vb);
    for (size_t i = 0; i < va.size(); ++i) {
        if (i >= vb.size()) return true;
        if (va[i] != vb[i]) return va[i] > vb[i];
    }
    return false;
}
