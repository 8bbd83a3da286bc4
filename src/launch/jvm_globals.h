// The created JVM, shared by the main thread (which creates it and runs
// main) and the notification listener (which attaches to it).
#pragma once
#include <jni.h>

extern JavaVM* javaVM;     // set once JNI_CreateJavaVM succeeded
extern JNIEnv* jniEnv;     // the main thread's environment
extern bool jvmCreated;    // set right after a successful creation

// The calling thread's environment, attached as a daemon thread, or null
// while the JVM does not exist yet or the attach failed.
JNIEnv* attachDaemonThread();
