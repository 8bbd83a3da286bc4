// The VM option assembly of the launch without a JVM: the launcher's own
// start-up step (initLauncher) and the native library path, then the
// assembly. Packed like a launcher; writes the options to standard output,
// one per line, and logs them as the launch does. The settings that the JVM
// search and the extraction of included files would make come from PROBE_*
// environment variables, so a test sets them directly.
#include <windows.h>

#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/process_state.h"
#include "launch/vm_args.h"
#include "launcher/startup.h"

namespace {

std::string environmentValue(const char* name) {
    std::vector<char> buffer(32768);
    DWORD n = GetEnvironmentVariableA(name, buffer.data(), DWORD(buffer.size()));
    return n < buffer.size() ? std::string(buffer.data(), n) : std::string();
}

void writeLine(const std::string& text) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    std::string line = text + "\n";
    DWORD written = 0;
    WriteFile(out, line.data(), DWORD(line.size()), &written, nullptr);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    tokenizeCommandLine(GetCommandLineW(), launcherArguments);
    initLauncher(launcherArguments);

    launcherTempDir = environmentValue("PROBE_LAUNCHER_TEMP_DIR");
    jvmVersion = environmentValue("PROBE_JVM_VERSION");
    jvmHome = environmentValue("PROBE_JVM_HOME");

    prependNativeLibraryPath();
    const std::vector<std::string> launcherProperties = {"-Dprobe.launcherProperty=1"};
    for (const std::string& option : buildVmInitArgs(launcherProperties, launcherArguments)) writeLine(option);
    return 0;
}
