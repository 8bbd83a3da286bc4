// The installed runtimes the vendor search collects: one per Java home, and
// the order in which those that pass are tried. Pure: no system calls.
#pragma once
#include <string>
#include <vector>

struct RuntimeCandidate {
    std::string home;     // normalised: full, lower-case, without a trailing backslash
    int vendorRank = 0;   // place of its vendor in the fixed order that breaks ties
    std::string source;   // where it was found, for the log
    bool duplicate = false;
    std::string javaExe;  // set when the candidate is tested
    std::string version;
};

// Marks every candidate whose home another one also has, keeping the one
// whose vendor comes first in the fixed order (of those, the first found).
void markDuplicateHomes(std::vector<RuntimeCandidate>& candidates);
// Newest version first; equal versions by vendor rank, then in the given order.
void sortNewestFirst(std::vector<const RuntimeCandidate*>& candidates);
