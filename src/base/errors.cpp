#include "base/errors.h"

#include <windows.h>

#include <vector>

#include "base/codepage.h"
#include "base/common_controls.h"
#include "base/config_store.h"
#include "base/format.h"
#include "base/limits.h"
#include "base/log.h"
#include "base/process_end.h"
#include "format/message_ids.h"

bool dialogsEnabled = true;

void disableDialogs() { dialogsEnabled = false; }

namespace {

struct HookList {
    LauncherHook hooks[kMaxLauncherHooks] = {};
    int count = 0;
    void add(LauncherHook hook, const wchar_t* kind) {
        if (count < kMaxLauncherHooks) {
            hooks[count++] = hook;
        } else {
            logError(L"no room for another %s hook", kind);
        }
    }
};
HookList dialogHooks;
ErrorReporter errorReporter = nullptr;

// Standard error that reaches someone: a file, a pipe or a console that
// outlives the process. A process started from Explorer, a shortcut or a
// scheduled task has none, or only a device such as NUL; the console
// program's own new console closes with it, text and all.
bool standardErrorUsable() {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return false;
    DWORD mode = 0;
    DWORD processes[2] = {};
    switch (GetFileType(err)) {
        case FILE_TYPE_DISK:
        case FILE_TYPE_PIPE:
            return true;
        case FILE_TYPE_CHAR:
            return GetConsoleMode(err, &mode) && GetConsoleProcessList(processes, 2) > 1;
        default:
            return false;
    }
}

void writeStandardError(const std::wstring& text) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    const std::wstring line = text + L"\n";
    DWORD written = 0, mode = 0;
    // A console shows the wide text as it is, whatever its code page.
    if (GetConsoleMode(err, &mode)) {
        WriteConsoleW(err, line.data(), DWORD(line.size()), &written, nullptr);
        return;
    }
    const std::string narrow = toCodePage(line, CP_ACP);
    if (narrow.empty()) return;
    // Written through, nothing to flush: flushing a pipe would wait until
    // its reader took everything, and a parent that reads only after the
    // end would wait for ever.
    WriteFile(err, narrow.data(), DWORD(narrow.size()), &written, nullptr);
}

// The text with the log's path, in a message box with these buttons or on
// standard error; the button chosen, or 0 when it went to standard error.
int reportText(const std::wstring& text, UINT buttons) {
    for (int i = 0; i < dialogHooks.count; ++i) dialogHooks.hooks[i]();
    std::wstring composed = text;
    if (const wchar_t* logPath = getLogFilePath()) {
        std::vector<wchar_t> longPath(kPathChars);
        DWORD n = GetLongPathNameW(logPath, longPath.data(), DWORD(longPath.size()));
        std::wstring shown = (n > 0 && n < longPath.size()) ? std::wstring(longPath.data(), n) : logPath;
        composed = formatW(kPathChars - 1, L"%s\n\nLog: %s", text.c_str(), shown.c_str());
    }
    if (composed.size() > kPathChars - 1) composed.resize(kPathChars - 1);
    if (!errorsShownInDialog()) {
        if (errorReporter) errorReporter(composed);
        if (!errorReporter || standardErrorUsable()) writeStandardError(composed);
        return 0;
    }
    loadCommonControls();
    std::wstring title = getMessage(MessageId::error_title);
    return MessageBoxW(nullptr, composed.c_str(), title.c_str(), MB_ICONERROR | buttons);
}

}  // namespace

void addDialogHook(LauncherHook hook) { dialogHooks.add(hook, L"dialog"); }

void setErrorReporter(ErrorReporter reporter) { errorReporter = reporter; }

bool errorsShownInDialog() { return !errorReporter && (dialogsEnabled || !standardErrorUsable()); }

void showError(const std::wstring& text) { reportText(text, MB_OK); }

bool askError(const std::wstring& text) { return reportText(text, MB_YESNO) == IDYES; }

void showMessage(int id, const wchar_t* argument) {
    showError(substituteMessageArgument(getMessage(id), argument));
}

void showMessageA(int id, const char* argument) {
    std::wstring wide = widenBytes(argument);
    if (wide.size() > kPathChars - 1) wide.resize(kPathChars - 1);
    showMessage(id, wide.c_str());
}

void fatalError(const std::wstring& text) {
    showError(text);
    exitLauncher(1);
}

void fatalMessage(int id, const wchar_t* argument) {
    showMessage(id, argument);
    exitLauncher(1);
}

void fatalMessageA(int id, const char* argument) {
    showMessageA(id, argument);
    exitLauncher(1);
}

void exitLauncher(int code) { ExitProcess(UINT(runEndHooks(EndReason::LauncherExit, code))); }
