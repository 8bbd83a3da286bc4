#include "launch/java_vm_launcher.h"

#include <windows.h>

#include <cstddef>

#include "base/codepage.h"
#include "base/config_store.h"
#include "base/elevation.h"
#include "base/errors.h"
#include "base/limits.h"
#include "base/log.h"
#include "base/process_end.h"
#include "base/process_state.h"
#include "base/text.h"
#include "config/config_text.h"
#include "config/extract.h"
#include "config/locale_code.h"
#include "files/expand_variables.h"
#include "files/paths.h"
#include "format/config_keys.h"
#include "format/java_interface.h"
#include "format/message_ids.h"
#include "format/product.h"
#include "instance/single_instance.h"
#include "javacalls/jni_support.h"
#include "javacalls/jvm_globals.h"
#include "jvm/jvm_dll.h"
#include "launch/helper_library.h"
#include "launch/process_settings.h"
#include "launch/restart.h"
#include "launch/restart_policy.h"
#include "launch/startup_cache.h"
#include "launch/vm_args.h"
#include "launch/vm_args_text.h"
#include "splash/splash.h"

namespace {

LauncherHook mainEnteredHook = nullptr;

constexpr size_t kPropertyChars = 6000;
constexpr size_t kLibraryPathPropertyChars = 12000;
constexpr size_t kSplashTextBytes = 2000;

// The record the JVM reads is filled by the tested fillVmOptionEntries.
static_assert(sizeof(VmOptionEntry) == sizeof(JavaVMOption) &&
                  offsetof(VmOptionEntry, optionString) == offsetof(JavaVMOption, optionString) &&
                  offsetof(VmOptionEntry, extraInfo) == offsetof(JavaVMOption, extraInfo),
              "VmOptionEntry has the layout of JavaVMOption");

void handOverSplashSettings() {
    JNIEnv* env = jniEnv;
    const StaticMethod found = findStaticMethod(env, JavaInterface::splashConfig);
    jclass launcher = found.owner;
    jmethodID method = found.method;
    if (launcher == nullptr) {
        logError(L"could not find main class for splash properties");
        env->ExceptionClear();
        return;
    }
    if (method == nullptr) {
        logError(L"could not find method for splash properties");
        env->ExceptionClear();
        return;
    }
    auto text = [&](int key) { return env->NewStringUTF(getConfigString(key, kSplashTextBytes).c_str()); };
    jstring line1 = text(ConfigKey::splash_line1_text);
    jstring color1 = text(ConfigKey::splash_line1_color);
    jstring line2 = text(ConfigKey::splash_line2_text);
    jstring color2 = text(ConfigKey::splash_line2_color);
    env->CallStaticVoidMethod(launcher, method, jboolean(JNI_TRUE),
                              jboolean(getConfigInt(ConfigKey::splash_second_flag) != 0), line1,
                              jint(getConfigInt(ConfigKey::splash_line1_x)), jint(getConfigInt(ConfigKey::splash_line1_y)),
                              color1, jint(getConfigInt(ConfigKey::splash_line1_size)),
                              jint(getConfigInt(ConfigKey::splash_line1_weight)), line2,
                              jint(getConfigInt(ConfigKey::splash_line2_x)), jint(getConfigInt(ConfigKey::splash_line2_y)),
                              color2, jint(getConfigInt(ConfigKey::splash_line2_size)),
                              jint(getConfigInt(ConfigKey::splash_line2_weight)));
    env->DeleteLocalRef(line1);
    env->DeleteLocalRef(color1);
    env->DeleteLocalRef(line2);
    env->DeleteLocalRef(color2);
}

const char kExitHookOption[] = "exit";
const char kAbortHookOption[] = "abort";

// Called by the JVM when System.exit ends the process, after the shutdown
// hooks; the JVM exits with its own code when the hook returns.
void JNICALL jvmExitHook(jint code) {
    logLine(L"JVM exit with code %d", int(code));
    const int finalCode = runEndHooks(EndReason::SystemExit, int(code));
    if (finalCode != int(code)) ExitProcess(UINT(finalCode));
}

// The JVM's fatal error with an archive in use (and no restart, whose hook
// does the same and ends the process): the end hooks learn of it; the JVM
// then ends the process with its own code.
void JNICALL jvmFatalErrorHook() {
    logLine(L"JVM fatal error");
    runEndHooks(EndReason::JvmFatalError, int(kJvmFatalErrorExitCode));
}

// An output file argument: expanded; "$..." passed as it is, anything else made absolute.
std::wstring outputFileArgument(int enabledKey, int fileKey) {
    if (getConfigInt(enabledKey) == 0) return std::wstring();
    std::wstring file = getConfigTextW(fileKey, kPathChars);
    expandVariablesW(file, false, kPathChars);
    if (!file.empty() && file[0] == L'$') return file;
    return normalizePathW(file, false, true);
}

}  // namespace

void setMainEnteredHook(LauncherHook hook) { mainEnteredHook = hook; }

std::vector<std::string> launcherProperties() {
    std::vector<std::string> properties;
    if (hasInstanceSemaphoreName()) {
        properties.push_back(cutTo("-Dpluma.semaphoreName=" + instanceSemaphoreName, kPropertyChars));
    }
    if (productKind == ProductKind::Installer) properties.push_back("-Dpluma.isTarnwheel=true");
    properties.push_back(cutTo("-Dpluma.moduleName=" + getLauncherPathA(), kPropertyChars));
    properties.push_back(cutTo("-Dsun.java.command=" + getLauncherPathA(), kPropertyChars));
    properties.push_back(cutTo("-Dpluma.tempDir=" + launcherTempDir, kPropertyChars));
    long long position = languageRestart ? -1 : (long long)unextractedPosition;
    properties.push_back("-Dpluma.unextractedPosition=" + std::to_string(position));
    const std::string appId = getConfigString(ConfigKey::app_user_model_id);
    if (!appId.empty()) properties.push_back(cutTo("-Dpluma.appUserModelId=" + appId, kPropertyChars));
    const std::string restarts = restartCountProperty();
    if (!restarts.empty()) properties.push_back(restarts);
    // Only the entries the code page holds exactly: a best-fit one names a look-alike folder.
    std::wstring path;
    readEnvironmentW(L"PATH", path);
    properties.push_back(cutTo("-Djava.library.path=" + exactNarrowList(path), kLibraryPathPropertyChars));
    // The console code page matters only in a plain Windows console; a set
    // MANPATH marks a Unix-like shell (MSYS, Cygwin), whose terminal has its own.
    if (GetEnvironmentVariableA("MANPATH", nullptr, 0) == 0) {
        properties.push_back("-Dpluma.consoleCodepage=cp" + std::to_string(GetConsoleOutputCP()));
    }
    return properties;
}

bool createJvm(const TokenList& arguments, const std::vector<std::string>& properties) {
    std::vector<std::string> options = buildVmInitArgs(properties, arguments);
    addStartupCacheOptions(options);
    std::vector<VmOptionEntry> entries(options.size() + 2);
    size_t filled = fillVmOptionEntries(options, entries.data(), options.size());
    // System.exit ends the process inside the JVM: its exit hook is the only
    // way the end of the run reaches the launcher then.
    if (hasEndHooks()) {
        entries[filled].optionString = kExitHookOption;
        entries[filled].extraInfo = reinterpret_cast<void*>(&jvmExitHook);
        ++filled;
        logLine(L"exit hook passed to the JVM");
    }
    void* abortHook = jvmAbortHook();
    if (!abortHook && startupArchiveInUse()) abortHook = reinterpret_cast<void*>(&jvmFatalErrorHook);
    if (abortHook) {
        entries[filled].optionString = kAbortHookOption;
        entries[filled].extraInfo = abortHook;
        ++filled;
    }
    JavaVMInitArgs initArgs;
    initArgs.version = JNI_VERSION_1_2;
    initArgs.nOptions = jint(filled);
    initArgs.options = filled == 0 ? nullptr : reinterpret_cast<JavaVMOption*>(entries.data());
    initArgs.ignoreUnrecognized = JNI_TRUE;
    removeUserJvmOptionVariables();
    // The options have named the count; the application's children must not see it.
    hideRestartCount();
    logLine(L"Creating JVM");
    JavaVM* vm = nullptr;
    if (createJavaVMProc(reinterpret_cast<void**>(&vm), reinterpret_cast<void**>(&jniEnv), &initArgs) != 0) {
        return false;
    }
    javaVM = vm;
    return true;
}

std::vector<std::wstring> mainArguments(const TokenList& arguments) {
    std::vector<std::wstring> list;
    list.push_back(getConfigInt(ConfigKey::app_type) == AppType::gui ? L"true" : L"false");
    list.push_back(getConfigTextW(ConfigKey::main_class, kPathChars));
    list.push_back(outputFileArgument(ConfigKey::error_log_enabled, ConfigKey::error_log_file));
    list.push_back(outputFileArgument(ConfigKey::output_log_enabled, ConfigKey::output_log_file));
    list.push_back(getConfigInt(ConfigKey::launcher_flag) != 0 ? L"true" : L"false");
    if (!arguments.empty()) list.push_back(arguments[0]);
    tokenizeAndExpandW(getConfigTextW(ConfigKey::main_arguments, kMainArgumentChars), false, kMainArgumentChars,
                       list);
    const bool takeJ = getConfigInt(ConfigKey::accept_j_options) != 0;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::wstring& token = arguments[i];
        if (startsWith(token, kFormatAsDefaultOption)) continue;
        if (takeJ && startsWith(token, L"-J")) continue;
        list.push_back(token);
    }
    return list;
}

bool callMain(const TokenList& arguments, std::wstring* mainException) {
    JNIEnv* env = jniEnv;
    const bool installer = productKind == ProductKind::Installer;
    if (installer && !checkFirstRun()) {
        logLine(L"checkFirstRun stopped further execution");
        return true;
    }
    const JavaInterface::JavaMethod& entry = installer ? JavaInterface::installerMain : JavaInterface::launcherMain;
    logLine(L"main class: %S", entry.className);
    const StaticMethod found = findStaticMethod(env, entry);
    jclass mainClass = found.owner;
    jmethodID main = found.method;
    if (mainClass == nullptr) {
        logError(L"could not find main class");
        fatalMessage(MessageId::main_class_missing, nullptr);
    }
    if (main == nullptr) {
        logError(L"could not find main method");
        fatalMessage(MessageId::main_method_missing, nullptr);
    }
    std::vector<std::wstring> list = mainArguments(arguments);
    logLine(L"param count: %d", int(list.size()));
    jclass stringClass = env->FindClass(JavaInterface::stringClass);
    jobjectArray paramArray = env->NewObjectArray(jsize(list.size()), stringClass, nullptr);
    require(paramArray != nullptr, "paramArray");
    for (size_t i = 0; i < list.size(); ++i) {
        logLine(L"param %d: %s", int(i), list[i].c_str());
        jstring jstr = env->NewString(reinterpret_cast<const jchar*>(list[i].c_str()), jsize(list[i].size()));
        require(jstr != nullptr, "jstr");
        env->SetObjectArrayElement(paramArray, jsize(i), jstr);
    }
    logLine(L"calling main");
    if (mainEnteredHook) mainEnteredHook();
    env->CallStaticVoidMethod(mainClass, main, paramArray);
    logLine(L"main returned");
    return checkException(env, true, mainException);
}

bool launchProgram(const TokenList& arguments, bool destroyJvm, std::wstring* mainException) {
    logLine(L"launching program");
    applyConfiguredEnvironment();
    std::vector<std::string> properties = launcherProperties();
    if (!createJvm(arguments, properties)) {
        logError(L"could not initialize JVM");
        return false;
    }
    logLine(L"JVM created");
    jvmCreated = true;
    if (splashConfigured()) handOverSplashSettings();
    loadHelperLibrary();
    if (!callMain(arguments, mainException)) {
        logError(L"could not call main");
        return false;
    }
    if (destroyJvm) {
        logLine(L"dest JVM");
        javaVM.load()->DestroyJavaVM();
    }
    logLine(L"launch done");
    return true;
}

void reportLaunchFailure(const std::wstring& mainException) {
    const std::wstring text = getMessage(MessageId::application_error);
    if (mainException.empty() || text.empty()) fatalMessage(MessageId::jvm_not_started, nullptr);
    const std::wstring arguments[] = {applicationNameW(), mainException};
    fatalError(substituteMessageArguments(text, arguments, 2));
}
