#include "launcher/service_files.h"

#include <windows.h>

#include <aclapi.h>

#include "base/config_store.h"
#include "base/limits.h"
#include "base/log.h"
#include "base/scoped_handle.h"
#include "base/text.h"
#include "config/config_text.h"
#include "files/expand_variables.h"
#include "files/paths.h"
#include "format/config_keys.h"
#include "launch/vm_args_text.h"
#include "launch/vm_options_file.h"

namespace {

struct Group {
    WELL_KNOWN_SID_TYPE sid;
    const wchar_t* name;
};
// Every user of the machine belongs to one of them.
const Group kUserGroups[] = {{WinBuiltinUsersSid, L"Users"},
                             {WinAuthenticatedUserSid, L"Authenticated Users"},
                             {WinWorldSid, L"Everyone"},
                             {WinInteractiveSid, L"INTERACTIVE"}};

// Rights that change what a file holds or a folder lists, or who may.
constexpr ACCESS_MASK kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                      WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

void addName(std::wstring& names, const wchar_t* name) {
    if (names.find(name) != std::wstring::npos) return;
    if (!names.empty()) names += L", ";
    names += name;
}

std::wstring groupsThatCanChange(const std::wstring& path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                              nullptr, &dacl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) {
        logError(L"permissions of %s not read: error %d", path.c_str(), int(error));
        return std::wstring();
    }
    std::wstring names = groupsAllowedToChange(dacl);
    LocalFree(descriptor);
    return names;
}

void check(const std::wstring& path, std::wstring& found) {
    if (path.empty() || !fileExistsW(path)) return;
    const std::wstring line = L"  " + path + L" (";
    if (found.find(line) != std::wstring::npos) return;
    const std::wstring groups = groupsThatCanChange(path);
    if (groups.empty()) return;
    logLine(L"service file %s can be changed by %s", path.c_str(), groups.c_str());
    found += (found.empty() ? L"" : L"\n") + line + groups + L")";
}

std::wstring folderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// A scanned folder and the archives the launcher would put on the class path.
void checkScannedFolder(const std::wstring& folder, std::wstring& found) {
    check(folder, found);
    for (const wchar_t* pattern : {L"\\*.jar", L"\\*.zip"}) {
        WIN32_FIND_DATAW entry;
        ScopedFind find(FindFirstFileW(longPathFormW(folder + pattern).c_str(), &entry));
        if (!find.valid()) continue;
        do {
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) check(folder + L"\\" + entry.cFileName, found);
        } while (FindNextFileW(find.get(), &entry));
    }
}

// The class path's files and folders; an environment entry's value is the
// service's own at its start and cannot be known here.
void checkClassPath(std::wstring& found) {
    for (const std::string& text : splitList(getConfigString(ConfigKey::class_path, kConfigBufferBytes))) {
        const ClassPathEntry entry = parseClassPathEntry(text);
        if (entry.type != 'A' && entry.type != 'D' && entry.type != 'S') continue;
        std::wstring value = decodeConfigText(entry.value);
        expandVariablesW(value, false, kPathChars);
        size_t start = 0;
        while (start <= value.size()) {
            size_t end = value.find(L';', start);
            if (end == std::wstring::npos) end = value.size();
            if (end > start) {
                const std::wstring path = resolvePathW(value.substr(start, end - start), false);
                if (entry.type == 'S') {
                    checkScannedFolder(path, found);
                } else {
                    check(path, found);
                }
            }
            start = end + 1;
        }
    }
}

}  // namespace

std::wstring groupsAllowedToChange(const ACL* dacl) {
    std::wstring names;
    if (dacl == nullptr) addName(names, L"Everyone");
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(const_cast<ACL*>(dacl), i, &ace)) continue;
        const auto* header = static_cast<ACE_HEADER*>(ace);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if ((allowed->Mask & kChangeRights) == 0) continue;
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        for (const Group& group : kUserGroups) {
            BYTE known[SECURITY_MAX_SID_SIZE];
            DWORD size = sizeof known;
            if (CreateWellKnownSid(group.sid, nullptr, known, &size) && EqualSid(sid, known)) addName(names, group.name);
        }
    }
    return names;
}

std::wstring filesUsersCanChange() {
    std::wstring found;
    const std::wstring& executable = getLauncherPathW();
    const std::wstring folder = folderOf(executable);
    check(executable, found);
    check(folder, found);
    check(folder + L"\\jre", found);
    checkClassPath(found);
    if (getConfigInt(ConfigKey::read_vmoptions_file) != 0) {
        VmOptionsFile options = openDefaultVmOptionsFile();
        if (options.handle() != nullptr) check(options.path(), found);
    }
    return found;
}

bool sameFile(const std::wstring& a, const std::wstring& b) {
    BY_HANDLE_FILE_INFORMATION info[2] = {};
    const std::wstring* paths[2] = {&a, &b};
    int known = 0;
    for (int i = 0; i < 2; ++i) {
        ScopedHandle file(CreateFileW(longPathFormW(*paths[i]).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (file.valid() && GetFileInformationByHandle(file.get(), &info[i])) ++known;
    }
    if (known == 2) {
        return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
               info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
    }
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}
