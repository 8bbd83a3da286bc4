// The heap sizes given as shares of the physical memory, turned into the
// JVM's -Xmx and -Xms options. No system calls: the memory size is passed in.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Percentages from 1 to 100 (0: not configured); the floor and the cap, in
// MB, bound the maximum heap only (0: none).
struct HeapShares {
    int maxPercent = 0;
    int initialPercent = 0;
    int maxFloorMb = 0;
    int maxCapMb = 0;
};

// "-Xmx<N>m" and then "-Xms<N>m", each only when configured; the initial heap
// never exceeds the maximum. Values out of range count as not configured.
std::vector<std::string> heapSizeOptions(const HeapShares& shares, uint64_t physicalBytes);
