#include "base/library_load.h"

namespace {

template <typename Proc>
Proc kernelProc(const char* name) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel ? reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(kernel, name))) : nullptr;
}

// The search flags came with AddDllDirectory (KB2533623 on Windows 7).
bool searchFlagsKnown() { return kernelProc<void*(WINAPI*)(const wchar_t*)>("AddDllDirectory") != nullptr; }

}  // namespace

HMODULE loadLibraryBeside(const std::wstring& path) {
    if (!searchFlagsKnown()) return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return LoadLibraryExW(path.c_str(), nullptr,
                          LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32 |
                              LOAD_LIBRARY_SEARCH_USER_DIRS);
}

bool addLibraryDirectory(const std::wstring& dir) {
    auto add = kernelProc<void*(WINAPI*)(const wchar_t*)>("AddDllDirectory");
    return add != nullptr && add(dir.c_str()) != nullptr;
}
