#include "launch/vm_options_file.h"

#include <windows.h>

#include <io.h>

#include <utility>
#include <vector>

#include "base/codepage.h"
#include "base/format.h"
#include "base/limits.h"
#include "base/log.h"
#include "config/config_text.h"
#include "files/expand_variables.h"
#include "files/paths.h"
#include "launch/jvm_text.h"

namespace {

constexpr wchar_t kVmOptionsExtension[] = L".vmoptions";
constexpr wchar_t kIncludeOptions[] = L"-include-options";

// Which file an open handle reads: the volume and file index, so that every
// spelling of a path (case, short names, links) is the same file; the
// lower-cased full path where the file system gives no index.
struct FileIdentity {
    bool byIndex = false;
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    std::wstring path;

    bool operator==(const FileIdentity& other) const {
        if (byIndex != other.byIndex) return false;
        if (byIndex) return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow;
        return path == other.path;
    }
};

// The files of the include chain being read right now; an include of one
// of them would never end.
std::vector<FileIdentity> filesBeingRead;

class ReadingFile {
public:
    explicit ReadingFile(const FileIdentity& identity) { filesBeingRead.push_back(identity); }
    ~ReadingFile() { filesBeingRead.pop_back(); }
    ReadingFile(const ReadingFile&) = delete;
    ReadingFile& operator=(const ReadingFile&) = delete;
};

FileIdentity identify(const VmOptionsFile& file) {
    FileIdentity identity;
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file.handle())));
    BY_HANDLE_FILE_INFORMATION info;
    if (handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info)) {
        identity.byIndex = true;
        identity.volume = info.dwVolumeSerialNumber;
        identity.indexHigh = info.nFileIndexHigh;
        identity.indexLow = info.nFileIndexLow;
    } else {
        identity.path = normalizePathW(file.path(), false, false);
    }
    return identity;
}

bool isBeingRead(const FileIdentity& identity) {
    for (const FileIdentity& reading : filesBeingRead) {
        if (reading == identity) return true;
    }
    return false;
}

FILE* openForReading(const std::wstring& path) { return _wfopen(path.c_str(), L"rt"); }

void includeVmOptionsFile(const std::wstring* baseFile, const std::wstring& rest, VmOptionSet& options) {
    const std::wstring name = rest.substr(0, kPathChars - 1);
    std::wstring expanded = name;
    expandVariablesW(expanded, false, kPathChars);
    logLine(L"after exp from %s %s", expanded.c_str(), name.c_str());
    std::wstring resolved = resolvePathW(expanded, false, baseFile);
    VmOptionsFile file(openForReading(resolved), resolved);
    logLine(L"adding vmoptions from (%p) <%s> (%s)", static_cast<void*>(file.handle()), resolved.c_str(),
            expanded.c_str());
    readVmOptionsFile(&resolved, std::move(file), options);
    logLine(L"adding vmoptions 2");
    logLine(L"adding vmoptions 3");
}

}  // namespace

VmOptionsFile::VmOptionsFile(VmOptionsFile&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

VmOptionsFile& VmOptionsFile::operator=(VmOptionsFile&& other) noexcept {
    if (this != &other) {
        if (handle_) fclose(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
    }
    return *this;
}

VmOptionsFile::~VmOptionsFile() {
    if (handle_) fclose(handle_);
}

VmOptionsFile openVmOptionsFileFor(const std::wstring& exePath) {
    const std::wstring stem = exePath.size() >= 4 ? exePath.substr(0, exePath.size() - 4) : std::wstring();
    const std::wstring first = stem + kVmOptionsExtension;
    VmOptionsFile file(openForReading(first), first);
    logLine(L"vmoptions2: exe %s file: %s, file: %p", exePath.c_str(), first.c_str(),
            static_cast<void*>(file.handle()));
    if (file.handle()) return file;
    const std::wstring second = exePath + kVmOptionsExtension;
    file = VmOptionsFile(openForReading(second), second);
    logLine(L"vmoptions: opts2: %s, file: %p", second.c_str(), static_cast<void*>(file.handle()));
    return file;
}

VmOptionsFile openDefaultVmOptionsFile() {
    VmOptionsFile file = openVmOptionsFileFor(getLauncherPathW());
    if (file.handle()) return file;
    std::vector<wchar_t> module(kPathChars);
    DWORD n = GetModuleFileNameW(nullptr, module.data(), DWORD(module.size()));
    return openVmOptionsFileFor(std::wstring(module.data(), n < module.size() ? n : 0));
}

void readVmOptionsFile(const std::wstring* baseFile, VmOptionsFile file, VmOptionSet& options) {
    if (file.handle() == nullptr) return;
    const FileIdentity identity = identify(file);
    if (isBeingRead(identity)) {
        logLine(L"vmoptions file %s is already being read, include skipped", file.path().c_str());
        return;
    }
    ReadingFile reading(identity);
    // A launcher whose texts are UTF-8 reads its options files as what they
    // are, text of the code page; older ones widen them byte by byte.
    const bool ansi = configTextsAreUtf8();
    forEachVmOptionLine(file.handle(), [&](const std::string& line) {
        std::wstring wide = ansi ? fromFileApiNarrow(line) : widenBytes(line);
        expandVariablesW(wide, true, kOptionLineChars);
        addVmOptionLine(baseFile, wide, options);
    });
}

void addVmOptionLine(const std::wstring* baseFile, const std::wstring& line, VmOptionSet& options) {
    ClassifiedVmOptionLine classified = classifyVmOptionLine(line);
    if (classified.kind == VmOptionLineKind::IncludeOptions) {
        includeVmOptionsFile(baseFile, classified.rest, options);
        return;
    }
    std::string narrow;
    if (configTextsAreUtf8()) {
        if (!jvmLineText(classified.kind, classified.rest, options, narrow)) return;
    } else {
        // Unmappable characters keep the code page's replacement character.
        toFileApiNarrow(classified.rest, narrow);
    }
    storeVmOptionLine(classified.kind, narrow, options);
}

void addVmOptionTokens(const TokenList& tokens, VmOptionSet& options) {
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] == kIncludeOptions && i + 1 < tokens.size()) {
            addVmOptionLine(nullptr, tokens[i] + L" " + tokens[i + 1], options);
            ++i;
        } else {
            addVmOptionLine(nullptr, tokens[i], options);
        }
    }
}
