// Stands in for the launch step in end-to-end tests while the launcher does
// not create JVMs yet: the launcher's start-up as far as the native library
// path, then the VM option assembly of the launch. Packed like a launcher;
// writes the options to standard output, one per line, and logs them as the
// launch does. The settings that the JVM search and the extraction of
// included files would make come from PROBE_* environment variables.
#include <windows.h>

#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/config_store.h"
#include "base/log.h"
#include "base/process_state.h"
#include "config/launcher_file.h"
#include "format/config_keys.h"
#include "launch/vm_args.h"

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
    launcherTempDir.clear();
    if (takeLogOption(launcherArguments)) createLogRequested = true;
    loadLauncherData(launcherArguments);
    std::string kind = getConfigString(ConfigKey::product_kind, 2);
    productKind = kind.empty() ? 0 : kind[0];

    launcherTempDir = environmentValue("PROBE_LAUNCHER_TEMP_DIR");
    jvmVersion = environmentValue("PROBE_JVM_VERSION");
    jvmHome = environmentValue("PROBE_JVM_HOME");

    prependNativeLibraryPath();
    const std::vector<std::string> launcherProperties = {"-Dprobe.launcherProperty=1"};
    for (const std::string& option : buildVmInitArgs(launcherProperties, launcherArguments)) writeLine(option);
    return 0;
}
