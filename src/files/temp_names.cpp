#include "files/temp_names.h"

#include <cstring>

#include "base/limits.h"

namespace {

enum class RootSource {
    TempPath,
    UserProfileTemp,
    HomeDirectory,
    ShortTempPath,
    ShortUserProfileTemp,
    ShortHomeDirectory
};

struct RootRow {
    RootSource source;
    bool create;
    bool longName;
};

// Rows 4 to 6 name the first three by their short names, rows 7 to 9 repeat
// them without the long-name test, so a root whose long name the code page
// cannot hold is taken as it is only when all else fails.
constexpr RootRow kRootRows[] = {
    {RootSource::TempPath, true, true},
    {RootSource::UserProfileTemp, false, true},
    {RootSource::HomeDirectory, false, true},
    {RootSource::ShortTempPath, false, false},
    {RootSource::ShortUserProfileTemp, false, false},
    {RootSource::ShortHomeDirectory, false, false},
    {RootSource::TempPath, true, false},
    {RootSource::UserProfileTemp, false, false},
    {RootSource::HomeDirectory, false, false},
};

template <typename String>
String text(const char* ascii) {
    String out;
    for (const char* c = ascii; *c; ++c) out.push_back(typename String::value_type(*c));
    return out;
}

template <typename String>
std::optional<String> candidatePath(RootSource source, const TempRootSources<String>& s) {
    switch (source) {
        case RootSource::TempPath:
            return s.tempPath;
        case RootSource::UserProfileTemp:
            return userProfileTemp(s.userProfile);
        case RootSource::HomeDirectory:
            return homeDirectory(s.homeDrive, s.homePath);
        case RootSource::ShortTempPath:
            return s.shortTempPath;
        case RootSource::ShortUserProfileTemp:
            return s.shortUserProfileTemp;
        case RootSource::ShortHomeDirectory:
            return s.shortHomeDirectory;
    }
    return std::nullopt;
}

template <typename String>
String decimal(int32_t value) {
    return text<String>(std::to_string(value).c_str());
}

}  // namespace

template <typename String>
std::optional<String> userProfileTemp(const std::optional<String>& userProfile) {
    if (!userProfile) return std::nullopt;
    return *userProfile + text<String>("\\AppData\\Local\\Temp");
}

template <typename String>
std::optional<String> homeDirectory(const std::optional<String>& homeDrive, const std::optional<String>& homePath) {
    if (!homeDrive || !homePath) return std::nullopt;
    return *homeDrive + *homePath;
}

template <typename String>
std::vector<TempRootCandidate<String>> tempRootCandidates(const TempRootSources<String>& sources) {
    std::vector<TempRootCandidate<String>> out;
    int row = 0;
    for (const RootRow& r : kRootRows) {
        ++row;
        std::optional<String> path = candidatePath(r.source, sources);
        if (!path || path->size() > kPathChars - 1) continue;
        out.push_back({row, *path, r.create, r.longName});
    }
    return out;
}

template <typename String>
String probeDirectoryName(const String& dir, int32_t processId, int32_t number) {
    return dir + text<String>("\\plmtw") + decimal<String>(processId) + decimal<String>(number);
}

std::string fallbackTempFileName(const std::string& root, int32_t number) {
    std::string name = root;
    if (name.empty() || (name.back() != '\\' && name.back() != '/')) name += '\\';
    return name + "plm" + std::to_string(number);
}

std::string launcherTempDirName(const std::string& tempFile, int32_t seconds) {
    return tempFile + "_dir" + std::to_string(seconds);
}

template std::optional<std::string> userProfileTemp(const std::optional<std::string>&);
template std::optional<std::wstring> userProfileTemp(const std::optional<std::wstring>&);
template std::optional<std::string> homeDirectory(const std::optional<std::string>&, const std::optional<std::string>&);
template std::optional<std::wstring> homeDirectory(const std::optional<std::wstring>&,
                                                   const std::optional<std::wstring>&);
template std::vector<TempRootCandidate<std::string>> tempRootCandidates(const TempRootSources<std::string>&);
template std::vector<TempRootCandidate<std::wstring>> tempRootCandidates(const TempRootSources<std::wstring>&);
template std::string probeDirectoryName(const std::string&, int32_t, int32_t);
template std::wstring probeDirectoryName(const std::wstring&, int32_t, int32_t);

namespace {
constexpr char kRunMarkerHead[9] = "plmrun1\n";

bool isDigits(const std::string& text, size_t from, size_t to) {
    if (from >= to) return false;
    for (size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}
}  // namespace

std::string runMarkerBytes(const RunMarker& marker) {
    std::string bytes(kRunMarkerHead, 8);
    bytes.append(reinterpret_cast<const char*>(&marker.processId), 8);
    return bytes;
}

bool parseRunMarker(const std::string& bytes, RunMarker& marker) {
    if (bytes.size() != kRunMarkerBytes || bytes.compare(0, 8, kRunMarkerHead, 8) != 0) return false;
    memcpy(&marker.processId, bytes.data() + 8, 8);
    return true;
}

bool isRunDirectoryName(const std::string& name) {
    // Only a prefilter: a later start also needs the run marker inside.
    const size_t dir = name.rfind("_dir");
    if (dir == std::string::npos || dir < 4 || name.compare(0, 3, "plm") != 0) return false;
    const size_t digits = dir + 4 + (name.compare(dir + 4, 1, "-") == 0 ? 1 : 0);
    return isDigits(name, digits, name.size());
}
