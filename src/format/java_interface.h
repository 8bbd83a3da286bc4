// What the launcher fixes about the product's Java runtime: the classes and
// methods it calls through JNI and the export of the runtime helper library.
// Declared once here for the launcher, the test runtime's jvm.dll and the
// helper library; a host test compares every entry with the compiled runtime
// classes, so a name or signature cannot drift apart on one side.
#pragma once

struct JNIEnv_;  // jni.h

namespace JavaInterface {

// Class names in JNI form (slashes).
constexpr char installerLauncherClass[] = "com/tarnwheel/runtime/launcher/WinLauncher";
constexpr char launcherClass[] = "com/pluma/runtime/WinLauncher";
constexpr char commonClass[] = "com/tarnwheel/runtime/installer/platform/win32/Common";
constexpr char firstRunClass[] = "com/tarnwheel/runtime/launcher/FirstRun";
constexpr char controllerClass[] = "com/pluma/Controller";
constexpr char stringClass[] = "java/lang/String";
constexpr char throwableClass[] = "java/lang/Throwable";
constexpr char systemClass[] = "java/lang/System";

enum class MethodKind {
    Static,    // called with CallStatic*Method
    Instance,  // called with Call*Method on an object
    Native,    // static native method, backed by the helper library
};

struct JavaMethod {
    const char* className;
    const char* name;
    const char* signature;
    MethodKind kind;
};

// X(constant, class, method name, signature, kind)
#define JAVA_INTERFACE_METHODS(X)                                                                  \
    X(installerMain, installerLauncherClass, "main", "([Ljava/lang/String;)V", Static)             \
    X(launcherMain, launcherClass, "main", "([Ljava/lang/String;)V", Static)                       \
    X(splashConfig, launcherClass, "initAwtSplashConfig",                                          \
      "(ZZLjava/lang/String;IILjava/lang/String;IILjava/lang/String;IILjava/lang/String;II)V", Static) \
    X(initFromLauncher, commonClass, "initFromLauncher", "(Z)V", Static)                           \
    X(firstRun, firstRunClass, "firstRun", "()Z", Static)                                          \
    X(startupPerformed, controllerClass, "startupPerformed", "(Ljava/lang/String;)V", Static)      \
    X(throwableToString, throwableClass, "toString", "()Ljava/lang/String;", Instance)             \
    X(systemExit, systemClass, "exit", "(I)V", Static)                                             \
    X(nativeWindowsDirectory, commonClass, "windowsDirectory", "()Ljava/lang/String;", Native)     \
    X(nativeProcessId, commonClass, "currentProcessId", "()I", Native)                             \
    X(nativeHelperLibraryPath, commonClass, "helperLibraryPath", "()Ljava/lang/String;", Native)

#define JAVA_INTERFACE_METHOD_CONSTANT(constant, cls, name, signature, kind) \
    constexpr JavaMethod constant = {cls, name, signature, MethodKind::kind};
JAVA_INTERFACE_METHODS(JAVA_INTERFACE_METHOD_CONSTANT)
#undef JAVA_INTERFACE_METHOD_CONSTANT

#define JAVA_INTERFACE_METHOD_ENTRY(constant, cls, name, signature, kind) constant,
constexpr JavaMethod allMethods[] = {JAVA_INTERFACE_METHODS(JAVA_INTERFACE_METHOD_ENTRY)};
#undef JAVA_INTERFACE_METHOD_ENTRY

// The natives of the Common class that the helper library registers.
constexpr JavaMethod helperNatives[] = {nativeWindowsDirectory, nativeProcessId, nativeHelperLibraryPath};

// The helper library's one export, resolved by name, undecorated, C linkage
// (the single calling convention of 64-bit Windows). It registers the natives
// above with the given environment, reports failures through logError (the
// launcher's error-log function: wide format, "%s" wide and "%S" narrow
// strings) and returns non-zero when every native was registered.
constexpr char registerNativesExport[] = "registerNatives";
using HelperLogFunction = void (*)(const wchar_t* format, ...);
using RegisterNativesFunction = unsigned char (*)(JNIEnv_* env, void* module, HelperLogFunction logError);
}  // namespace JavaInterface
