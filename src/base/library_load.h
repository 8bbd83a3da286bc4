// Libraries loaded by full path after start-up (the runtime's splash library,
// its C++ runtime, the helper library): their imports must not resolve in
// the application folder or the current directory, where others may plant a
// library of the same name.
#pragma once
#include <windows.h>

#include <string>

// Loads the library so that its imports come from its own folder, the
// folders the launcher added (addLibraryDirectory) and the system folder.
// Where the loader lacks those flags, its own folder comes first.
HMODULE loadLibraryBeside(const std::wstring& path);
// Adds a folder to the DLL search of the whole process (AddDllDirectory);
// false where the loader lacks it.
bool addLibraryDirectory(const std::wstring& dir);
