#include "support/dialog_watcher.h"

#include "support/process_runner.h"

#include <windows.h>

#include <algorithm>

namespace {

struct Search {
    DWORD processId;
    std::vector<HWND> found;
};

BOOL CALLBACK collect(HWND window, LPARAM param) {
    Search* search = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t className[64] = {0};
    GetClassNameW(window, className, 64);
    if (pid == search->processId && IsWindowVisible(window) && wcscmp(className, L"#32770") == 0) {
        search->found.push_back(window);
    }
    return TRUE;
}

BOOL CALLBACK collectButton(HWND window, LPARAM param) {
    wchar_t className[64] = {0};
    GetClassNameW(window, className, 64);
    if (_wcsicmp(className, L"Button") == 0) {
        wchar_t text[256] = {0};
        GetWindowTextW(window, text, 256);
        reinterpret_cast<std::vector<std::wstring>*>(param)->push_back(text);
    }
    return TRUE;
}

}  // namespace

DialogWatcher::DialogWatcher(unsigned long processId, int button)
    : processId_(processId), button_(button), thread_([this] { watch(); }) {}

DialogWatcher::~DialogWatcher() { stop(); }

void DialogWatcher::watch() {
    while (running_) {
        Search search{processId_, {}};
        EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
        for (HWND window : search.found) {
            if (std::find(answered_.begin(), answered_.end(), window) != answered_.end()) continue;
            wchar_t title[1024] = {0};
            GetWindowTextW(window, title, 1024);
            std::vector<wchar_t> text(8192);
            GetDlgItemTextW(window, 0xFFFF, text.data(), int(text.size()));
            SeenDialog dialog{title, text.data(), {}, loadedModulePath(processId_, L"comctl32.dll")};
            EnumChildWindows(window, collectButton, reinterpret_cast<LPARAM>(&dialog.buttons));
            {
                std::lock_guard<std::mutex> lock(mutex_);
                seen_.push_back(dialog);
            }
            answered_.push_back(window);
            PostMessageW(window, WM_COMMAND, WPARAM(button_), 0);
        }
        Sleep(50);
    }
}

std::vector<SeenDialog> DialogWatcher::stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

bool displayAvailable() {
    // Under the emulator a display exists when a desktop window can be created.
    HWND probe = CreateWindowExW(0, L"STATIC", L"probe", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (!probe) return false;
    DestroyWindow(probe);
    return true;
}

bool displayRequired() { return GetEnvironmentVariableW(L"PLUMA_REQUIRE_DISPLAY", nullptr, 0) != 0; }
