#include "launch/java_vm_launcher.h"

#include <windows.h>

#include <cstdlib>

#include "base/config_store.h"
#include "base/errors.h"
#include "base/format.h"
#include "base/limits.h"
#include "base/log.h"
#include "base/process_state.h"
#include "config/extract.h"
#include "files/expand_variables.h"
#include "files/paths.h"
#include "format/config_keys.h"
#include "format/java_interface.h"
#include "format/message_ids.h"
#include "instance/single_instance.h"
#include "javacalls/jvm_globals.h"
#include "jvm/jvm_dll.h"
#include "launch/helper_library.h"
#include "launch/vm_args.h"

namespace {

constexpr size_t kPropertyChars = 6000;
constexpr size_t kLibraryPathPropertyChars = 12000;
constexpr size_t kSplashTextBytes = 2000;
constexpr size_t kMainArgumentsChars = 2000;
const wchar_t kLocaleTokenPrefix[] = L"-Dsun.locale.formatasdefault=";

std::string cut(std::string text, size_t chars) {
    if (text.size() > chars - 1) text.resize(chars - 1);
    return text;
}

bool startsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

// Ends the process when a JNI allocation the launcher cannot do without fails.
void require(bool ok, const char* what) {
    if (!ok) {
        logError(L"assertion failed: %S", what);
        std::abort();
    }
}

void handOverSplashSettings() {
    JNIEnv* env = jniEnv;
    jclass launcher = env->FindClass(JavaInterface::splashConfig.className);
    if (launcher == nullptr) {
        logError(L"could not find main class for splash properties");
        env->ExceptionClear();
        return;
    }
    jmethodID method = env->GetStaticMethodID(launcher, JavaInterface::splashConfig.name,
                                              JavaInterface::splashConfig.signature);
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

// An output file argument: expanded; "$..." passed as it is, anything else made absolute.
std::wstring outputFileArgument(int enabledKey, int fileKey) {
    if (getConfigInt(enabledKey) == 0) return std::wstring();
    std::wstring file = getConfigStringW(fileKey, kPathChars);
    expandVariablesW(file, false, kPathChars);
    if (!file.empty() && file[0] == L'$') return file;
    return normalizePathW(file, false, true);
}

}  // namespace

std::vector<std::string> launcherProperties() {
    std::vector<std::string> properties;
    if (hasInstanceSemaphoreName()) {
        properties.push_back(cut("-Dpluma.semaphoreName=" + instanceSemaphoreName, kPropertyChars));
    }
    if (productKind == 'i') properties.push_back("-Dpluma.isTarnwheel=true");
    properties.push_back(cut("-Dpluma.moduleName=" + getLauncherPathA(), kPropertyChars));
    properties.push_back(cut("-Dsun.java.command=" + getLauncherPathA(), kPropertyChars));
    properties.push_back(cut("-Dpluma.tempDir=" + launcherTempDir, kPropertyChars));
    long long position = languageRestart ? -1 : (long long)unextractedPosition;
    properties.push_back("-Dpluma.unextractedPosition=" + std::to_string(position));
    std::vector<char> path(kLibraryPathPropertyChars);
    DWORD n = GetEnvironmentVariableA("PATH", path.data(), DWORD(path.size()));
    properties.push_back(cut("-Djava.library.path=" + std::string(path.data(), n < path.size() ? n : 0),
                             kLibraryPathPropertyChars));
    if (GetEnvironmentVariableA("MANPATH", nullptr, 0) == 0) {
        properties.push_back("-Dpluma.consoleCodepage=cp" + std::to_string(GetConsoleOutputCP()));
    }
    return properties;
}

bool createJvm(const TokenList& arguments, const std::vector<std::string>& properties) {
    std::vector<std::string> options = buildVmInitArgs(properties, arguments);
    std::vector<JavaVMOption> entries(options.size());
    for (size_t i = 0; i < options.size(); ++i) {
        entries[i].optionString = const_cast<char*>(options[i].c_str());
        entries[i].extraInfo = nullptr;
    }
    JavaVMInitArgs initArgs;
    initArgs.version = JNI_VERSION_1_2;
    initArgs.nOptions = jint(entries.size());
    initArgs.options = entries.empty() ? nullptr : entries.data();
    initArgs.ignoreUnrecognized = JNI_TRUE;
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
    list.push_back(getConfigInt(ConfigKey::app_type) == 1 ? L"true" : L"false");
    list.push_back(getConfigStringW(ConfigKey::main_class, kPathChars));
    list.push_back(outputFileArgument(ConfigKey::error_log_enabled, ConfigKey::error_log_file));
    list.push_back(outputFileArgument(ConfigKey::output_log_enabled, ConfigKey::output_log_file));
    list.push_back(getConfigInt(ConfigKey::launcher_flag) != 0 ? L"true" : L"false");
    if (!arguments.empty()) list.push_back(arguments[0]);
    std::wstring fixed = getConfigStringW(ConfigKey::main_arguments, kMainArgumentsChars);
    expandVariablesW(fixed, false, kMainArgumentsChars);
    tokenizeCommandLine(fixed, list);
    const bool takeJ = getConfigInt(ConfigKey::accept_j_options) != 0;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::wstring& token = arguments[i];
        if (startsWith(token, kLocaleTokenPrefix)) continue;
        if (takeJ && startsWith(token, L"-J")) continue;
        list.push_back(token);
    }
    return list;
}

bool checkException(JNIEnv* env, bool describe) {
    jthrowable exception = env->ExceptionOccurred();
    if (exception == nullptr) return true;
    logError(L"an exception occurred");
    if (describe) env->ExceptionDescribe();
    env->ExceptionClear();
    jclass type = env->FindClass(JavaInterface::throwableClass);
    jmethodID toString = type ? env->GetMethodID(type, JavaInterface::throwableToString.name,
                                                 JavaInterface::throwableToString.signature)
                              : nullptr;
    jstring text = toString ? static_cast<jstring>(env->CallObjectMethod(exception, toString)) : nullptr;
    if (text) {
        const jchar* chars = env->GetStringChars(text, nullptr);
        if (chars) {
            std::wstring message(reinterpret_cast<const wchar_t*>(chars), size_t(env->GetStringLength(text)));
            logError(L"%s", message.c_str());
            env->ReleaseStringChars(text, chars);
        }
    }
    return false;
}

bool callMain(const TokenList& arguments) {
    JNIEnv* env = jniEnv;
    if (productKind == 'i' && !checkFirstRun()) {
        logLine(L"checkFirstRun stopped further execution");
        return true;
    }
    std::string className = productKind == 'i' ? JavaInterface::installerLauncherClass : JavaInterface::launcherClass;
    for (char& c : className) {
        if (c == '.') c = '/';
    }
    logLine(L"main class: %S", className.c_str());
    jclass mainClass = env->FindClass(className.c_str());
    if (mainClass == nullptr) {
        logError(L"could not find main class");
        fatalMessage(MessageId::main_class_missing, nullptr);
    }
    jmethodID main = env->GetStaticMethodID(mainClass, JavaInterface::launcherMain.name,
                                            JavaInterface::launcherMain.signature);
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
    env->CallStaticVoidMethod(mainClass, main, paramArray);
    logLine(L"main returned");
    return checkException(env, true);
}

bool launchProgram(const TokenList& arguments, bool destroyJvm) {
    logLine(L"launching program");
    std::vector<std::string> properties = launcherProperties();
    if (!createJvm(arguments, properties)) {
        logError(L"could not initialize JVM");
        return false;
    }
    logLine(L"JVM created");
    jvmCreated = true;
    if (getConfigInt(ConfigKey::splash) != 0 && getConfigInt(ConfigKey::splash_native) != 0) handOverSplashSettings();
    loadHelperLibrary();
    if (!callMain(arguments)) {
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
