// The runtime helper library: native code behind methods of the installer
// runtime's Common class. The launcher loads it into the running JVM and
// calls its one export, registerNatives, on the main thread before main.
#include <windows.h>

#include <jni.h>

#include <string>
#include <type_traits>

#include "format/java_interface.h"

namespace {

HMODULE helperModule = nullptr;  // this library, as the launcher loaded it

jstring newJavaString(JNIEnv* env, const std::wstring& text) {
    return env->NewString(reinterpret_cast<const jchar*>(text.data()), jsize(text.size()));
}

// Runs a Win32 call that fills a buffer and returns the length (or the size it needs).
template <typename Fill>
std::wstring fillBuffer(Fill fill) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = fill(&buffer[0], DWORD(buffer.size()));
        if (n == 0) return L"";
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

jstring JNICALL windowsDirectory(JNIEnv* env, jclass) {
    std::wstring dir = fillBuffer([](wchar_t* b, DWORD n) { return DWORD(GetWindowsDirectoryW(b, n)); });
    return dir.empty() ? nullptr : newJavaString(env, dir);
}

jint JNICALL currentProcessId(JNIEnv*, jclass) { return jint(GetCurrentProcessId()); }

jstring JNICALL helperLibraryPath(JNIEnv* env, jclass) {
    // GetModuleFileNameW returns the full buffer size when the path was cut.
    std::wstring path = fillBuffer([](wchar_t* b, DWORD n) {
        DWORD got = GetModuleFileNameW(helperModule, b, n);
        return got == n ? n : got;
    });
    return path.empty() ? nullptr : newJavaString(env, path);
}

struct NativeCode {
    const JavaInterface::JavaMethod& method;
    void* code;
};

const NativeCode natives[] = {
    {JavaInterface::nativeWindowsDirectory, reinterpret_cast<void*>(&windowsDirectory)},
    {JavaInterface::nativeProcessId, reinterpret_cast<void*>(&currentProcessId)},
    {JavaInterface::nativeHelperLibraryPath, reinterpret_cast<void*>(&helperLibraryPath)},
};
constexpr size_t kNativeCount = sizeof natives / sizeof natives[0];
static_assert(kNativeCount == sizeof JavaInterface::helperNatives / sizeof JavaInterface::helperNatives[0],
              "every native of the Java interface needs its code here");

}  // namespace

// Registers the natives of Common; false (with a line through logError and
// no exception left pending) when the class or one of its natives is missing.
extern "C" __declspec(dllexport) unsigned char registerNatives(JNIEnv* env, void* module,
                                                               JavaInterface::HelperLogFunction logError) {
    if (!env) {
        if (logError) logError(L"helper library: no JNI environment");
        return 0;
    }
    helperModule = static_cast<HMODULE>(module);
    jclass common = env->FindClass(JavaInterface::commonClass);
    if (!common) {
        // Leave no exception pending: the launcher goes on calling Java.
        env->ExceptionClear();
        if (logError) logError(L"helper library: class %S not found", JavaInterface::commonClass);
        return 0;
    }
    JNINativeMethod methods[kNativeCount];
    for (size_t i = 0; i < kNativeCount; ++i) {
        methods[i].name = const_cast<char*>(natives[i].method.name);
        methods[i].signature = const_cast<char*>(natives[i].method.signature);
        methods[i].fnPtr = natives[i].code;
    }
    jint result = env->RegisterNatives(common, methods, jint(kNativeCount));
    if (result != JNI_OK) {
        env->ExceptionClear();
        if (logError)
            logError(L"helper library: registering the natives of %S failed with %d", JavaInterface::commonClass,
                     int(result));
    }
    env->DeleteLocalRef(common);
    return result == JNI_OK ? 1 : 0;
}

static_assert(std::is_same<decltype(&registerNatives), JavaInterface::RegisterNativesFunction>::value,
              "registerNatives must have the shape the launcher calls");
