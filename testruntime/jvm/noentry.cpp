// A library that loads like a jvm.dll but lacks JNI_CreateJavaVM: the
// launcher must refuse it after loading.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
