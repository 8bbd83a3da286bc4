#include "splash/splash.h"

#include <windows.h>

#include <string>

#include "base/codepage.h"
#include "base/config_store.h"
#include "base/errors.h"
#include "base/library_load.h"
#include "base/log.h"
#include "base/process_state.h"
#include "format/config_keys.h"
#include "format/resource_ids.h"

namespace {

using SplashInitProc = void (*)();
using SplashLoadMemoryProc = int (*)(void* data, int size);
using SplashCloseProc = void (*)();

// The library stays loaded for the whole run; these stay valid with it.
SplashInitProc splashInit = nullptr;
SplashLoadMemoryProc splashLoadMemory = nullptr;
SplashCloseProc splashClose = nullptr;
bool splashShown = false;

template <typename Proc>
Proc entryPoint(HMODULE library, const char* name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// A message box must not hide behind the splash window.
void closeSplash() { splashClose(); }

void showSplash() {
    const std::string path = jvmHome + "\\bin\\splashscreen.dll";
    logLine(L"loading splashscreen dll from %S", path.c_str());
    // Its imports from its own folder (bin) and the system folder only.
    HMODULE library = loadLibraryBeside(fromFileApiNarrow(path));
    if (library == nullptr) {
        logError(L"Could not load splashscreen.dll");
        return;
    }
    splashClose = entryPoint<SplashCloseProc>(library, "SplashClose");
    splashInit = entryPoint<SplashInitProc>(library, "SplashInit");
    splashLoadMemory = entryPoint<SplashLoadMemoryProc>(library, "SplashLoadMemory");
    if (splashClose == nullptr || splashInit == nullptr || splashLoadMemory == nullptr) {
        logError(L"Could not find functions in splashscreen.dll");
        return;
    }
    splashInit();
    // A launcher without the image hands the library no bytes; only its
    // result, in the log, tells what it made of that.
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(self, MAKEINTRESOURCEW(kSplashImageResource), RT_RCDATA);
    HGLOBAL loaded = resource ? LoadResource(self, resource) : nullptr;
    void* bytes = loaded ? LockResource(loaded) : nullptr;
    int size = resource ? int(SizeofResource(self, resource)) : 0;
    if (bytes == nullptr) size = 0;
    int result = splashLoadMemory(bytes, size);
    logLine(L"splash load memory returned %d (%p, %p, %d)", result, static_cast<void*>(resource), bytes, size);
    splashShown = true;
    addDialogHook(closeSplash);
}

}  // namespace

bool splashConfigured() {
    return getConfigInt(ConfigKey::splash) != 0 && getConfigInt(ConfigKey::splash_native) != 0;
}

void showSplashScreen(int showCommand) {
    if (getConfigInt(ConfigKey::splash_native) == 0) return;
    if (showCommand != 0 && !splashShown) showSplash();
}
