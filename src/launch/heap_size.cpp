#include "launch/heap_size.h"

namespace {

constexpr uint64_t kBytesPerMb = 1024 * 1024;

// The share in whole MB, at least 1 so that a tiny machine still gets a
// valid option.
uint64_t shareMb(uint64_t physicalBytes, int percent) {
    const uint64_t mb = physicalBytes / kBytesPerMb * uint64_t(percent) / 100;
    return mb == 0 ? 1 : mb;
}

bool validPercent(int percent) { return percent >= 1 && percent <= 100; }

}  // namespace

std::vector<std::string> heapSizeOptions(const HeapShares& shares, uint64_t physicalBytes) {
    std::vector<std::string> options;
    uint64_t maxMb = 0;
    if (validPercent(shares.maxPercent)) {
        maxMb = shareMb(physicalBytes, shares.maxPercent);
        if (shares.maxFloorMb > 0 && maxMb < uint64_t(shares.maxFloorMb)) maxMb = uint64_t(shares.maxFloorMb);
        if (shares.maxCapMb > 0 && maxMb > uint64_t(shares.maxCapMb)) maxMb = uint64_t(shares.maxCapMb);
        options.push_back("-Xmx" + std::to_string(maxMb) + "m");
    }
    if (validPercent(shares.initialPercent)) {
        uint64_t initialMb = shareMb(physicalBytes, shares.initialPercent);
        if (maxMb > 0 && initialMb > maxMb) initialMb = maxMb;
        options.push_back("-Xms" + std::to_string(initialMb) + "m");
    }
    return options;
}
