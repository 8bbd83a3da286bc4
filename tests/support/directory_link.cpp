#include "support/directory_link.h"

#include "support/process_runner.h"

// The Unix path of a Windows path under Wine (empty elsewhere).
std::string unixPath(const std::wstring& path) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    auto toUnix = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* name = toUnix ? toUnix(path.c_str()) : nullptr;
    if (name == nullptr) return std::string();
    std::string out = name;
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

// Runs a program of the host (under Wine) and waits until the path exists
// or not, as wanted: a host program's end is not seen through its handle.
void runHostProgram(const wchar_t* program, std::wstring command, const std::wstring& path, bool exists) {
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION process = {};
    if (CreateProcessW(program, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    for (int i = 0; i < 400 && (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) != exists; ++i) {
        Sleep(50);
    }
}

// A directory link at link that points to target: a symbolic link made by
// the host's ln under Wine (which shows it as a reparse point), else by the
// platform. False when neither could make one.
bool makeDirectoryLink(const std::wstring& link, const std::wstring& target) {
    const std::string unixLink = unixPath(link), unixTarget = unixPath(target);
    if (!unixLink.empty() && !unixTarget.empty()) {
        runHostProgram(L"Z:\\bin\\ln", L"ln -s \"" + widen(unixTarget) + L"\" \"" + widen(unixLink) + L"\"", link,
                       true);
    } else {
        CreateSymbolicLinkW(link.c_str(), target.c_str(),
                            SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    }
    const DWORD attributes = GetFileAttributesW(link.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Removes the link itself (Wine cannot remove a host's symbolic link).
void removeDirectoryLink(const std::wstring& link) {
    const std::string unixLink = unixPath(link);
    if (unixLink.empty()) {
        RemoveDirectoryW(link.c_str());
    } else if (GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES) {
        runHostProgram(L"Z:\\bin\\rm", L"rm \"" + widen(unixLink) + L"\"", link, false);
    }
}

