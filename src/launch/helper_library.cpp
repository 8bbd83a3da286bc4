#include "launch/helper_library.h"

#include <windows.h>

#include <jni.h>

#include "base/config_store.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/process_state.h"
#include "files/paths.h"
#include "format/config_keys.h"
#include "format/java_interface.h"
#include "format/message_ids.h"
#include "javacalls/jvm_globals.h"
#include "launch/java_vm_launcher.h"

namespace {
constexpr size_t kInstallDirChars = 2000;      // narrow, for the first-run marker
constexpr size_t kInstallDirWideChars = 4000;  // wide, for the helper library
const wchar_t kHelperLibrary[] = L".tarnwheel\\twlinst.dll";
const char kFirstRunMarker[] = "\\.tarnwheel\\firstrun";
}  // namespace

bool callInitFromLauncher(bool beforeRegistering) {
    JNIEnv* env = jniEnv;
    jclass common = env->FindClass(JavaInterface::commonClass);
    if (common == nullptr) {
        logError(L"did not find %S", JavaInterface::commonClass);
        env->ExceptionClear();
        return false;
    }
    bool called = false;
    jmethodID init = env->GetStaticMethodID(common, JavaInterface::initFromLauncher.name,
                                            JavaInterface::initFromLauncher.signature);
    if (init) {
        env->CallStaticVoidMethod(common, init, jboolean(beforeRegistering ? JNI_TRUE : JNI_FALSE));
        called = true;
    } else {
        logError(L"did not find initMethod");
        env->ExceptionClear();
    }
    env->DeleteLocalRef(common);
    return called;
}

void loadHelperLibrary() {
    if (productKind != 'i') return;
    logLine(L"load helper dll");
    std::wstring path = resolvePathW(getConfigStringW(ConfigKey::install_dir, kInstallDirWideChars), false);
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    path += kHelperLibrary;
    HMODULE helper = LoadLibraryW(path.c_str());
    logLine(L"helper dll %p %s", static_cast<void*>(helper), path.c_str());
    if (helper == nullptr) return;
    auto registerNatives = reinterpret_cast<JavaInterface::RegisterNativesFunction>(
        reinterpret_cast<void*>(GetProcAddress(helper, JavaInterface::registerNativesExport)));
    if (registerNatives == nullptr) {
        logError(L"did not find register natives in helper dll");
        return;
    }
    if (!callInitFromLauncher(true)) return;
    if (registerNatives(reinterpret_cast<JNIEnv_*>(jniEnv), helper, &logError) == 0) {
        logError(L"registering helper dll failed");
        callInitFromLauncher(false);
    }
}

bool checkFirstRun() {
    std::string marker = normalizePathA(getConfigString(ConfigKey::install_dir, kInstallDirChars), true) + kFirstRunMarker;
    if (!fileExistsA(marker)) return true;
    JNIEnv* env = jniEnv;
    jclass firstRun = env->FindClass(JavaInterface::firstRunClass);
    if (firstRun == nullptr) fatalMessage(MessageId::internal_error, L"14");
    jmethodID method = env->GetStaticMethodID(firstRun, JavaInterface::firstRun.name, JavaInterface::firstRun.signature);
    if (method == nullptr) fatalMessage(MessageId::internal_error, L"15");
    jboolean goOn = env->CallStaticBooleanMethod(firstRun, method);
    bool clean = checkException(env, true);
    return clean && goOn;
}
