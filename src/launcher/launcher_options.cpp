#include "launcher/launcher_options.h"

#include <windows.h>

#include <string>
#include <vector>

#include "base/common_controls.h"
#include "base/config_store.h"
#include "base/format.h"
#include "base/limits.h"
#include "base/log.h"
#include "base/process_state.h"
#include "base/scoped_handle.h"
#include "config/config_text.h"
#include "files/expand_variables.h"
#include "files/paths.h"
#include "format/config_keys.h"

namespace {
constexpr DWORD kShortPathChars = 260;
}

void applyWorkingDirectory() {
    std::wstring dir = getConfigStringW(ConfigKey::working_directory, kPathChars);
    if (dir.empty()) {
        logLine(L"working directory unchanged");
        return;
    }
    expandVariablesW(dir, true, kPathChars);
    std::wstring path = normalizePathW(dir, true, true);
    SetCurrentDirectoryW(path.c_str());
    logLine(L"change working directory to %s", path.c_str());
}

void showLogPrompt() {
    const wchar_t* logPath = getLogFilePath();
    std::wstring text = formatW(kPathChars - 1,
                                L"The following log file will be created:\n\n%s\n\nDo you want to open an Explorer window?",
                                logPath ? logPath : L"");
    loadCommonControls();
    // The user asked the application for its log: the dialog is the application's.
    if (MessageBoxW(nullptr, text.c_str(), applicationNameW().c_str(), MB_YESNO) != IDYES) return;
    wchar_t shortLog[kShortPathChars] = {0};
    DWORD n = logPath ? GetShortPathNameW(logPath, shortLog, kShortPathChars) : 0;
    if (n == 0 || n >= kShortPathChars) shortLog[0] = 0;
    wchar_t windowsDir[kShortPathChars] = {0};
    UINT w = GetWindowsDirectoryW(windowsDir, kShortPathChars);
    if (w == 0 || w >= kShortPathChars) windowsDir[0] = 0;
    // Named by its full path and quoted, like the log path, so that no blank
    // in either can make another program start.
    std::wstring explorer = formatW(kPathChars - 1, L"%s\\explorer.exe", windowsDir);
    std::wstring command = formatW(kPathChars - 1, L"\"%s\" /select,\"%s\"", explorer.c_str(), shortLog);
    logLine(L"calling %s", command.c_str());
    std::vector<wchar_t> mutableCommand(command.begin(), command.end());
    mutableCommand.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (windowsDir[0] == 0 ||
        !CreateProcessW(explorer.c_str(), mutableCommand.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                        nullptr, nullptr, &startup, &process)) {
        logLine(L"could not open explorer window %d", int(GetLastError()));
        return;
    }
    // Nothing waits for explorer.
    ScopedHandle thread(process.hThread);
    ScopedHandle started(process.hProcess);
}
