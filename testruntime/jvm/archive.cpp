// Class-data sharing archives as HotSpot handles them: the options that
// write one at the JVM's normal end (main returned and DestroyJavaVM, or
// System.exit) and the options that use one, the base archive they need,
// the checks that reject an archive and the warnings that say so unless
// logging is off. An archive of this library is a small file: the magic
// HotSpot writes first, then the class path it was made for.
#include <string>
#include <vector>

#include "common/owned_handle.h"
#include "text.h"
#include "vm.h"

namespace testjvm {
namespace {

constexpr unsigned kDynamicMagic = 0xf00baba8u;
constexpr unsigned kStaticMagic = 0xf00baba2u;  // the AOT cache
constexpr char kBody[] = "\ntestjvm archive\nclass-path ";

struct ArchiveState {
    std::string write;  // the file to write at the normal end
    bool writeAot = false;
    std::string classPath;
    bool written = false;
};

ArchiveState& state() {
    static ArchiveState s;
    return s;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::wstring wide(const std::string& ansi) {
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
    std::wstring out(size_t(n > 0 ? n : 1), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, &out[0], n);
    out.resize(out.size() - 1);
    return out;
}

std::string magicBytes(unsigned magic) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[size_t(i)] = char((magic >> (8 * i)) & 0xff);
    return bytes;
}

void writeStderr(const std::string& line) {
    const std::string bytes = line + "\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

std::wstring libraryFolder() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&libraryFolder), &self);
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(self, &path[0], DWORD(path.size())));
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

bool readAll(const std::string& path, std::string& bytes) {
    OwnedHandle file{CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file.valid()) return false;
    char buffer[4096];
    DWORD got = 0;
    bytes.clear();
    while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    return true;
}

// Why an archive is not used, or empty when it is.
std::string rejection(const std::string& path, bool aot, const std::string& classPath) {
    std::string bytes;
    if (!readAll(path, bytes)) return "missing";
    const std::string expected = magicBytes(aot ? kStaticMagic : kDynamicMagic) + kBody;
    if (bytes.compare(0, expected.size(), expected) != 0) return "damaged";
    if (bytes.substr(expected.size()) != classPath + "\n") return "class-path-mismatch";
    return "";
}

// HotSpot's words for a rejection, each under its log tags.
void warn(const std::string& reason, const std::string& path, bool aot, bool cdsOff, bool dynamicOff, bool aotOff) {
    std::string cause = reason == "missing" ? "Specified shared archive not found (" + path + ")"
                        : reason == "damaged" ? std::string("The shared archive file has a bad magic number")
                                              : std::string("shared class paths mismatch");
    if (aot) {
        if (!aotOff) writeStderr("[0.011s][warning][aot] " + cause);
        if (!aotOff) writeStderr("[0.011s][error][aot] An error has occurred while processing the AOT cache");
        return;
    }
    if (!cdsOff) writeStderr("[0.011s][warning][cds] " + cause);
    if (!dynamicOff) {
        writeStderr("[0.011s][warning][cds,dynamic] Unable to use shared archive. The top archive failed to load: " +
                    path);
    }
}

}  // namespace

void applyArchiveOptions(const std::vector<std::string>& options) {
    ArchiveState& s = state();
    std::string use;
    bool useAot = false, cdsOff = false, dynamicOff = false, aotOff = false, shareOn = false;
    for (const std::string& option : options) {
        if (startsWith(option, "-XX:ArchiveClassesAtExit=")) {
            s.write = option.substr(25);
            s.writeAot = false;
        } else if (startsWith(option, "-XX:AOTCacheOutput=")) {
            s.write = option.substr(19);
            s.writeAot = true;
        } else if (startsWith(option, "-XX:SharedArchiveFile=")) {
            use = option.substr(22);
            useAot = false;
        } else if (startsWith(option, "-XX:AOTCache=")) {
            use = option.substr(13);
            useAot = true;
        } else if (option == "-Xlog:cds=off") {
            cdsOff = true;
        } else if (option == "-Xlog:cds+dynamic=off") {
            dynamicOff = true;
        } else if (option == "-Xlog:aot=off") {
            aotOff = true;
        } else if (option == "-Xshare:on") {
            shareOn = true;
        } else if (startsWith(option, "-Djava.class.path=")) {
            s.classPath = option.substr(18);
        }
    }
    const bool base = GetFileAttributesW((libraryFolder() + L"classes.jsa").c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!s.write.empty() && !s.writeAot && !base) {
        // HotSpot stops in its initialisation: the process ends with 1.
        Line("main", "archive").word("refused").text(s.write).write();
        writeStderr("Error occurred during initialization of VM");
        writeStderr("-XX:ArchiveClassesAtExit is unsupported when base CDS archive is not loaded. Run with "
                    "-Xlog:cds for more info.");
        ExitProcess(1);
    }
    if (use.empty()) return;
    const std::string reason = base || useAot ? rejection(use, useAot, s.classPath) : "no-base-archive";
    if (reason.empty()) {
        Line("main", "archive").word("used").text(use).write();
        return;
    }
    Line("main", "archive").word("rejected").text(use).word(reason).write();
    warn(reason, use, useAot, cdsOff, dynamicOff, aotOff);
    if (shareOn) {
        writeStderr("An error has occurred while processing the shared archive file.");
        ExitProcess(1);
    }
}

void writeArchiveAtEnd(const ThreadState* thread) {
    ArchiveState& s = state();
    if (s.write.empty() || s.written) return;
    s.written = true;
    const std::string bytes = magicBytes(s.writeAot ? kStaticMagic : kDynamicMagic) + kBody + s.classPath + "\n";
    OwnedHandle file{CreateFileW(wide(s.write).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr)};
    DWORD written = 0;
    const bool ok = file.valid() && WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    // Closed before the event is written: a test that reads the event finds the whole file.
    file.close();
    Line(thread, "archive").word(ok ? "written" : "not-written").text(s.write).write();
}

}  // namespace testjvm
