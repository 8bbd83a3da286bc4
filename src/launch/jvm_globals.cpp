#include "launch/jvm_globals.h"

JavaVM* javaVM = nullptr;
JNIEnv* jniEnv = nullptr;
bool jvmCreated = false;

JNIEnv* attachDaemonThread() {
    if (!jvmCreated || javaVM == nullptr) return nullptr;
    JNIEnv* env = nullptr;
    if (javaVM->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) != 0) return nullptr;
    return env;
}
