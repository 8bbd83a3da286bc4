#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launch/heap_size.h"

namespace {

constexpr uint64_t kMb = 1024 * 1024;

TEST(HeapSize, SharesOfThePhysicalMemoryWithinFloorAndCap) {
    struct Case {
        const char* name;
        HeapShares shares;  // max %, initial %, floor MB, cap MB
        uint64_t physicalMb;
        std::vector<std::string> options;
    } cases[] = {
        {"nothing configured", {0, 0, 0, 0}, 16384, {}},
        {"max share", {25, 0, 0, 0}, 16384, {"-Xmx4096m"}},
        {"max and initial", {50, 10, 0, 0}, 8000, {"-Xmx4000m", "-Xms800m"}},
        {"initial only", {0, 5, 0, 0}, 2000, {"-Xms100m"}},
        {"floor raises a small share", {10, 0, 1024, 0}, 4096, {"-Xmx1024m"}},
        {"cap lowers a large share", {75, 0, 0, 2048}, 65536, {"-Xmx2048m"}},
        {"share between floor and cap", {50, 0, 256, 8192}, 4096, {"-Xmx2048m"}},
        {"initial never above the capped max", {90, 80, 0, 1000}, 32768, {"-Xmx1000m", "-Xms1000m"}},
        {"initial above a floored max is cut", {1, 90, 0, 0}, 1000, {"-Xmx10m", "-Xms10m"}},
        {"floor and cap leave initial alone", {0, 50, 4096, 100}, 1000, {"-Xms500m"}},
        {"whole memory", {100, 100, 0, 0}, 3000, {"-Xmx3000m", "-Xms3000m"}},
        {"tiny machine still gets 1 MB", {1, 1, 0, 0}, 50, {"-Xmx1m", "-Xms1m"}},
        {"out of range counts as unset", {101, -5, 0, 0}, 4096, {}},
        {"beyond 4 GiB of MB", {50, 0, 0, 0}, 6u * 1024 * 1024, {"-Xmx3145728m"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(heapSizeOptions(c.shares, c.physicalMb * kMb), c.options) << c.name;
    }
}

TEST(HeapSize, PartsOfAMegabyteAreDropped) {
    // 3 GiB and 1000 bytes: the odd bytes do not round the share up.
    EXPECT_EQ(heapSizeOptions({33, 0, 0, 0}, 3072 * kMb + 1000), std::vector<std::string>{"-Xmx1013m"});
}

}  // namespace
