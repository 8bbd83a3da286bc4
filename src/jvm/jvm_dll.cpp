#include "jvm/jvm_dll.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/config_store.h"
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

size_t exeNameLength(const std::string& path) {
    return endsWith(path, "javaw.exe") ? std::strlen("javaw.exe") : std::strlen("java.exe");
}

// Sets PATH in the process environment and in the C runtime's own copy.
void setPathVariable(const std::string& value) {
    if (SetEnvironmentVariableA("PATH", value.c_str())) {
        logLine(L"Setting PATH %S", value.c_str());
    } else {
        logLine(L"Setting PATH %S failed with error %d", value.c_str(), int(GetLastError()));
    }
    std::string entry = "PATH=" + value;
    _putenv(entry.c_str());
}

// The current PATH; unset counts as empty. A value too long for the buffer
// is taken whole, since cutting it would make it name other directories.
std::string currentPath() {
    std::vector<char> buffer(kPathVariableChars);
    DWORD n = GetEnvironmentVariableA("PATH", buffer.data(), DWORD(buffer.size()));
    if (n >= buffer.size()) {
        buffer.resize(n + 1);
        n = GetEnvironmentVariableA("PATH", buffer.data(), DWORD(buffer.size()));
    }
    return n < buffer.size() ? std::string(buffer.data(), n) : std::string();
}

}  // namespace

std::string javaExeDirectory(const std::string& javaExePath) {
    size_t n = exeNameLength(javaExePath);
    return javaExePath.size() >= n ? javaExePath.substr(0, javaExePath.size() - n) : std::string();
}

HMODULE tryJvmDll(const std::string& binDir, const std::string& typeName) {
    std::string dll = binDir + "\\" + typeName + "\\jvm.dll";
    if (dll.size() > kPathChars - 1) return nullptr;
    bool exists = fileExistsA(dll);
    logLine(L"Trying %S (exists %d)", dll.c_str(), exists ? 1 : 0);
    HMODULE library = LoadLibraryA(dll.c_str());
    if (library == nullptr && exists) logLine(L"Failed with error code %d", int(GetLastError()));
    return library;
}

HMODULE loadJvmFromBinDir(const std::string& javaExePath) {
    std::string dir = javaExeDirectory(javaExePath);
    std::string binDir = dir.empty() ? dir : dir.substr(0, dir.size() - 1);
    if (binDir.size() > kBinDirChars - 1) binDir.resize(kBinDirChars - 1);
    const std::string oldPath = currentPath();
    setPathVariable(oldPath + ";" + binDir);

    HMODULE library = nullptr;
    std::string preferred = getConfigString(ConfigKey::preferred_vm_type, kVmTypeChars);
    if (!preferred.empty()) library = tryJvmDll(binDir, preferred);
    for (const char* type : vmTypeList) {
        if (library) break;
        library = tryJvmDll(binDir, type);
    }
    if (library == nullptr) setPathVariable(oldPath);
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
