#include "base/errors.h"

#include <windows.h>

#include <vector>

#include "base/config_store.h"
#include "base/format.h"
#include "base/limits.h"
#include "base/log.h"
#include "base/process_state.h"
#include "files/temp_dir.h"
#include "format/message_ids.h"
#include "splash/splash.h"

bool dialogsEnabled = true;

void disableDialogs() { dialogsEnabled = false; }

namespace {

void writeStandardError(const std::wstring& text) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    std::wstring line = text + L"\n";
    int n = WideCharToMultiByte(CP_ACP, 0, line.data(), int(line.size()), nullptr, 0, "?", nullptr);
    if (n <= 0) return;
    std::vector<char> narrow(static_cast<size_t>(n));
    WideCharToMultiByte(CP_ACP, 0, line.data(), int(line.size()), narrow.data(), n, "?", nullptr);
    DWORD written = 0;
    WriteFile(err, narrow.data(), DWORD(n), &written, nullptr);
    FlushFileBuffers(err);
}

}  // namespace

void showError(const std::wstring& text) {
    showSplashScreen(0);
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
    if (!languageRestart && !launcherTempDir.empty()) {
        emptyDirectory(launcherTempDir, true);
        RemoveDirectoryA(launcherTempDir.c_str());
    }
    ExitProcess(UINT(code));
}
