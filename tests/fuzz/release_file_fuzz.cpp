// The version of a release file over arbitrary text, and the order of
// installed runtimes over arbitrary versions and vendors.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "jvm/release_file.h"
#include "jvm/runtime_candidates.h"
#include "jvm/version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    std::vector<RuntimeCandidate> candidates;
    for (int n = input.byte() % 8; n > 0; --n) {
        RuntimeCandidate c;
        c.vendorRank = input.byte() % 4;
        c.home = input.text();
        c.version = input.text();
        candidates.push_back(c);
    }
    const std::string text = input.rest();

    std::string version;
    if (versionFromReleaseFile(text, version)) {
        FUZZ_CHECK(!version.empty() && version.size() <= kReleaseVersionMaxChars);
        FUZZ_CHECK(version[0] >= '0' && version[0] <= '9');
        FUZZ_CHECK(version.find_first_of("\"'\r\n") == std::string::npos);
        FUZZ_CHECK(text.find(version) != std::string::npos);
    }

    // Of each home exactly one candidate stays.
    markDuplicateHomes(candidates);
    std::vector<const RuntimeCandidate*> kept;
    for (const RuntimeCandidate& c : candidates) {
        size_t keptOfHome = 0;
        for (const RuntimeCandidate& other : candidates) {
            keptOfHome += other.home == c.home && !other.duplicate;
        }
        FUZZ_CHECK(keptOfHome == 1);
        if (!c.duplicate) kept.push_back(&c);
    }
    sortNewestFirst(kept);
    for (size_t i = 1; i < kept.size(); ++i) {
        const RuntimeCandidate& a = *kept[i - 1];
        const RuntimeCandidate& b = *kept[i];
        FUZZ_CHECK(!isNewerVersion(b.version, a.version));
        if (!isNewerVersion(a.version, b.version)) FUZZ_CHECK(a.vendorRank <= b.vendorRank);
    }
    return 0;
}
