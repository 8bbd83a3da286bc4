// Entry point and the fixed order of the start-up steps.
#include <windows.h>

#include <cstring>
#include <string>

#include "base/command_line.h"
#include "base/common_controls.h"
#include "base/config_store.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/process_state.h"
#include "config/extract.h"
#include "config/launcher_file.h"
#include "format/config_keys.h"
#include "format/message_ids.h"
#include "instance/single_instance.h"
#include "jvm/jvm_select.h"
#include "launch/java_vm_launcher.h"
#include "launch/vm_args.h"
#include "launcher/launcher_options.h"
#include "launcher/process_control.h"
#include "splash/splash.h"

namespace {

constexpr size_t kProductKindBuffer = 2;  // only the first character counts
constexpr int kNoJvmExitCode = 83;

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

void initLauncher(TokenList& arguments) {
    launcherTempDir.clear();
    if (takeLogOption(arguments)) createLogRequested = true;
    loadLauncherData(arguments);
    std::string kind = getConfigString(ConfigKey::product_kind, kProductKindBuffer);
    productKind = kind.empty() ? 0 : kind[0];
    productName = productKind == 'e' ? L"pluma" : L"tarnwheel";
    if (!languageRestart) applyWorkingDirectory();
    if (createLogRequested) showLogPrompt();
}

// "-q", "-c" and "-console", each only with the keys that enable it.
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
            MessageBoxW(nullptr, L"Error: Could not allocate console.", L"tarnwheel", MB_OK);
            exitLauncher(1);
        }
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int showCommand) {
    const char* raw = commandLine ? commandLine : "";
    if (raw[0] != 0 && std::strcmp(raw, "__twl_reboot") == 0) {
        rebootSystem();
        return 0;
    }
    if (startsWith(raw, "__twl_lang_restart")) languageRestart = true;
    if (startsWith(raw, "-q_twl_internal")) disableDialogs();

    tokenizeCommandLine(GetCommandLineW(), launcherArguments);
    initLauncher(launcherArguments);

    if (getConfigInt(ConfigKey::restrict_dll_search) != 0) {
        restrictDllSearchPath();
        LoadLibraryW(L"davhlpr.dll");
        LoadLibraryW(L"fwbase.dll");
    }
    // The common controls come only with the first dialog (base/common_controls.h).
    handleConsoleOptions(launcherArguments);
    if (!languageRestart) checkSingleInstance(true);
    if (extractIncludedFiles(true) != kExtractDone) fatalMessageA(MessageId::internal_error, "16");
    prependNativeLibraryPath();

    // Step 12: the JVM library; its failure message has been shown already.
    if (!LoadDLL(true, nullptr, false)) exitLauncher(kNoJvmExitCode);

    // Step 13: the runtime's splash, now that its home is known.
    if (splashConfigured()) showSplashScreen(showCommand);

    // Step 14: the Java program runs on this thread until main returns.
    if (!launchProgram(launcherArguments, true)) fatalMessage(MessageId::jvm_not_started, nullptr);

    launcherArguments.clear();
    return 0;
}
