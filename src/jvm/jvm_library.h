// Loading the selected runtime's jvm.dll into this process and resolving
// its JVM creation entry point.
#pragma once
#include <windows.h>

#include <string>

// JNI_CreateJavaVM(JavaVM**, void** env, void* args); the caller casts to its JNI types.
using CreateJavaVMProc = long(__stdcall*)(void**, void**, void*);
extern CreateJavaVMProc createJavaVMProc;

// location: a Java home (or, with isJavaExe, a java.exe) chosen by the
// caller; null runs the search. False after the fitting message was shown
// (when showErrors is set); it never ends the process itself.
bool LoadDLL(bool showErrors, const char* location, bool isJavaExe);
HMODULE loadJvmLibrary(const std::string& javaExePath);
HMODULE loadJvmFromBinDir(const std::string& javaExePath);
HMODULE tryJvmDll(const std::string& binDir, const std::string& typeName);
bool resolveCreateJavaVM(HMODULE library);
void recordSelectedJvm(const std::string& javaExePath, const std::string& version);

// The directory part of a java.exe or javaw.exe path, trailing backslash kept.
std::string javaExeDirectory(const std::string& javaExePath);
