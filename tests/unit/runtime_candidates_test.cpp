#include <gtest/gtest.h>

#include "jvm/runtime_candidates.h"

namespace {

RuntimeCandidate candidate(const char* home, int vendorRank, const char* source, const char* version = "") {
    RuntimeCandidate c;
    c.home = home;
    c.vendorRank = vendorRank;
    c.source = source;
    c.version = version;
    return c;
}

TEST(RuntimeCandidates, DuplicateHomesKeepTheFirstVendorInOrder) {
    std::vector<RuntimeCandidate> list = {
        candidate("c:\\a", 6, "a-javasoft"), candidate("c:\\b", 3, "b-zulu"),
        candidate("c:\\a", 0, "a-adoptium"), candidate("c:\\a", 0, "a-adoptium-folder"),
        candidate("c:\\c", 9, "c-user"),     candidate("c:\\b", 3, "b-zulu-user"),
        candidate("c:\\A", 6, "other-case"),  // homes come normalised: this is another one
    };
    markDuplicateHomes(list);
    std::vector<std::string> kept;
    for (const RuntimeCandidate& c : list) {
        if (!c.duplicate) kept.push_back(c.source);
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"b-zulu", "a-adoptium", "c-user", "other-case"}));

    std::vector<RuntimeCandidate> none;
    markDuplicateHomes(none);
    EXPECT_TRUE(none.empty());
}

TEST(RuntimeCandidates, NewestFirstTiesByVendorThenInOrder) {
    const std::vector<RuntimeCandidate> list = {
        candidate("c:\\1", 6, "oracle-17", "17.0.2"),    candidate("c:\\2", 0, "adoptium-11", "11.0.23"),
        candidate("c:\\3", 2, "corretto-17", "17.0.2"),  candidate("c:\\4", 0, "adoptium-21", "21.0.5"),
        candidate("c:\\5", 2, "corretto-17b", "17.0.2"), candidate("c:\\6", 1, "microsoft-17.0.10", "17.0.10"),
        candidate("c:\\7", 4, "liberica-8", "1.8.0_392"), candidate("c:\\8", 3, "zulu-17.0", "17.0"),
        candidate("c:\\9", 5, "semeru-17+", "17.0.2+8"),
    };
    std::vector<const RuntimeCandidate*> order;
    for (const RuntimeCandidate& c : list) order.push_back(&c);
    sortNewestFirst(order);
    std::vector<std::string> sources;
    for (const RuntimeCandidate* c : order) sources.push_back(c->source);
    EXPECT_EQ(sources, (std::vector<std::string>{"adoptium-21", "microsoft-17.0.10", "semeru-17+", "corretto-17",
                                                 "corretto-17b", "oracle-17", "zulu-17.0", "adoptium-11",
                                                 "liberica-8"}));
}

}  // namespace
