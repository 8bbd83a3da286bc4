#include "jvm/unpack_jre.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "base/codepage.h"
#include "base/errors.h"
#include "base/limits.h"
#include "base/log.h"
#include "base/scoped_handle.h"
#include "files/paths.h"
#include "format/internal_errors.h"
#include "format/message_ids.h"

namespace {

constexpr size_t kPackSuffixLength = 5;  // ".pack"
const char* const kPackedDirs[] = {"lib", "lib\\ext"};

std::string withoutPackSuffix(const std::string& name) {
    return name.size() >= kPackSuffixLength ? name.substr(0, name.size() - kPackSuffixLength) : name;
}

}  // namespace

void unpackJre(const std::string& home) {
    bool announced = false;
    for (const char* dir : kPackedDirs) unpackPackDir(home, dir, announced);
    if (announced) logLine(L"Unpacking JRE done");
}

void unpackPackDir(const std::string& home, const char* subdirectory, bool& announced) {
    std::string pattern = home + "\\" + subdirectory + "\\*.jar.pack";
    for (FoundEntries entries(pattern, FoundEntries::Show::Files); entries.next();) {
        // The jar's name is derived from the pack's: a short name cannot give it.
        if (entries.name().empty() || entries.isShortName()) {
            logError(L"%s has no exact narrow form", entries.wideName());
            continue;
        }
        std::string jarName = withoutPackSuffix(entries.name());
        std::string jarPath = home + "\\" + subdirectory + "\\" + jarName;
        logLine(L"checking %S", jarPath.c_str());
        if (fileExistsA(jarPath)) continue;
        if (!announced) {
            logLine(L"Unpacking JRE");
            std::fputs("Preparing JRE ...\n", stdout);
            std::fflush(stdout);
            announced = true;
        }
        std::string relativeJar = std::string(subdirectory) + "\\" + jarName;
        unpackPackFile(home, home + "\\" + relativeJar + ".pack");
    }
}

void unpackPackFile(const std::string& home, const std::string& packPath) {
    std::string jarPath = withoutPackSuffix(packPath);
    if (!fileExistsA(packPath)) {
        logLine(L"pack path doesn't exists");
        return;
    }
    std::string tool = home + "\\bin\\unpack200.exe";
    std::string arguments = "-r \"" + packPath + "\" \"" + jarPath + "\"";
    logLine(L"%S", tool.c_str());
    logLine(L"%S", arguments.c_str());
    // The tool's own quoted path comes first, so that it reads "-r" as an option.
    const std::string command = "\"" + tool + "\" " + arguments;
    std::vector<char> commandLine(command.begin(), command.end());
    commandLine.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(tool.c_str(), commandLine.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr,
                        nullptr, &startup, &process)) {
        logLine(L"could not create unpack process");
        fatalMessage(MessageId::internal_error, InternalError::unpacker_not_started);
    }
    ScopedHandle processHandle(process.hProcess);
    ScopedHandle threadHandle(process.hThread);
    logLine(L"waiting for unpack200 to finish");
    WaitForSingleObject(processHandle.get(), INFINITE);
    logLine(L"unpack done");
    if (fileExistsA(jarPath) && !DeleteFileA(packPath.c_str())) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) logLine(L"could not delete packed file (error %d)", int(error));
    }
}
