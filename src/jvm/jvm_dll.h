// Loading a runtime's jvm.dll into this process and resolving its JVM
// creation entry point. A leaf of jvm/: the search tries each candidate with
// it, and jvm_select reports what failed.
#pragma once
#include <windows.h>

#include <string>

// JNI_CreateJavaVM(JavaVM**, void** env, void* args); the caller casts to its JNI types.
using CreateJavaVMProc = long(__stdcall*)(void**, void**, void*);
extern CreateJavaVMProc createJavaVMProc;

HMODULE loadJvmLibrary(const std::string& javaExePath);
HMODULE loadJvmFromBinDir(const std::string& javaExePath);
// Loads a runtime's VM library by its full path so that its own imports (the
// C runtime of current runtimes) come from its folder, the runtime's bin and
// the system folder: never from the application folder, the current
// directory or PATH, and with restricted DLL directories as well.
HMODULE loadVmLibrary(const std::string& dll, const std::string& binDir);
HMODULE tryJvmDll(const std::string& binDir, const std::string& typeName);
bool resolveCreateJavaVM(HMODULE library);

// The current PATH; unset counts as empty. A value too long for the buffer
// is taken whole, since cutting it would make it name other directories.
std::string currentPathVariable();

// The directory part of a java.exe or javaw.exe path, trailing backslash kept.
std::string javaExeDirectory(const std::string& javaExePath);
