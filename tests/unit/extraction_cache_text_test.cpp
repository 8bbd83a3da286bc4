// The names of the extraction cache's folders: one per application and
// content version, and which folders count as other versions of it.
#include <gtest/gtest.h>

#include "config/extraction_cache_text.h"

namespace {

const std::string kHash = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST(ExtractionCache, FolderNames) {
    struct {
        const char* app;
        std::string hash;
        const char* folder;  // "" when no cache folder can be named
    } cases[] = {
        {"Acme Editor", kHash, "Acme_Editor-0123456789abcdef"},
        {"a\\..\\b:c/d", kHash, "a_.._b_c_d-0123456789abcdef"},
        {"", kHash, "-0123456789abcdef"},
        {"..", kHash, "..-0123456789abcdef"},
        {"\xC3\xA9t\xC3\xA9", kHash, "__t__-0123456789abcdef"},
        {"x", "0123456789abcde", ""},   // shorter than the hash part
        {"x", "0123456789abcdeg", ""},  // not hexadecimal
        {"x", "0123456789ABCDEF", ""},  // not as the packer writes it
    };
    for (const auto& c : cases) EXPECT_EQ(cacheFolderName(c.app, c.hash), c.folder) << c.app;
    const std::string longName(100, 'n');
    EXPECT_EQ(cacheFolderName(longName, kHash), std::string(kCacheAppNameChars, 'n') + "-0123456789abcdef");
}

TEST(ExtractionCache, OtherVersionsOfTheSameApplication) {
    const std::string own = cacheFolderName("acme", kHash);
    struct {
        const char* folder;
        bool other;
    } cases[] = {
        {"acme-fedcba9876543210", true},
        {"acme-0123456789abcdef", false},   // its own
        {"acme-FEDCBA9876543210", false},   // the launcher writes lower case only
        {"acmex-fedcba9876543210", false},  // another application
        {"acm-fedcba98765432100", false},
        {"acme-fedcba987654321", false},
        {"acme-fedcba98765432g0", false},
        {"other-fedcba9876543210", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isOtherCacheVersion(c.folder, own), c.other) << c.folder;
}

}  // namespace
