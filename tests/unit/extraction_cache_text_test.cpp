// The names of the extraction cache's folders: one per application and
// content version, and which folders count as other versions of it.
#include <gtest/gtest.h>

#include "config/extraction_cache_text.h"

namespace {

const std::string kHash = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// The application part, the identity of the whole name, the content version.
std::string folderOf(const std::string& part, const std::string& app) {
    const std::string name = cacheFolderName(app, kHash);
    const std::string tail = "-0123456789abcdef";
    if (name.size() != part.size() + 1 + kCacheNameIdChars + tail.size()) return "bad length: " + name;
    if (name.compare(0, part.size() + 1, part + "-") != 0 || name.compare(name.size() - tail.size(), tail.size(), tail))
        return "bad parts: " + name;
    return name;
}

TEST(ExtractionCache, FolderNames) {
    struct {
        const char* app;
        const char* part;  // the application part the name must start with
    } cases[] = {
        {"Acme Editor", "Acme_Editor"}, {"a\\..\\b:c/d", "a_.._b_c_d"}, {"", ""},
        {"..", ".."},                   {"\xC3\xA9t\xC3\xA9", "__t__"},
    };
    for (const auto& c : cases) EXPECT_EQ(folderOf(c.part, c.app), cacheFolderName(c.app, kHash)) << c.app;
    const std::string longName(100, 'n');
    EXPECT_EQ(folderOf(std::string(kCacheAppNameChars, 'n'), longName), cacheFolderName(longName, kHash));
    // The identity is the name's 32-bit FNV-1a (its published test values).
    EXPECT_EQ(cacheFolderName("", kHash), "-811c9dc5-0123456789abcdef");
    EXPECT_EQ(cacheFolderName("a", kHash), "a-e40c292c-0123456789abcdef");
    EXPECT_EQ(cacheFolderName("foobar", kHash), "foobar-bf9cf968-0123456789abcdef");
    for (const std::string hash : {"0123456789abcde", "0123456789abcdeg", "0123456789ABCDEF"}) {
        EXPECT_EQ(cacheFolderName("x", hash), "") << hash;  // short, not hexadecimal, not as the packer writes it
    }
}

// Names the application part writes alike are different applications: the
// start of one never removes the other's folders as old versions.
TEST(ExtractionCache, ApplicationsWhoseNamesReadAlikeKeepTheirFolders) {
    const std::string longA = std::string(kCacheAppNameChars, 'n') + "a", longB = std::string(kCacheAppNameChars, 'n') + "b";
    const std::pair<std::string, std::string> pairs[] = {
        {"Acme Tool", "Acme_Tool"}, {"Caf\xC3\xA9", "Caf\xC3\xA8"}, {longA, longB}};
    const std::string otherHash = "fedcba9876543210" + kHash.substr(16);
    for (const auto& [one, two] : pairs) {
        const std::string a = cacheFolderName(one, kHash), b = cacheFolderName(two, otherHash);
        EXPECT_NE(cacheFolderName(one, kHash), cacheFolderName(two, kHash)) << one;
        EXPECT_FALSE(isOtherCacheVersion(b, a)) << one;
        EXPECT_FALSE(isOtherCacheVersion(a, b)) << one;
        EXPECT_TRUE(isOtherCacheVersion(cacheFolderName(one, otherHash), a)) << one;
    }
}

TEST(ExtractionCache, OtherVersionsOfTheSameApplication) {
    const std::string own = cacheFolderName("acme", kHash);
    const std::string id = own.substr(5, kCacheNameIdChars);
    struct {
        std::string folder;
        bool other;
    } cases[] = {
        {"acme-" + id + "-fedcba9876543210", true},
        {"acme-" + id + "-0123456789abcdef", false},   // its own
        {"acme-" + id + "-FEDCBA9876543210", false},   // the launcher writes lower case only
        {"acmex-" + id + "-fedcba9876543210", false},  // another application
        {"acme-00000000-fedcba9876543210", false},     // another name that reads "acme"
        {"acme-" + id + "-fedcba987654321", false},
        {"acme-" + id + "-fedcba98765432g0", false},
        {"other-" + id + "-fedcba9876543210", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isOtherCacheVersion(c.folder, own), c.other) << c.folder;
}

}  // namespace
