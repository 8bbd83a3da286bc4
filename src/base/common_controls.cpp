#include "base/common_controls.h"

#include <windows.h>

void loadCommonControls() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
    if (comctl == nullptr) comctl = LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (comctl == nullptr) return;
    using InitFn = void(WINAPI*)();
    auto init = reinterpret_cast<InitFn>(reinterpret_cast<void*>(GetProcAddress(comctl, "InitCommonControls")));
    if (init) init();
}
