#include "launch/helper_library.h"

#include <windows.h>

#include <jni.h>

#include "base/config_store.h"
#include "base/errors.h"
#include "base/library_load.h"
#include "base/log.h"
#include "base/process_state.h"
#include "files/paths.h"
#include "format/config_keys.h"
#include "format/internal_errors.h"
#include "format/java_interface.h"
#include "format/message_ids.h"
#include "format/product.h"
#include "javacalls/jni_support.h"
#include "javacalls/jvm_globals.h"

namespace {
constexpr size_t kInstallDirChars = 2000;      // narrow, for the first-run marker
constexpr size_t kInstallDirWideChars = 4000;  // wide, for the helper library
const wchar_t kHelperLibrary[] = L".tarnwheel\\twlinst.dll";
const char kFirstRunMarker[] = "\\.tarnwheel\\firstrun";

bool callInitFromLauncher(bool beforeRegistering) {
    JNIEnv* env = jniEnv;
    const StaticMethod found = findStaticMethod(env, JavaInterface::initFromLauncher);
    jclass common = found.owner;
    if (common == nullptr) {
        logError(L"did not find %S", JavaInterface::commonClass);
        env->ExceptionClear();
        return false;
    }
    bool called = false;
    jmethodID init = found.method;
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

}  // namespace

void loadHelperLibrary() {
    if (productKind != ProductKind::Installer) return;
    logLine(L"load helper dll");
    std::wstring path = resolvePathW(getConfigStringW(ConfigKey::install_dir, kInstallDirWideChars), false);
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    path += kHelperLibrary;
    HMODULE helper = loadLibraryBeside(path);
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
    const StaticMethod found = findStaticMethod(env, JavaInterface::firstRun);
    if (found.owner == nullptr) fatalMessage(MessageId::internal_error, InternalError::first_run_class_missing);
    if (found.method == nullptr) fatalMessage(MessageId::internal_error, InternalError::first_run_method_missing);
    jboolean goOn = env->CallStaticBooleanMethod(found.owner, found.method);
    bool clean = checkException(env, true);
    return clean && goOn;
}
