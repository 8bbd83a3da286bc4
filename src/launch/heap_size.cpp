#include "launch/heap_size.h"

#include "format/product.h"

namespace {

constexpr uint64_t kBytesPerMb = 1024 * 1024;

// The share in whole MB, at least 1 so that a tiny machine still gets a
// valid option.
uint64_t shareMb(uint64_t physicalBytes, int percent) {
    const uint64_t mb = physicalBytes / kBytesPerMb * uint64_t(percent) / 100;
    return mb == 0 ? 1 : mb;
}

// "-Xmx<N>m" or "-Xms<N>m"; N in 32 bits (4 PB of memory) keeps the number
// conversion the launcher has already.
std::string sizeOption(char kind, uint64_t mb) {
    std::string option = "-Xm?";
    option[3] = kind;
    return option + std::to_string(unsigned(mb < 0xFFFFFFFFu ? mb : 0xFFFFFFFFu)) + "m";
}

bool validPercent(int percent) { return percent >= 1 && percent <= kMaxHeapPercent; }

}  // namespace

std::vector<std::string> heapSizeOptions(const HeapShares& shares, uint64_t physicalBytes) {
    std::vector<std::string> options;
    uint64_t maxMb = 0;
    if (validPercent(shares.maxPercent)) {
        maxMb = shareMb(physicalBytes, shares.maxPercent);
        if (shares.maxFloorMb > 0 && maxMb < uint64_t(shares.maxFloorMb)) maxMb = uint64_t(shares.maxFloorMb);
        if (shares.maxCapMb > 0 && maxMb > uint64_t(shares.maxCapMb)) maxMb = uint64_t(shares.maxCapMb);
        options.push_back(sizeOption('x', maxMb));
    }
    if (validPercent(shares.initialPercent)) {
        const uint64_t initialMb = shareMb(physicalBytes, shares.initialPercent);
        options.push_back(sizeOption('s', maxMb > 0 && initialMb > maxMb ? maxMb : initialMb));
    }
    return options;
}
