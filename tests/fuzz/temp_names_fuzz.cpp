// The temporary-root candidates and the names composed from them, with
// platform answers of any length and numbers of any sign.
#include <cstddef>
#include <cstdint>

#include "base/limits.h"
#include "files/temp_names.h"
#include "fuzz_input.h"

namespace {

template <typename String>
void checkCandidates(const TempRootSources<String>& sources, uint32_t usableMask) {
    const auto candidates = tempRootCandidates(sources);
    int lastRow = 0;
    for (const auto& c : candidates) {
        FUZZ_CHECK(c.row > lastRow);
        FUZZ_CHECK(c.path.size() <= kPathChars - 1);
        lastRow = c.row;
    }
    size_t tried = 0;
    const String found = searchTempRoot<String>(candidates, [&](const String&, bool, bool) {
        return (usableMask >> (tried++ % 32)) & 1;
    });
    if (!found.empty()) FUZZ_CHECK(found.size() <= kPathChars - 1);

    TempRootCache<String> cache;
    const String first = cache.get([&] { return found; });
    const String second = cache.get([] { return String(); });
    FUZZ_CHECK(first == found && (found.empty() ? second.empty() : second == found));
}

template <typename String>
String convert(const std::string& bytes);
template <>
std::string convert(const std::string& bytes) { return bytes; }
template <>
std::wstring convert(const std::string& bytes) { return widenForFuzz(bytes); }

template <typename String>
TempRootSources<String> sourcesFrom(const uint8_t present, const std::vector<std::string>& texts) {
    TempRootSources<String> s;
    std::optional<String>* fields[] = {&s.tempPath,      &s.userProfile,          &s.homeDrive,         &s.homePath,
                                       &s.shortTempPath, &s.shortUserProfileTemp, &s.shortHomeDirectory};
    for (size_t i = 0; i < 7; ++i) {
        if (present & (1u << i)) *fields[i] = convert<String>(texts[i]);
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t present = input.byte();
    const uint32_t usableMask = input.u32();
    const int32_t processId = int32_t(input.u32());
    const int32_t number = int32_t(input.u32());
    std::vector<std::string> texts;
    for (int i = 0; i < 7; ++i) texts.push_back(input.text('\x01'));

    checkCandidates(sourcesFrom<std::string>(present, texts), usableMask);
    checkCandidates(sourcesFrom<std::wstring>(present, texts), usableMask);

    const std::string& dir = texts[0];
    const std::string probe = probeDirectoryName(dir, processId, number);
    FUZZ_CHECK(probe.compare(0, dir.size() + 6, dir + "\\plmtw") == 0);
    FUZZ_CHECK(widenForFuzz(probe) == probeDirectoryName(widenForFuzz(dir), processId, number));

    const std::string fallback = fallbackTempFileName(dir, number);
    FUZZ_CHECK(fallback.compare(0, dir.size(), dir) == 0);
    FUZZ_CHECK(fallback.find("plm" + std::to_string(number), dir.size()) != std::string::npos);
    const std::string launcherDir = launcherTempDirName(fallback, number & kTempNameRandomMask);
    FUZZ_CHECK(launcherDir.compare(0, fallback.size(), fallback) == 0);

    // A later start looks only at names the launcher composes, and a marker
    // it accepts is one it writes.
    const std::string name = "plm" + std::to_string(number & kTempNameRandomMask);
    FUZZ_CHECK(isRunDirectoryName(launcherTempDirName(name, processId)));
    if (isRunDirectoryName(texts[1])) FUZZ_CHECK(texts[1].compare(0, 3, "plm") == 0);
    RunMarker marker;
    if (parseRunMarker(texts[2], marker)) FUZZ_CHECK(runMarkerBytes(marker) == texts[2]);
    return 0;
}
