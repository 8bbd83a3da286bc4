#include <windows.h>

#include "base/log.h"
#include "instance/single_instance.h"

namespace {

struct Activation {
    DWORD processId;
    bool restore;
};

BOOL CALLBACK activateWindow(HWND window, LPARAM parameter) {
    const Activation& activation = *reinterpret_cast<const Activation*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != activation.processId || !IsWindowVisible(window)) return TRUE;
    logLine(L"found window %p", static_cast<void*>(window));
    if (activation.restore && IsIconic(window)) {
        logLine(L"restore");
        ShowWindow(window, SW_RESTORE);
    }
    logLine(L"foreground");
    SetForegroundWindow(window);
    logLine(L"popup");
    SetForegroundWindow(GetLastActivePopup(window));
    logLine(L"done");
    // Every matching window is handled, not only the first.
    return TRUE;
}

}  // namespace

void activateProcessWindows(DWORD processId, bool restore) {
    Activation activation = {processId, restore};
    EnumWindows(activateWindow, reinterpret_cast<LPARAM>(&activation));
}
