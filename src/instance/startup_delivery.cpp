#include "instance/startup_delivery.h"

#include "base/log.h"
#include "format/java_interface.h"
#include "instance/instance_text.h"
#include "javacalls/jni_support.h"

namespace {

// True when an exception was pending; it is cleared either way.
bool clearPendingException(JNIEnv* env) {
    jthrowable pending = env->ExceptionOccurred();
    if (pending == nullptr) return false;
    env->ExceptionClear();
    env->DeleteLocalRef(pending);
    return true;
}

bool lookUpTarget(JNIEnv* env, StartupTarget& target) {
    if (target.controller != nullptr && target.startupPerformed != nullptr) return true;
    // A failed lookup resets the target, so both are looked up together.
    const StaticMethod found = findStaticMethod(env, JavaInterface::startupPerformed);
    target.controller = found.owner;
    target.startupPerformed = found.method;
    if (target.controller != nullptr && target.startupPerformed != nullptr) return true;
    // The failed lookup left NoClassDefFoundError or NoSuchMethodError behind.
    clearPendingException(env);
    logLine(L"error mailslot methods %p %p", static_cast<void*>(target.controller),
            static_cast<void*>(target.startupPerformed));
    if (target.controller != nullptr) env->DeleteLocalRef(target.controller);
    target = StartupTarget();
    return false;
}

}  // namespace

void deliverStartupMessage(JNIEnv* env, StartupTarget& target, const jchar* units, size_t count) {
    if (!lookUpTarget(env, target)) return;
    jstring text = nullptr;
    if (!isEmptyCommandLineMarker(units, count)) {
        text = env->NewString(units, jsize(count));
        if (text == nullptr) {
            clearPendingException(env);  // OutOfMemoryError
            logLine(L"error mailslot string");
            return;
        }
    }
    env->CallStaticVoidMethod(target.controller, target.startupPerformed, text);
    // What the Java side throws stays with this one message; the listener
    // goes on with the next.
    if (clearPendingException(env)) logError(L"exception in startupPerformed cleared");
    if (text != nullptr) env->DeleteLocalRef(text);
}
