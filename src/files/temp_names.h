// The rules behind the temporary root and the launcher temporary directory
// that need no system call: the candidate table of the root search, the
// search over it, the root cache and the names the launcher composes.
// Both text forms share them (std::string narrow, std::wstring wide).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the platform said, per source of a candidate; nullopt when the
// variable is unset or the call failed (the candidate is then skipped).
template <typename String>
struct TempRootSources {
    std::optional<String> tempPath;     // the platform's temporary path
    std::optional<String> userProfile;  // USERPROFILE
    std::optional<String> homeDrive;    // HOMEDRIVE
    std::optional<String> homePath;     // HOMEPATH
    // The short (8.3) names of the first three candidates, taken through the
    // wide API: for the narrow form, a folder whose long name the code page
    // cannot hold can still be named this way. The wide form leaves them unset.
    std::optional<String> shortTempPath;
    std::optional<String> shortUserProfileTemp;
    std::optional<String> shortHomeDirectory;
};

// USERPROFILE followed by "\AppData\Local\Temp", and HOMEDRIVE followed by
// HOMEPATH (only when both are set): the folders of rows 2 and 3.
template <typename String>
std::optional<String> userProfileTemp(const std::optional<String>& userProfile);
template <typename String>
std::optional<String> homeDirectory(const std::optional<String>& homeDrive, const std::optional<String>& homePath);

template <typename String>
struct TempRootCandidate {
    int row;  // 1-based row of the search table, for tests and diagnosis
    String path;
    bool create;    // try to create the directory first
    bool longName;  // reject a long name that the file-API code page cannot represent
};

// The candidates in search order, skipped rows left out. Only the user's own
// folders are candidates: a machine-wide folder (the Windows directory, its
// temp, c:\temp, c:\tmp) lets other users plant files in the launcher's
// directory or read them. A candidate that
// would not fit a path buffer is skipped too, never cut.
template <typename String>
std::vector<TempRootCandidate<String>> tempRootCandidates(const TempRootSources<String>& sources);

// The path of the first candidate that passes the usability test
// usable(path, create, longName), or empty.
template <typename String, typename Usable>
String searchTempRoot(const std::vector<TempRootCandidate<String>>& candidates, const Usable& usable) {
    for (const auto& c : candidates) {
        if (usable(c.path, c.create, c.longName)) return c.path;
    }
    return String();
}

// Holds the first non-empty root of one text form for the rest of the run;
// an empty result is handed out but not kept, so the next request searches again.
template <typename String>
class TempRootCache {
public:
    // Search is any callable returning a String (a template, as above).
    template <typename Search>
    String get(const Search& search) {
        if (!cached_.empty()) return cached_;
        String root = search();
        if (!root.empty()) cached_ = root;
        return root;
    }

private:
    String cached_;
};

// "%s\plmtw%d%d": the directory created to see whether a root is usable.
template <typename String>
String probeDirectoryName(const String& dir, int32_t processId, int32_t number);

// "%splm%d" with a backslash after the root unless it already ends with one
// (or a slash): the name used when the platform cannot make a unique file.
std::string fallbackTempFileName(const std::string& root, int32_t number);

// "%s_dir%d": the launcher temporary directory beside its unique file.
std::string launcherTempDirName(const std::string& tempFile, int32_t seconds);

// The C library's generator in its range 0..32767, as the names above use it.
constexpr int32_t kTempNameRandomMask = 0x7FFF;

// The file inside a launcher temporary directory that proves which run made
// it: written at creation, removed last. A directory without it is never
// removed by a later start.
constexpr char kRunMarkerName[] = ".plmrun";

// The run a launcher temporary directory belongs to, for the log: its
// process id. Stored as kRunMarkerBytes: "plmrun1\n", then the id, 64-bit in
// the machine's (little-endian) order. Whether the run has ended is not read
// from here: a running launcher holds its directory open without delete
// sharing, so a later start cannot open it for deletion.
struct RunMarker {
    uint64_t processId = 0;
};
constexpr uint32_t kRunMarkerBytes = 16;
std::string runMarkerBytes(const RunMarker& marker);
// False unless the bytes are exactly what runMarkerBytes writes.
bool parseRunMarker(const std::string& bytes, RunMarker& marker);

// True for a name such as "plm3F2A.tmp_dir1700000000" (or the fallback form
// "plm123_dir-5"): "plm", the unique file's name, "_dir" and the seconds.
bool isRunDirectoryName(const std::string& name);
