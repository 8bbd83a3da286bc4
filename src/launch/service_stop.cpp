/*
 * Ends a service's Java program over JNI. callStopMethod hands a configured name to
 * callConfigured, which has splitStopMethod turn it into JNI form, looks the method up and calls
 * it. An empty setting leads to System.exit(0), and a failed lookup or an exception to
 * System.exit(1). After a stop method that returns normally, nothing here exits the JVM.
 */
#include "launch/service_stop.h"

#include "base/log.h"
#include "format/java_interface.h"
#include "javacalls/jni_support.h"

namespace {

constexpr char kNoArguments[] = "()V";
constexpr char kStringArray[] = "([Ljava/lang/String;)V";

void systemExit(JNIEnv* env, int code) {
    const StaticMethod exit = findStaticMethod(env, JavaInterface::systemExit);
    if (exit.method != nullptr) env->CallStaticVoidMethod(exit.owner, exit.method, jint(code));
    // System.exit returns only when the JVM cannot run it; the service's
    // stop timeout ends the process then.
    checkException(env, true);
    logError(L"System.exit(%d) returned", code);
}

// The stop method taking nothing or a String[]; false when it is missing
// (no exception left pending) or threw.
bool callConfigured(JNIEnv* env, const std::string& stopMethod) {
    std::string className, methodName;
    if (!splitStopMethod(stopMethod, className, methodName)) return false;
    jclass owner = env->FindClass(className.c_str());
    if (owner == nullptr) {
        env->ExceptionClear();
        logError(L"stop method class %S not found", className.c_str());
        return false;
    }
    // The form without arguments wins when the class has both. A failed lookup leaves an exception
    // pending, which has to be cleared before the next JNI lookup.
    jmethodID method = env->GetStaticMethodID(owner, methodName.c_str(), kNoArguments);
    bool withArray = false;
    if (method == nullptr) {
        env->ExceptionClear();
        method = env->GetStaticMethodID(owner, methodName.c_str(), kStringArray);
        withArray = true;
    }
    if (method == nullptr) {
        env->ExceptionClear();
        logError(L"stop method %S not found", stopMethod.c_str());
        return false;
    }
    logLine(L"calling stop method %S", stopMethod.c_str());
    if (withArray) {
        jobjectArray none = env->NewObjectArray(0, env->FindClass(JavaInterface::stringClass), nullptr);
        require(none != nullptr, "stop arguments");
        env->CallStaticVoidMethod(owner, method, none);
    } else {
        env->CallStaticVoidMethod(owner, method);
    }
    // JNI reports a throw only as a pending exception, so this result alone decides whether
    // callStopMethod goes on to System.exit(1).
    const bool ok = checkException(env, true);
    logLine(L"stop method returned");
    return ok;
}

}  // namespace

bool splitStopMethod(const std::string& stopMethod, std::string& className, std::string& methodName) {
    const size_t dot = stopMethod.rfind('.');
    // Refuses "stop" (no dot), ".stop" (no class) and "com.acme.Main." (no method); both outputs
    // are left untouched then.
    if (dot == std::string::npos || dot == 0 || dot + 1 == stopMethod.size()) return false;
    className = stopMethod.substr(0, dot);
    for (char& c : className) {
        if (c == '.') c = '/';
    }
    methodName = stopMethod.substr(dot + 1);
    return true;
}

void callStopMethod(JNIEnv* env, const std::string& stopMethod) {
    if (stopMethod.empty()) {
        systemExit(env, 0);
    } else if (!callConfigured(env, stopMethod)) {
        systemExit(env, 1);
    }
}
