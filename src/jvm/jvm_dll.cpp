#include "jvm/jvm_dll.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/codepage.h"
#include "base/config_store.h"
#include "base/library_load.h"
#include "base/limits.h"
#include "base/log.h"
#include "base/text.h"
#include "files/paths.h"
#include "format/config_keys.h"

CreateJavaVMProc createJavaVMProc = nullptr;

namespace {

constexpr size_t kBinDirChars = 2000;
constexpr size_t kPathVariableChars = 12000;
constexpr size_t kVmTypeChars = 200;  // so at most 199 characters of key 152
const char* const vmTypeList[] = {"hotspot", "client", "server", "classic", "jrockit"};
// The C++ runtime of current runtimes, loaded from bin before jvm.dll as the
// runtime's own launcher does: a library the JVM loads later by name then
// finds it loaded, instead of searching for it.
const wchar_t* const kRuntimeLibraries[] = {L"vcruntime140.dll", L"vcruntime140_1.dll", L"msvcp140.dll"};

size_t exeNameLength(const std::string& path) {
    return endsWith(path, "javaw.exe") ? std::strlen("javaw.exe") : std::strlen("java.exe");
}

// Sets PATH in the process environment and in the C runtime's own copy. In
// wide form: a narrow round trip would best-fit the other entries of PATH
// into look-alike folders.
void setPathVariable(const std::wstring& value) {
    if (SetEnvironmentVariableW(L"PATH", value.c_str())) {
        logLine(L"Setting PATH %s", value.c_str());
    } else {
        logLine(L"Setting PATH %s failed with error %d", value.c_str(), int(GetLastError()));
    }
    _wputenv((L"PATH=" + value).c_str());
}

std::wstring currentPathVariableW() {
    std::wstring value;
    readEnvironmentW(L"PATH", value);
    return value;
}

}  // namespace

std::string currentPathVariable() {
    int dropped = 0;
    std::string path = exactNarrowList(currentPathVariableW(), &dropped);
    if (dropped > 0) logError(L"%S has no exact narrow form", "PATH");
    return path;
}

std::string javaExeDirectory(const std::string& javaExePath) {
    size_t n = exeNameLength(javaExePath);
    return javaExePath.size() >= n ? javaExePath.substr(0, javaExePath.size() - n) : std::string();
}

HMODULE loadVmLibrary(const std::string& dll, const std::string& binDir) {
    using AddDllDirectoryFn = void*(WINAPI*)(const wchar_t*);
    using RemoveDllDirectoryFn = BOOL(WINAPI*)(void*);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto add = reinterpret_cast<AddDllDirectoryFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "AddDllDirectory")));
    auto remove = reinterpret_cast<RemoveDllDirectoryFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "RemoveDllDirectory")));
    // Systems without the search flags know only the standard order.
    if (add == nullptr || remove == nullptr) return LoadLibraryA(dll.c_str());
    void* binCookie = add(longPathFormW(binDir).c_str());
    HMODULE library =
        LoadLibraryExW(longPathFormW(dll).c_str(), nullptr,
                       LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32 |
                           (binCookie ? LOAD_LIBRARY_SEARCH_USER_DIRS : 0));
    const DWORD error = GetLastError();
    // After a success bin stays, for the runtime's later libraries under
    // restricted DLL directories; a failed runtime's bin goes again.
    if (library == nullptr && binCookie) remove(binCookie);
    SetLastError(error);
    return library;
}

HMODULE tryJvmDll(const std::string& binDir, const std::string& typeName) {
    std::string dll = binDir + "\\" + typeName + "\\jvm.dll";
    if (dll.size() > kPathChars - 1) return nullptr;
    bool exists = fileExistsA(dll);
    logLine(L"Trying %S (exists %d)", dll.c_str(), exists ? 1 : 0);
    HMODULE library = loadVmLibrary(dll, binDir);
    if (library == nullptr && exists) logLine(L"Failed with error code %d", int(GetLastError()));
    return library;
}

std::vector<HMODULE> preloadRuntimeLibraries(const std::string& binDir) {
    std::vector<HMODULE> loaded;
    for (const wchar_t* name : kRuntimeLibraries) {
        const std::wstring path = longPathFormW(fromFileApiNarrow(binDir) + L"\\" + name);
        if (!fileExistsW(path)) continue;
        HMODULE library = loadLibraryBeside(path);
        logLine(L"preloading %s: %p", path.c_str(), static_cast<void*>(library));
        if (library) loaded.push_back(library);
    }
    return loaded;
}

HMODULE loadJvmFromBinDir(const std::string& javaExePath) {
    std::string dir = javaExeDirectory(javaExePath);
    std::string binDir = dir.empty() ? dir : dir.substr(0, dir.size() - 1);
    if (binDir.size() > kBinDirChars - 1) binDir.resize(kBinDirChars - 1);
    const std::wstring oldPath = currentPathVariableW();
    setPathVariable(oldPath + L";" + fromFileApiNarrow(binDir));
    const std::vector<HMODULE> preloaded = preloadRuntimeLibraries(binDir);

    HMODULE library = nullptr;
    std::string preferred = getConfigString(ConfigKey::preferred_vm_type, kVmTypeChars);
    if (!preferred.empty()) library = tryJvmDll(binDir, preferred);
    for (const char* type : vmTypeList) {
        if (library) break;
        library = tryJvmDll(binDir, type);
    }
    if (library == nullptr) {
        setPathVariable(oldPath);
        // Another runtime's jvm.dll must not find this one's C++ runtime loaded.
        for (HMODULE preloadedLibrary : preloaded) FreeLibrary(preloadedLibrary);
    }
    return library;
}

HMODULE loadJvmLibrary(const std::string& javaExePath) {
    logLine(L"Trying to load JVM-DLL from %S", javaExePath.c_str());
    if (HMODULE library = loadJvmFromBinDir(javaExePath)) return library;
    // A JDK's own bin lacks the VM; its private runtime has one.
    std::string privateRuntime = javaExeDirectory(javaExePath) + "..\\jre\\bin\\java.exe";
    if (privateRuntime.size() > kPathChars - 1) return nullptr;
    return loadJvmFromBinDir(privateRuntime);
}

bool resolveCreateJavaVM(HMODULE library) {
    if (library == nullptr) return false;
    FARPROC proc = GetProcAddress(library, "JNI_CreateJavaVM");
    if (proc == nullptr) return false;
    createJavaVMProc = reinterpret_cast<CreateJavaVMProc>(reinterpret_cast<void*>(proc));
    return true;
}
