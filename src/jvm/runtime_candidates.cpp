#include "jvm/runtime_candidates.h"

#include "jvm/version.h"

namespace {

bool triedBefore(const RuntimeCandidate& a, const RuntimeCandidate& b) {
    if (isNewerVersion(a.version, b.version)) return true;
    return !isNewerVersion(b.version, a.version) && a.vendorRank < b.vendorRank;
}

}  // namespace

void markDuplicateHomes(std::vector<RuntimeCandidate>& candidates) {
    for (size_t i = 0; i < candidates.size(); ++i) {
        for (size_t j = 0; j < candidates.size(); ++j) {
            const RuntimeCandidate& other = candidates[j];
            if (j != i && other.home == candidates[i].home &&
                (other.vendorRank < candidates[i].vendorRank || (other.vendorRank == candidates[i].vendorRank && j < i))) {
                candidates[i].duplicate = true;
            }
        }
    }
}

void sortNewestFirst(std::vector<const RuntimeCandidate*>& candidates) {
    // Insertion sort: stable, and the lists are short.
    for (size_t i = 1; i < candidates.size(); ++i) {
        for (size_t j = i; j > 0 && triedBefore(*candidates[j], *candidates[j - 1]); --j) {
            const RuntimeCandidate* moved = candidates[j];
            candidates[j] = candidates[j - 1];
            candidates[j - 1] = moved;
        }
    }
}
