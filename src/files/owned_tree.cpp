#include "files/owned_tree.h"

#include <winternl.h>

#include <vector>

#include "base/log.h"
#include "base/scoped_handle.h"

namespace {

using NtCreateFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                          ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);

// The one call that opens a name relative to a folder handle; the system
// library is always loaded, so no search is involved.
NtCreateFileCall ntCreateFile() {
    static NtCreateFileCall call = reinterpret_cast<NtCreateFileCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtCreateFile")));
    return call;
}

ListedHook listedHook = nullptr;

struct Listed {
    std::wstring name;
    LONGLONG id;
    DWORD attributes;
};

// Every entry of the held folder but "." and "..", read to the end before any is touched.
bool listHeld(HANDLE directory, std::vector<Listed>& entries) {
    std::vector<unsigned char> buffer(64 * 1024);
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(directory, kind, buffer.data(), DWORD(buffer.size()))) {
        kind = FileIdBothDirectoryInfo;
        size_t offset = 0;
        for (;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + offset);
            std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") entries.push_back({name, entry->FileId.QuadPart, entry->FileAttributes});
            if (entry->NextEntryOffset == 0) break;
            offset += entry->NextEntryOffset;
        }
    }
    return GetLastError() == ERROR_NO_MORE_FILES;
}

bool sameObject(const BY_HANDLE_FILE_INFORMATION& info, LONGLONG listedId) {
    // A file system without identities (0) has no links either.
    const LONGLONG id = LONGLONG((uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
    return listedId == 0 || id == listedId;
}

}  // namespace

HANDLE openChild(HANDLE directory, const std::wstring& name, ACCESS_MASK access, ULONG share, bool create) {
    NtCreateFileCall call = ntCreateFile();
    if (!call || name.empty() || name.size() * sizeof(wchar_t) >= 0xFFFF) return nullptr;
    std::wstring text = name;
    UNICODE_STRING unicode;
    unicode.Buffer = &text[0];
    unicode.Length = USHORT(text.size() * sizeof(wchar_t));
    unicode.MaximumLength = unicode.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &unicode, OBJ_CASE_INSENSITIVE, directory, nullptr);
    IO_STATUS_BLOCK status = {};
    HANDLE child = nullptr;
    const NTSTATUS result =
        call(&child, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, share,
             create ? FILE_CREATE : FILE_OPEN,
             FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT, nullptr, 0);
    if (result < 0) {
        SetLastError(result == NTSTATUS(0xC0000043L) ? ERROR_SHARING_VIOLATION : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return child;
}

bool deleteThroughHandle(HANDLE object) {
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return SetFileInformationByHandle(object, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

int emptyHeldDirectory(HANDLE directory, const std::wstring& shownPath, int levels, const wchar_t* keep) {
    std::vector<Listed> entries;
    if (!listHeld(directory, entries)) return 1;
    if (listedHook) listedHook(directory);
    int left = 0;
    for (const Listed& entry : entries) {
        if (keep && lstrcmpiW(entry.name.c_str(), keep) == 0) continue;
        const std::wstring child = shownPath + L"\\" + entry.name;
        ScopedHandle opened(openChild(directory, entry.name, DELETE | FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false));
        BY_HANDLE_FILE_INFORMATION info;
        // In use, or no longer the entry that was listed under its name.
        if (!opened.valid() || !GetFileInformationByHandle(opened.get(), &info) || !sameObject(info, entry.id)) {
            logError(L"%s kept", child.c_str());
            ++left;
            continue;
        }
        const bool linkListed = (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        const bool linkOpened = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            logLine(L"attempting to remove %s (%d)", child.c_str(), levels > 1 ? 1 : 0);
        } else {
            logLine(L"attempting to delete %s", child.c_str());
        }
        // A junction or directory link is removed itself: emptying it would
        // delete the files of the folder it points to. One the system listed
        // as a link but opened as its target is not deleted through that handle.
        if (linkListed && !linkOpened) {
            ++left;
            continue;
        }
        // At the last level a subfolder goes only when it is empty already.
        const bool folder = !linkOpened && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        if (folder && levels > 1) {
            logLine(L"emptying %s", child.c_str());
            if (emptyHeldDirectory(opened.get(), child, levels - 1) != 0) {
                ++left;
                continue;
            }
        }
        if (!deleteThroughHandle(opened.get())) ++left;
    }
    return left;
}

void setListedHook(ListedHook hook) { listedHook = hook; }
