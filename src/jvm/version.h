// Java version texts as lists of numbers, the configured version range and
// the newer-than order between candidates. No system calls: the range test
// reads the configuration store and logs, which host builds link too.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Every numeric piece of a version text, in text order; empty for an empty text.
using VersionComponents = std::vector<int32_t>;

// Appends the components of text to list; a null or empty text appends nothing.
void parseVersion(const char* text, VersionComponents& list);
inline void parseVersion(const std::string& text, VersionComponents& list) { parseVersion(text.c_str(), list); }

// One bound of a range: a minimum or maximum, inclusive, compared over the
// bound's own length. Lenient mode lets a version that runs out early pass.
bool checkVersionBound(const VersionComponents& bound, const VersionComponents& version, bool isMax, bool lenient);

// The strict test for a version a runtime reported about itself; pre-release
// texts fail unless allowBeta is set or the configuration allows them.
bool isVersionInRange(const std::string& text, const VersionComponents& min, const VersionComponents& max,
                      bool allowBeta);
// The lenient test for a name that stands for a family of updates (a registry key name such as 1.8).
bool isVersionFamilyInRange(const std::string& text, const VersionComponents& min, const VersionComponents& max);

// True when a is strictly newer than b; equal versions are not newer.
bool isNewerVersion(const std::string& a, const std::string& b);
