// The system DLLs a real jvm.dll imports besides kernel32, so that the loader
// does the same work for the test JVM as for a real one: a process that
// loads it pays for them (under Wine user32 costs the most), whichever
// program created the JVM. The test JVM calls none of these functions.
#include <windows.h>

#include <mmsystem.h>
// psapi's own DLL, as a real one imports it, not kernel32's K32 entries.
#define PSAPI_VERSION 1
#include <psapi.h>
#include <winsock.h>
#include <winver.h>

namespace {

using Import = void (*)();

// Addresses taken at load time, into a table the compiler must keep, so the
// linker cannot drop the imports.
[[maybe_unused]] __attribute__((used)) volatile Import systemImports[] = {
    reinterpret_cast<Import>(&MessageBoxA),            // user32
    reinterpret_cast<Import>(&RegOpenKeyExW),          // advapi32
    reinterpret_cast<Import>(&gethostname),            // wsock32
    reinterpret_cast<Import>(&timeBeginPeriod),        // winmm
    reinterpret_cast<Import>(&GetFileVersionInfoSizeW),  // version
    reinterpret_cast<Import>(&EnumProcessModules),     // psapi
};

}  // namespace
