// Entry point and the fixed order of the start-up steps.
#include <windows.h>

#include <string>

#include "base/command_line.h"
#include "base/common_controls.h"
#include "base/config_store.h"
#include "base/errors.h"
#include "base/process_end.h"
#include "base/process_state.h"
#include "base/text.h"
#include "config/extract.h"
#include "config/included_files.h"
#include "format/config_keys.h"
#include "format/internal_errors.h"
#include "format/message_ids.h"
#include "instance/single_instance.h"
#include "jvm/jvm_select.h"
#include "launch/java_vm_launcher.h"
#include "launch/process_settings.h"
#include "launch/restart.h"
#include "launch/vm_args.h"
#include "launcher/process_control.h"
#include "launcher/service_host.h"
#include "launcher/service_install.h"
#include "launcher/startup.h"
#include "splash/splash.h"

namespace {

constexpr int kNoJvmExitCode = 83;
// The console failure has its own fixed title, whatever the product.
const wchar_t kConsoleFailureTitle[] = L"tarnwheel";

// "-q", "-c" and "-console", each only with the keys that enable it: the key
// that restricts the DLL search is also the one that enables "-q" and "-c".
void handleConsoleOptions(const TokenList& arguments) {
    const bool restrict = getConfigInt(ConfigKey::restrict_dll_search) != 0;
    const bool console = getConfigInt(ConfigKey::accept_console_option) != 0;
    if (!restrict && !console) return;
    for (const std::wstring& token : arguments) {
        if (token == L"-q" && restrict) {
            disableDialogs();
        } else if (token == L"-console") {
            attachParentConsole();
        } else if (token == L"-c" && restrict) {
            disableDialogs();
            if (attachParentConsole()) break;
            loadCommonControls();
            MessageBoxW(nullptr, L"Error: Could not allocate console.", kConsoleFailureTitle, MB_OK);
            exitLauncher(1);
        }
    }
}

int startShowCommand = SW_SHOWDEFAULT;

// From the DLL search to the end of main: on the main thread, or on a
// service's own thread.
void startApplication() {
    // The DLL search: DLLs loaded by name only from the system folders and the folders
    // the launcher adds (the runtime's bin, the native library folders), in
    // every mode: the JVM loads its libraries with plain LoadLibrary, and
    // their imports must not come from the application folder or the
    // current directory. With the key, two system libraries loaded by name
    // (their results do not matter).
    restrictDllSearchPath();
    if (getConfigInt(ConfigKey::restrict_dll_search) != 0) {
        LoadLibraryW(L"davhlpr.dll");
        LoadLibraryW(L"fwbase.dll");
    }
    // The console options; the common controls come only with the
    // first dialog (base/common_controls.h).
    handleConsoleOptions(launcherArguments);
    // The taskbar identity before any window of the application; the
    // restart before the environment changes, so that it starts from the same.
    applyAppUserModelId();
    prepareRestart();
    // One instance per executable, when so configured (may end the process).
    if (!languageRestart) checkSingleInstance(true);
    // The included files, the native library directories in PATH.
    if (extractIncludedFiles(true) != kExtractDone) {
        fatalMessage(MessageId::internal_error, InternalError::extraction_failed);
    }
    prependNativeLibraryPath();

    // The JVM library; its failure message has been shown already.
    if (!LoadDLL(true, nullptr, false)) exitLauncher(kNoJvmExitCode);

    // The runtime's splash, now that its home is known.
    if (splashConfigured()) showSplashScreen(startShowCommand);

    // The Java program runs on this thread until main returns.
    std::wstring mainException;
    if (!launchProgram(launcherArguments, true, &mainException)) reportLaunchFailure(mainException);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
    // Special purposes, told by the raw command line before any
    // tokenizing (the texts still reach main as tokens). The wide text, not
    // the narrow one WinMain gets, which best-fits look-alike characters.
    const std::wstring raw = textAfterProgramName(GetCommandLineW());
    if (raw == L"__twl_reboot") {
        rebootSystem();
        return 0;
    }
    if (startsWith(raw, L"__twl_lang_restart")) languageRestart = true;
    if (startsWith(raw, L"-q_twl_internal")) disableDialogs();

    // The arguments, then the data block and what it decides first.
    tokenizeCommandLine(GetCommandLineW(), launcherArguments);
    initLauncher(launcherArguments);

    // A service executable: its install and uninstall commands, or the
    // service host, which runs the remaining steps on the service's thread.
    startShowCommand = showCommand;
    if (getConfigInt(ConfigKey::service) != 0) {
        int exitCode = 0;
        if (runServiceCommand(launcherArguments, exitCode)) return exitCode;
        return runService(startApplication, serviceDispatcher);
    }
    startApplication();

    // Main returned: the end-of-run list with that reason (System.exit comes
    // there through the JVM's exit hook, an error through exitLauncher).
    return runEndHooks(EndReason::MainReturned, 0);
}
