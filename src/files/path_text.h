// Path text rules that need no system call: relative test, backslash
// collapsing, drive-root test, ASCII lower-casing, the absolute entries of a
// search path, the long-path prefix.
#pragma once
#include <string>
#include <vector>

template <typename String>
bool isRelativePathText(const String& path) {
    size_t start = 0;
    if (path.size() < 3) return true;
    if (path[0] == '"') {
        if (path.size() < 4) return true;
        start = 1;
    }
    if (path[start + 1] == ':' && path[start + 2] == '\\') return false;
    if (path[start] == '\\' && path[start + 1] == '\\') return false;
    return true;
}

// Drops a backslash that follows a kept backslash, except right behind the
// first character, so a leading UNC pair survives and other runs become one.
template <typename String>
void collapseBackslashesText(String& path) {
    if (path.size() < 2) return;
    String out;
    out.reserve(path.size());
    out.push_back(path[0]);
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '\\' && out.back() == '\\' && out.size() > 1) continue;
        out.push_back(path[i]);
    }
    path.swap(out);
}

// A drive root such as C:\, C:\. or C:\.\. (which a find-first search does not report).
template <typename String>
bool isDriveRootText(const String& path) {
    if (path.size() < 2) return false;
    String tail = path.substr(1);
    static const char* const roots[] = {":\\", ":\\.", ":\\.\\."};
    for (const char* root : roots) {
        String candidate;
        for (const char* c = root; *c; ++c) candidate.push_back(typename String::value_type(*c));
        if (tail == candidate) return true;
    }
    return false;
}

template <typename String>
void lowerAsciiLetters(String& text) {
    for (auto& c : text) {
        if (c >= 'A' && c <= 'Z') c = typename String::value_type(c - 'A' + 'a');
    }
}

// The entries of a PATH value that name a folder from its root: a drive
// letter, a colon and a (back)slash, or two leading (back)slashes (UNC).
// Empty, relative and drive-relative entries, "." among them, are left out:
// they would be looked up in the current directory.
template <typename String>
std::vector<String> absolutePathEntries(const String& value) {
    auto slash = [](typename String::value_type c) { return c == '\\' || c == '/'; };
    auto letter = [](typename String::value_type c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    std::vector<String> entries;
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find(typename String::value_type(';'), start);
        if (end == String::npos) end = value.size();
        const String entry = value.substr(start, end - start);
        const bool drive = entry.size() >= 3 && letter(entry[0]) && entry[1] == ':' && slash(entry[2]);
        const bool unc = entry.size() >= 3 && slash(entry[0]) && slash(entry[1]);
        if (drive || unc) entries.push_back(entry);
        start = end + 1;
    }
    return entries;
}

// The form a full path takes for the wide file functions past MAX_PATH
// whatever the system's long-path setting: "\\?\" in front of a drive path,
// "\\?\UNC\" for a share. Anything else (relative, already prefixed, a
// device) stays as it is. The prefix turns off the functions' own
// normalisation, so the path must already be full.
inline std::wstring withLongPathPrefix(const std::wstring& fullPath) {
    if (fullPath.size() >= 3 && fullPath[1] == L':' && fullPath[2] == L'\\') return L"\\\\?\\" + fullPath;
    if (fullPath.size() >= 3 && fullPath[0] == L'\\' && fullPath[1] == L'\\' && fullPath[2] != L'?' &&
        fullPath[2] != L'.') {
        return L"\\\\?\\UNC" + fullPath.substr(1);
    }
    return fullPath;
}
