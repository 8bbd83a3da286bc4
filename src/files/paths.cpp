#include "files/paths.h"

#include <windows.h>

#include <vector>

#include "base/codepage.h"
#include "base/errors.h"
#include "base/limits.h"
#include "base/log.h"
#include "base/text.h"
#include "files/path_text.h"
#include "format/message_ids.h"

namespace {

std::string launcherPathA;
std::wstring launcherPathW;
bool launcherPathWDone = false;
bool launcherPathADone = false;
std::string dirA;
std::wstring dirW;
std::wstring dirAW;
bool launcherDirsDone = false;

bool endsWithExe(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    lowerAsciiLetters(tail);
    return tail == ".exe";
}

std::wstring shortPathW(const std::wstring& path) {
    std::vector<wchar_t> buffer(kPathChars);
    DWORD n = GetShortPathNameW(path.c_str(), buffer.data(), DWORD(buffer.size()));
    if (n == 0 || n >= buffer.size()) return std::wstring();
    return std::wstring(buffer.data(), n);
}

void computeLauncherPathW() {
    if (launcherPathWDone) return;
    std::vector<wchar_t> module(kPathChars);
    DWORD moduleLength = GetModuleFileNameW(nullptr, module.data(), DWORD(module.size()));
    std::wstring moduleName(module.data(), moduleLength < module.size() ? moduleLength : 0);
    std::vector<wchar_t> longForm(kPathChars);
    DWORD longLength = GetLongPathNameW(moduleName.c_str(), longForm.data(), DWORD(longForm.size()));
    DWORD lastError = GetLastError();
    std::wstring longName(longForm.data(), longLength < longForm.size() ? longLength : 0);
    logLine(L"init file name %s %s %d %d", moduleName.c_str(), longName.c_str(), int(longLength), int(lastError));
    launcherPathW = longLength == 0 ? moduleName : longName;
    collapseBackslashesW(launcherPathW);
    launcherPathWDone = true;
}

// Only an exact narrow form, the long name or else the short one: anything
// looser names another folder, one that other users may have created. The
// narrow path is first asked for after the data block is read, so the
// message can be the configured one.
void computeLauncherPathA() {
    if (launcherPathADone) return;
    computeLauncherPathW();
    std::string narrow;
    if (toFileApiNarrow(launcherPathW, narrow) && endsWithExe(narrow)) {
        launcherPathA = narrow;
    } else if (toFileApiNarrow(shortPathW(launcherPathW), narrow) && endsWithExe(narrow)) {
        launcherPathA = narrow;
    } else {
        fatalMessage(MessageId::launcher_path_not_narrow, launcherPathW.c_str());
    }
    collapseBackslashesA(launcherPathA);
    launcherPathADone = true;
}

std::string fullPathA(const std::string& path) {
    std::vector<char> buffer(kPathChars);
    DWORD n = GetFullPathNameA(path.c_str(), DWORD(buffer.size()), buffer.data(), nullptr);
    if (n == 0 || n >= buffer.size()) return path;
    return std::string(buffer.data(), n);
}

std::wstring fullPathW(const std::wstring& path) {
    std::vector<wchar_t> buffer(kPathChars);
    DWORD n = GetFullPathNameW(path.c_str(), DWORD(buffer.size()), buffer.data(), nullptr);
    if (n == 0 || n >= buffer.size()) return path;
    return std::wstring(buffer.data(), n);
}

template <typename String>
String directoryOf(const String& fullPath) {
    size_t slash = fullPath.find_last_of('\\');
    return slash == String::npos ? String() : fullPath.substr(0, slash + 1);
}

}  // namespace

const std::string& getLauncherPathA() {
    computeLauncherPathA();
    return launcherPathA;
}

const std::wstring& getLauncherPathW() {
    computeLauncherPathW();
    return launcherPathW;
}

void initLauncherDirs() {
    if (launcherDirsDone) return;
    dirA = directoryOf(fullPathA(getLauncherPathA()));
    dirAW.clear();
    for (char c : dirA) dirAW.push_back(wchar_t(static_cast<unsigned char>(c)));
    dirW = directoryOf(fullPathW(getLauncherPathW()));
    launcherDirsDone = true;
}

const std::string& launcherDirA() {
    initLauncherDirs();
    return dirA;
}
const std::wstring& launcherDirW() {
    initLauncherDirs();
    return dirW;
}
const std::wstring& launcherDirAW() {
    initLauncherDirs();
    return dirAW;
}

std::wstring longPathFormW(const std::wstring& path) {
    if (path.size() < kLongPathFromChars) return path;
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::wstring full(needed, L'\0');
    const DWORD n = GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
    if (n == 0 || n >= needed) return path;
    full.resize(n);
    return withLongPathPrefix(full);
}

std::wstring longPathFormW(const std::string& narrowPath) { return longPathFormW(fromFileApiNarrow(narrowPath)); }

std::wstring programPathW(const std::string& narrowPath) {
    const std::wstring longForm = longPathFormW(narrowPath);
    if (narrowPath.size() < kLongPathFromChars) return longForm;
    // The short name of the long form keeps the prefix, which goes again.
    constexpr DWORD kPrefixChars = 4;
    wchar_t shortForm[kPrefixChars + MAX_PATH] = {0};
    const DWORD n = GetShortPathNameW(longForm.c_str(), shortForm, kPrefixChars + MAX_PATH);
    const bool prefixed = longForm.compare(0, kPrefixChars, shortForm, kPrefixChars) == 0;
    if (!prefixed || n <= kPrefixChars || n >= kPrefixChars + MAX_PATH) return longForm;
    return std::wstring(shortForm + kPrefixChars, n - kPrefixChars);
}

// Past the narrow functions' limit only the wide ones find it; the caller's
// record gets what it reads (attributes, last-write time, size), not the names.
static bool findLongFileA(const std::string& path, WIN32_FIND_DATAA& data) {
    WIN32_FIND_DATAW wide;
    if (!ScopedFind(FindFirstFileW(longPathFormW(path).c_str(), &wide)).valid()) return false;
    data = WIN32_FIND_DATAA();
    data.dwFileAttributes = wide.dwFileAttributes;
    data.ftLastWriteTime = wide.ftLastWriteTime;
    data.nFileSizeHigh = wide.nFileSizeHigh;
    data.nFileSizeLow = wide.nFileSizeLow;
    return true;
}

bool findFileA(const std::string& path, uint64_t* lastWrite, WIN32_FIND_DATAA* found) {
    WIN32_FIND_DATAA own;
    WIN32_FIND_DATAA& data = found ? *found : own;
    if (path.size() >= kLongPathFromChars) {
        if (!findLongFileA(path, data)) return false;
    } else {
        if (!ScopedFind(FindFirstFileA(path.c_str(), &data)).valid()) return false;
    }
    if (lastWrite) {
        *lastWrite = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    }
    return true;
}

bool plainFileStateA(const std::string& path, uint64_t& size, uint64_t& lastWrite) {
    WIN32_FIND_DATAA data;
    if (!findFileA(path, &lastWrite, &data)) return false;
    size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return !(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

bool findFileW(const std::wstring& path, uint64_t* lastWrite) {
    WIN32_FIND_DATAW data;
    if (!ScopedFind(FindFirstFileW(longPathFormW(path).c_str(), &data)).valid()) return false;
    if (lastWrite) {
        *lastWrite = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    }
    return true;
}

FoundEntries::FoundEntries(const std::string& pattern, Show show)
    : find_(FindFirstFileExW(longPathFormW(pattern).c_str(), FindExInfoStandard, &entry_,
                             show == Show::Directories ? FindExSearchLimitToDirectories : FindExSearchNameMatch,
                             nullptr, 0)),
      show_(show) {}

bool FoundEntries::next() {
    for (;;) {
        if (!find_.valid() || (started_ && !FindNextFileW(find_.get(), &entry_))) return false;
        started_ = true;
        const std::wstring name = entry_.cFileName;
        if (name == L"." || name == L"..") continue;
        const bool directory = (entry_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if ((show_ == Show::Files && directory) || (show_ == Show::Directories && !directory)) continue;
        shortName_ = false;
        if (toFileApiNarrow(name, name_) && !name_.empty()) return true;
        shortName_ = entry_.cAlternateFileName[0] != 0 && toFileApiNarrow(entry_.cAlternateFileName, name_) &&
                     !name_.empty();
        if (!shortName_) name_.clear();
        return true;
    }
}

bool fileExistsA(const std::string& path) { return isDriveRootText(path) || findFileA(path); }
bool fileExistsW(const std::wstring& path) { return isDriveRootText(path) || findFileW(path); }

bool isRelativePathA(const std::string& path) { return isRelativePathText(path); }
bool isRelativePathW(const std::wstring& path) { return isRelativePathText(path); }

void collapseBackslashesW(std::wstring& path) { collapseBackslashesText(path); }

void collapseBackslashesA(std::string& path) {
    std::wstring wide = fromFileApiNarrow(path);
    collapseBackslashesText(wide);
    std::string back;
    if (toFileApiNarrow(wide, back)) path = back;
}

void toLowerPathA(std::string& path) {
    std::wstring wide = fromFileApiNarrow(path);
    lowerAsciiLetters(wide);
    std::string back;
    if (toFileApiNarrow(wide, back)) path = back;
}

std::string resolvePathA(const std::string& path, const std::string* baseFile) {
    std::string out;
    if (isRelativePathA(path)) out = baseFile ? directoryOf(fullPathA(*baseFile)) : launcherDirA();
    out += path;
    collapseBackslashesA(out);
    cutToCapacity(out, kPathChars);
    return out;
}

std::wstring resolvePathW(const std::wstring& path, bool useNarrowDir, const std::wstring* baseFile) {
    std::wstring out;
    if (isRelativePathW(path)) {
        out = baseFile ? directoryOf(fullPathW(*baseFile)) : (useNarrowDir ? launcherDirAW() : launcherDirW());
    }
    out += path;
    collapseBackslashesW(out);
    cutToCapacity(out, kPathChars);
    return out;
}

std::string normalizePathA(const std::string& path, bool keepCase) {
    std::string out = fullPathA(resolvePathA(path));
    if (!keepCase) toLowerPathA(out);
    collapseBackslashesA(out);
    cutToCapacity(out, kPathChars);
    return out;
}

std::wstring normalizePathW(const std::wstring& path, bool useNarrowDir, bool keepCase) {
    std::wstring out = fullPathW(resolvePathW(path, useNarrowDir));
    if (!keepCase) lowerAsciiLetters(out);
    collapseBackslashesW(out);
    cutToCapacity(out, kPathChars);
    return out;
}

bool readFirstLine(std::string& line, FILE* file) {
    line.clear();
    if (file == nullptr) return false;
    std::vector<char> buffer(kPathChars);
    bool read = fgets(buffer.data(), int(buffer.size()), file) != nullptr;
    if (read) {
        line = buffer.data();
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    }
    fclose(file);
    return read;
}
