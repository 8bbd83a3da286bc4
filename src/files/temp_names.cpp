#include "files/temp_names.h"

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
