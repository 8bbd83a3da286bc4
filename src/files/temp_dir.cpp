#include "files/temp_dir.h"

#include <windows.h>

#include <vector>

#include "launcher/log.h"
#include "shared/limits.h"

std::string getTempRootA() {
    std::vector<char> buffer(kPathChars);
    DWORD n = GetTempPathA(DWORD(buffer.size()), buffer.data());
    return (n > 0 && n < buffer.size()) ? std::string(buffer.data(), n) : std::string();
}

std::wstring getTempRootW(bool) {
    std::vector<wchar_t> buffer(kPathChars);
    DWORD n = GetTempPathW(DWORD(buffer.size()), buffer.data());
    return (n > 0 && n < buffer.size()) ? std::wstring(buffer.data(), n) : std::wstring();
}

namespace {
std::string joinPath(const std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() == '\\') return dir + name;
    return dir + "\\" + name;
}
}  // namespace

void emptyDirectory(const std::string& path, bool recurse) {
    if (path.empty() || path[0] == '.') return;
    logLine(L"emptying %S", path.c_str());
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(joinPath(path, "*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        std::string child = joinPath(path, name);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            logLine(L"attempting to remove %S (%d)", child.c_str(), recurse ? 1 : 0);
            if (recurse) emptyDirectory(child, false);
            RemoveDirectoryA(child.c_str());
        } else {
            logLine(L"attempting to delete %S", child.c_str());
            DeleteFileA(child.c_str());
        }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
}
