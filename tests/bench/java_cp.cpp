// `java -cp CLASSPATH MAIN` on the JVM of the Java home this program lies
// in (<home>\bin\server\jvm.dll): what java.exe does with those arguments,
// through the invocation interface, so that the default build can be set
// beside `java -cp` on the same JVM, the test JVM included. No test, a
// benchmark's baseline. Built with BENCH_LAUNCHER_DLLS it also imports the
// system DLLs the launcher imports (user32, advapi32) itself; a real jvm.dll,
// and the test JVM after it, imports them anyway. Exit code: main's end (0), 1 when
// it cannot start.
#include <windows.h>

#include <jni.h>

#include <cstdio>
#include <string>

namespace {

using CreateJavaVM = jint(JNICALL*)(JavaVM**, void**, void*);

}  // namespace

int wmain(int argc, wchar_t** argv) {
#ifdef BENCH_LAUNCHER_DLLS
    // Never taken; the calls only make the imports.
    if (argc < 0) {
        MessageBoxW(nullptr, L"", L"", MB_OK);
        RegCloseKey(HKEY_CURRENT_USER);
    }
#endif
    if (argc != 4 || std::wstring(argv[1]) != L"-cp") {
        std::fprintf(stderr, "usage: java_cp -cp CLASSPATH MAIN\n");
        return 1;
    }
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring dir(self, n);
    dir.resize(dir.find_last_of(L'\\') + 1);
    HMODULE jvm = LoadLibraryW((dir + L"server\\jvm.dll").c_str());
    auto create = jvm ? reinterpret_cast<CreateJavaVM>(GetProcAddress(jvm, "JNI_CreateJavaVM")) : nullptr;
    if (!create) {
        std::fprintf(stderr, "no JVM in %ls\n", dir.c_str());
        return 1;
    }
    char classPath[4 * MAX_PATH], mainClass[MAX_PATH];
    std::snprintf(classPath, sizeof classPath, "-Djava.class.path=%ls", argv[2]);
    std::snprintf(mainClass, sizeof mainClass, "%ls", argv[3]);
    for (char* c = mainClass; *c; ++c)
        if (*c == '.') *c = '/';
    // The class path alone: the other properties a launcher may pass cost
    // a JVM nothing worth measuring.
    JavaVMOption options[] = {{classPath, nullptr}};
    JavaVMInitArgs args = {JNI_VERSION_1_2, 1, options, JNI_FALSE};
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    if (create(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) return 1;
    jclass main = env->FindClass(mainClass);
    jmethodID entry = main ? env->GetStaticMethodID(main, "main", "([Ljava/lang/String;)V") : nullptr;
    if (!entry) return 1;
    jobjectArray none = env->NewObjectArray(0, env->FindClass("java/lang/String"), nullptr);
    env->CallStaticVoidMethod(main, entry, none);
    const bool failed = env->ExceptionOccurred() != nullptr;
    if (failed) env->ExceptionDescribe();
    vm->DestroyJavaVM();
    return failed ? 1 : 0;
}
