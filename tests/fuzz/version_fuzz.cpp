// Version texts, bounds and the newer-than order over arbitrary text, and
// the version taken from a probe's first line.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "jvm/probe_text.h"
#include "jvm/version.h"

namespace {

size_t pieceCount(const std::string& text) {
    size_t pieces = 0;
    bool inPiece = false;
    for (char c : text) {
        const bool separator = c == '.' || c == '_' || c == '-' || c == '+';
        if (!separator && c != 0 && !inPiece) ++pieces;
        inPiece = !separator && c != 0;
        if (c == 0) break;
    }
    return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t flags = input.byte();
    const std::string a = input.text();
    const std::string b = input.text();
    const std::string line = input.rest();

    VersionComponents va, vb;
    parseVersion(a, va);
    parseVersion(b, vb);
    FUZZ_CHECK(va.size() == pieceCount(a));
    for (int32_t v : va) FUZZ_CHECK(v >= 0);

    // Parsing appends: a second parse doubles the list.
    VersionComponents twice = va;
    parseVersion(a.c_str(), twice);
    FUZZ_CHECK(twice.size() == 2 * va.size());
    parseVersion(nullptr, twice);
    FUZZ_CHECK(twice.size() == 2 * va.size());

    const bool lenient = flags & 1;
    // A version equal to the bound passes it both as minimum and maximum.
    FUZZ_CHECK(checkVersionBound(va, va, false, lenient));
    FUZZ_CHECK(checkVersionBound(va, va, true, lenient));
    // An empty bound admits everything.
    FUZZ_CHECK(checkVersionBound({}, vb, false, false) && checkVersionBound({}, vb, true, false));
    // Strict passing implies lenient passing.
    for (bool isMax : {false, true}) {
        if (checkVersionBound(va, vb, isMax, false)) FUZZ_CHECK(checkVersionBound(va, vb, isMax, true));
    }

    const bool newerAB = isNewerVersion(a, b);
    const bool newerBA = isNewerVersion(b, a);
    FUZZ_CHECK(!(newerAB && newerBA));
    FUZZ_CHECK(!isNewerVersion(a, a));
    if (va.empty()) FUZZ_CHECK(!newerAB);

    isVersionInRange(b, va, vb, flags & 2);
    isVersionFamilyInRange(b, va, vb);
    if (isVersionInRange(b, va, va, true)) FUZZ_CHECK(isVersionFamilyInRange(b, va, va));

    std::string version;
    if (versionFromProbeLine(line, version)) {
        FUZZ_CHECK(version.find_first_of("\"\r\n") == std::string::npos);
        FUZZ_CHECK(line.find(version) != std::string::npos);
        VersionComponents probed;
        parseVersion(version, probed);
    }
    const std::string key = cacheKeyPath(line, a);
    FUZZ_CHECK(key.size() == a.size() + line.size());
    FUZZ_CHECK(key.find('\\', a.size()) == std::string::npos);
    return 0;
}
