#include "base/errors.h"

#include <windows.h>

#include <vector>

#include "base/codepage.h"
#include "base/config_store.h"
#include "base/format.h"
#include "base/limits.h"
#include "base/log.h"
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
HookList exitHooks;

void writeStandardError(const std::wstring& text) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    const std::string narrow = toCodePage(text + L"\n", CP_ACP);
    if (narrow.empty()) return;
    DWORD written = 0;
    WriteFile(err, narrow.data(), DWORD(narrow.size()), &written, nullptr);
    FlushFileBuffers(err);
}

}  // namespace

void addDialogHook(LauncherHook hook) { dialogHooks.add(hook, L"dialog"); }
void addExitHook(LauncherHook hook) { exitHooks.add(hook, L"exit"); }

void showError(const std::wstring& text) {
    for (int i = 0; i < dialogHooks.count; ++i) dialogHooks.hooks[i]();
    std::wstring composed = text;
    if (const wchar_t* logPath = getLogFilePath()) {
        std::vector<wchar_t> longPath(kPathChars);
        DWORD n = GetLongPathNameW(logPath, longPath.data(), DWORD(longPath.size()));
        std::wstring shown = (n > 0 && n < longPath.size()) ? std::wstring(longPath.data(), n) : logPath;
        composed = formatW(kPathChars - 1, L"%s\n\nLog: %s", text.c_str(), shown.c_str());
    }
    if (composed.size() > kPathChars - 1) composed.resize(kPathChars - 1);
    if (dialogsEnabled) {
        std::wstring title = getMessage(MessageId::error_title);
        MessageBoxW(nullptr, composed.c_str(), title.c_str(), MB_ICONERROR | MB_OK);
    } else {
        writeStandardError(composed);
    }
}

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

void exitLauncher(int code) {
    for (int i = exitHooks.count; i > 0; --i) exitHooks.hooks[i - 1]();
    ExitProcess(UINT(code));
}
