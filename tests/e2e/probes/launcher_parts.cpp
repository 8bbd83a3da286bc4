// A test program that runs chosen parts of the launcher in a process of its
// own. It is packed like a launcher (its configuration comes from its own
// data block) and carries a splash image resource; environment variables
// choose what it does, in this order:
//
//   PLUMA_PARTS_GUARD=1         the single-instance check, as the entry sequence runs it
//   PLUMA_PARTS_JVM=<dll>       load that jvm.dll and create its JVM the way the
//                               launcher's JVM start does (so the listener can attach);
//                               PLUMA_PARTS_JVM_OPTION_1, _2, ... are its options
//   PLUMA_PARTS_JVM_AFTER=<f>   create the JVM later: after the ready file, once
//                               file <f> exists
//   PLUMA_PARTS_WINDOW=1        a visible top-level window, then minimized
//   PLUMA_PARTS_JVM_HOME=<dir>  the selected runtime's home: show the splash when
//                               configured (PLUMA_PARTS_SPLASH_DIRECT=1: call
//                               showSplashScreen without the entry sequence's check)
//   PLUMA_PARTS_ERRORS=<n>      n error messages
//   PLUMA_PARTS_SHOW_AGAIN=1    after them, the splash show request once more
//   PLUMA_PARTS_READY=<f>       written when all of the above is done: "<pid> <hwnd>"
//   PLUMA_PARTS_STAY=1          keep running (pumping window messages) until killed
#include <windows.h>

#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/errors.h"
#include "base/format.h"
#include "base/log.h"
#include "base/process_state.h"
#include "config/launcher_file.h"
#include "files/temp_dir.h"
#include "instance/single_instance.h"
#include "javacalls/jvm_globals.h"
#include "splash/splash.h"

namespace {

std::wstring environment(const wchar_t* name) {
    std::vector<wchar_t> value(32768);
    DWORD n = GetEnvironmentVariableW(name, value.data(), DWORD(value.size()));
    return n > 0 && n < value.size() ? std::wstring(value.data(), n) : std::wstring();
}

std::string narrowText(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

[[noreturn]] void fail(const wchar_t* what) {
    logError(L"launcher parts: %s failed", what);
    ExitProcess(3);
}

void waitForFile(const std::wstring& path) {
    while (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(20);
}

void createJvm(const std::wstring& library) {
    HMODULE jvm = LoadLibraryW(library.c_str());
    if (jvm == nullptr) fail(L"loading the JVM library");
    using CreateJavaVM = jint(JNICALL*)(JavaVM**, void**, void*);
    auto create = reinterpret_cast<CreateJavaVM>(reinterpret_cast<void*>(GetProcAddress(jvm, "JNI_CreateJavaVM")));
    if (create == nullptr) fail(L"finding JNI_CreateJavaVM");
    std::vector<std::string> texts;
    for (int i = 1;; ++i) {
        std::wstring option = environment(formatW(64, L"PLUMA_PARTS_JVM_OPTION_%d", i).c_str());
        if (option.empty()) break;
        texts.push_back(narrowText(option));
    }
    std::vector<JavaVMOption> options(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) options[i].optionString = &texts[i][0];
    JavaVMInitArgs args = {};
    args.version = JNI_VERSION_1_2;
    args.nOptions = jint(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_TRUE;
    JavaVM* vm = nullptr;
    if (create(&vm, reinterpret_cast<void**>(&jniEnv), &args) != 0) fail(L"creating the JVM");
    javaVM = vm;
    jvmCreated = true;
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcW(window, message, w, l);
}

HWND createMinimizedWindow() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"PlumaLauncherPartsWindow";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"launcher parts", WS_OVERLAPPEDWINDOW, 10, 10, 300,
                                  200, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) fail(L"creating the window");
    ShowWindow(window, SW_SHOWNORMAL);
    ShowWindow(window, SW_MINIMIZE);
    return window;
}

void writeReadyFile(const std::wstring& path, HWND window) {
    // Written under another name and renamed, so a reader never sees half of it.
    const std::wstring partial = path + L".partial";
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) fail(L"writing the ready file");
    std::string text = std::to_string(GetCurrentProcessId()) + " " +
                       std::to_string(reinterpret_cast<uintptr_t>(window)) + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
    if (!MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) fail(L"renaming the ready file");
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
    setLogDirectorySource([] { return getTempRootW(false); });
    tokenizeCommandLine(GetCommandLineW(), launcherArguments);
    loadLauncherData(launcherArguments);

    if (environment(L"PLUMA_PARTS_GUARD") == L"1") checkSingleInstance(true);
    const std::wstring jvm = environment(L"PLUMA_PARTS_JVM");
    const std::wstring jvmAfter = environment(L"PLUMA_PARTS_JVM_AFTER");
    if (!jvm.empty() && jvmAfter.empty()) createJvm(jvm);
    HWND window = environment(L"PLUMA_PARTS_WINDOW") == L"1" ? createMinimizedWindow() : nullptr;

    const std::wstring home = environment(L"PLUMA_PARTS_JVM_HOME");
    if (!home.empty()) {
        jvmHome = narrowText(home);
        const bool direct = environment(L"PLUMA_PARTS_SPLASH_DIRECT") == L"1";
        const bool show = direct || splashConfigured();
        if (show) showSplashScreen(showCommand);
        const int errors = _wtoi(environment(L"PLUMA_PARTS_ERRORS").c_str());
        for (int i = 1; i <= errors; ++i) showError(formatW(64, L"error %d", i));
        if (show && environment(L"PLUMA_PARTS_SHOW_AGAIN") == L"1") showSplashScreen(showCommand);
    }

    const std::wstring ready = environment(L"PLUMA_PARTS_READY");
    if (!ready.empty()) writeReadyFile(ready, window);
    if (!jvm.empty() && !jvmAfter.empty()) {
        waitForFile(jvmAfter);
        createJvm(jvm);
    }
    if (environment(L"PLUMA_PARTS_STAY") == L"1") {
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    logLine(L"launcher parts done");
    return 0;
}
