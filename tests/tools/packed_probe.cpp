// A Windows helper for the shell checks of packed executables:
//   packed_probe fixtures DIR          writes DIR\app.ico and DIR\splash.png
//   packed_probe resources APP.exe [--splash FILE] [--icon FILE.ico]
//       [--version FILE_VERSION PRODUCT_VERSION] [--string KEY=VALUE]... [--manifest TEXT]...
//                                      checks the resources as Windows reads them
//   packed_probe run TEMPDIR APP.exe [ARG]...
//                                      runs APP with TMP and TEMP set to TEMPDIR and
//                                      ends with its exit code
// Exit code 0: all checks passed; 1: a check failed (named on stderr); 2: usage.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/image_fixtures.h"
#include "support/install_dir.h"
#include "support/process_runner.h"  // narrow, widen
#include "support/resource_check.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: packed_probe fixtures DIR | resources APP.exe [checks] | run TEMPDIR APP.exe [ARG]...\n");
    return 2;
}

// What Explorer does with the icon: Windows picks the image for 32 pixels from
// the first group and makes an icon of it.
std::string checkIconLoads(const std::wstring& exe) {
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return "cannot load the executable as a data file";
    std::string why;
    HICON icon = nullptr;
    HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));
    HGLOBAL groupData = group ? LoadResource(module, group) : nullptr;
    const int id = groupData ? LookupIconIdFromDirectoryEx(static_cast<PBYTE>(LockResource(groupData)), TRUE, 32,
                                                           32, LR_DEFAULTCOLOR)
                             : 0;
    HRSRC image = id ? FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3)) : nullptr;
    HGLOBAL imageData = image ? LoadResource(module, image) : nullptr;
    if (imageData)
        icon = CreateIconFromResourceEx(static_cast<PBYTE>(LockResource(imageData)), SizeofResource(module, image),
                                        TRUE, 0x00030000, 32, 32, LR_DEFAULTCOLOR);
    if (!group) {
        why = "no icon group 1";
    } else if (!image) {
        why = "Windows picks no image of icon group 1 for 32 pixels";
    } else if (!icon) {
        why = "Windows makes no icon of RT_ICON " + std::to_string(id);
    } else {
        ICONINFO info = {};
        BITMAP bitmap = {};
        if (!GetIconInfo(icon, &info) || !GetObjectW(info.hbmColor, sizeof bitmap, &bitmap) || bitmap.bmWidth != 32)
            why = "the icon Windows made is not 32 pixels wide";
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
    }
    if (icon) DestroyIcon(icon);
    FreeLibrary(module);
    return why;
}

bool writeAll(const std::wstring& path, const std::vector<uint8_t>& data) {
    return writeBytes(path, std::string(data.begin(), data.end()));
}

int fixturesCommand(const std::vector<std::wstring>& args) {
    if (args.size() != 1) return usage();
    const std::wstring dir = args[0] + L"\\";
    if (!writeAll(dir + L"app.ico", fixtures::applicationIco()) || !writeAll(dir + L"splash.png", fixtures::makePng(64, 48)))
        return 1;
    return 0;
}

int resourcesCommand(const std::vector<std::wstring>& args) {
    if (args.empty()) return usage();
    const std::wstring exe = args[0];
    std::vector<std::string> failures;
    std::map<std::string, std::string> strings;
    std::string fileVersion, productVersion;
    std::vector<std::string> manifest;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::wstring& option = args[i];
        const bool hasValue = i + 1 < args.size();
        if (option == L"--splash" && hasValue) {
            const std::string why = checkSplashResource(exe, readBytes(args[++i]));
            if (!why.empty()) failures.push_back("splash: " + why);
        } else if (option == L"--icon" && hasValue) {
            const std::vector<uint8_t> ico = readBytes(args[++i]);
            std::string why = ico.size() < 6 ? "cannot read the .ico file" : checkIconResource(exe, ico);
            if (why.empty()) why = checkIconLoads(exe);
            if (!why.empty()) failures.push_back("icon: " + why);
        } else if (option == L"--version" && i + 2 < args.size()) {
            fileVersion = narrow(args[++i]);
            productVersion = narrow(args[++i]);
        } else if (option == L"--string" && hasValue) {
            const std::string pair = narrow(args[++i]);
            const size_t eq = pair.find('=');
            if (eq == std::string::npos) return usage();
            strings[pair.substr(0, eq)] = pair.substr(eq + 1);
        } else if (option == L"--manifest" && hasValue) {
            manifest.push_back(narrow(args[++i]));
        } else {
            return usage();
        }
    }
    if (!fileVersion.empty() || !strings.empty()) {
        const std::string why = checkVersionResource(exe, fileVersion, productVersion, strings);
        if (!why.empty()) failures.push_back("version: " + why);
    }
    if (!manifest.empty()) {
        const std::string why = checkManifestResource(exe, manifest);
        if (!why.empty()) failures.push_back("manifest: " + why);
    }
    for (const auto& f : failures) std::fprintf(stderr, "%s: %s\n", narrow(exe).c_str(), f.c_str());
    return failures.empty() ? 0 : 1;
}

// The launcher gets this program's own standard handles, not pipes: a
// desktop process that Wine starts for it inherits them and may outlive it.
int runCommand(const std::vector<std::wstring>& args) {
    if (args.size() < 2) return usage();
    std::wstring command = L"\"" + args[1] + L"\"";
    for (size_t i = 2; i < args.size(); ++i) command += L" " + args[i];
    SetEnvironmentVariableW(L"TMP", args[0].c_str());
    SetEnvironmentVariableW(L"TEMP", args[0].c_str());
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(args[1].c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
        std::fprintf(stderr, "packed_probe: cannot start %s: error %lu\n", narrow(args[1]).c_str(), GetLastError());
        return 1;
    }
    CloseHandle(info.hThread);
    DWORD code = 1;
    if (WaitForSingleObject(info.hProcess, 120000) != WAIT_OBJECT_0) {
        TerminateProcess(info.hProcess, 1);
        std::fprintf(stderr, "packed_probe: %s did not end\n", narrow(args[1]).c_str());
    } else {
        GetExitCodeProcess(info.hProcess, &code);
    }
    CloseHandle(info.hProcess);
    return static_cast<int>(code);
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return 2;
    std::vector<std::wstring> args(argv + 1, argv + count);
    LocalFree(argv);
    if (args.empty()) return usage();
    const std::wstring command = args[0];
    args.erase(args.begin());
    if (command == L"fixtures") return fixturesCommand(args);
    if (command == L"resources") return resourcesCommand(args);
    if (command == L"run") return runCommand(args);
    return usage();
}
