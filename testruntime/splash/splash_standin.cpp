// Stand-in for a Java runtime's splash-screen library. It draws nothing: each
// call appends one line to the transcript file named by the environment
// variable PLUMA_SPLASH_TRANSCRIPT (testruntime/README.md has the format).
#include <windows.h>

#include <cstdint>
#include <string>

#include "common/owned_handle.h"

namespace {

void record(const std::string& line) {
    wchar_t path[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"PLUMA_SPLASH_TRANSCRIPT", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    OwnedHandle file{CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file.valid()) return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file.get(), text.data(), DWORD(text.size()), &written, nullptr);
}

// FNV-1a, 32 bits: enough to tell which bytes arrived.
uint32_t checksum(const unsigned char* bytes, int size) {
    uint32_t hash = 2166136261u;
    for (int i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

std::string hex8(uint32_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4) out[size_t(i)] = digits[value & 15];
    return out;
}

}  // namespace

#ifdef SPLASH_STANDIN_DEPENDENT
// Imported from bin\plmtestdep.dll, called while the library loads so that
// the import stays: the library loads only where the loader takes that one.
extern "C" __declspec(dllimport) int testjvmDependency();
namespace {
const int dependencyMark = testjvmDependency();
}  // namespace
extern "C" __declspec(dllexport) int splashDependencyMark() { return dependencyMark; }
#endif

extern "C" __declspec(dllexport) void SplashInit() { record("SplashInit"); }

// Like the real library: 1 when there was an image to show, 0 otherwise.
extern "C" __declspec(dllexport) int SplashLoadMemory(void* data, int size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    const int counted = bytes == nullptr || size < 0 ? 0 : size;
    record("SplashLoadMemory " + std::to_string(size) + " " + hex8(checksum(bytes, counted)));
    return counted > 0 ? 1 : 0;
}

#ifndef SPLASH_STANDIN_WITHOUT_CLOSE
extern "C" __declspec(dllexport) void SplashClose() { record("SplashClose"); }
#endif
