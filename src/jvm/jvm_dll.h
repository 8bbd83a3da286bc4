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
HMODULE tryJvmDll(const std::string& binDir, const std::string& typeName);
bool resolveCreateJavaVM(HMODULE library);

// The directory part of a java.exe or javaw.exe path, trailing backslash kept.
std::string javaExeDirectory(const std::string& javaExePath);
