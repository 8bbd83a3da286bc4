// A library that the dependent test JVM imports, as a runtime's jvm.dll
// imports the C runtime DLLs of its bin folder. The planted build refuses to
// load: tests put it where the launcher must never look for the JVM's
// imports (the application's folder, the current directory).
#include <windows.h>

extern "C" __declspec(dllexport) int testjvmDependency() { return 1; }

#ifdef TESTJVM_PLANTED_DEPENDENCY
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) { return reason != DLL_PROCESS_ATTACH; }
#endif
