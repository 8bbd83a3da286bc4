#include "javacalls/jvm_globals.h"

std::atomic<JavaVM*> javaVM{nullptr};
JNIEnv* jniEnv = nullptr;
std::atomic<bool> jvmCreated{false};

JNIEnv* attachDaemonThread() {
    if (!jvmCreated) return nullptr;
    JavaVM* vm = javaVM;
    if (vm == nullptr) return nullptr;
    JNIEnv* env = nullptr;
    if (vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) != 0) return nullptr;
    return env;
}
