// The baseline of the start-up figures: a GUI program that does nothing.
// Given a file name as its argument, it first writes its peak memory there
// ("<PeakWorkingSetSize> <PeakPagefileUsage>" in bytes), the same counters
// the test JVM records for the launcher at JNI_CreateJavaVM. Built with
// BENCH_LAUNCHER_DLLS it also imports the system DLLs that the launcher
// imports, so that their loading is part of the baseline.
#include <windows.h>

#include <psapi.h>

namespace {

// Decimal digits of n at out; returns the count (no library formatting, so
// that the program stays as small as a program can be).
int writeDecimal(char* out, unsigned long long n) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = char('0' + n % 10);
        n /= 10;
    } while (n != 0);
    for (int i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
    return count;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
#ifdef BENCH_LAUNCHER_DLLS
    // Never taken; the calls only make the imports.
    if (!commandLine) {
        MessageBeep(0);
        RegCloseKey(nullptr);
    }
#endif
    if (!commandLine || !*commandLine) return 0;
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory)) return 2;

    char path[MAX_PATH];
    int length = 0;
    for (const char* c = commandLine; *c && length < MAX_PATH - 1; ++c) {
        if (*c != '"') path[length++] = *c;
    }
    path[length] = 0;
    char text[64];
    int used = writeDecimal(text, memory.PeakWorkingSetSize);
    text[used++] = ' ';
    used += writeDecimal(text + used, memory.PeakPagefileUsage);
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 3;
    DWORD written = 0;
    BOOL ok = WriteFile(file, text, DWORD(used), &written, nullptr);
    CloseHandle(file);
    return ok && written == DWORD(used) ? 0 : 3;
}
