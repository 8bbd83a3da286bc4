// The JVM of this process once it exists. The JVM start writes these on the
// main thread; the notification listener polls them from its own thread,
// hence the atomics (javaVM is stored before jvmCreated is set).
#pragma once
#include <jni.h>

#include <atomic>

extern std::atomic<JavaVM*> javaVM;  // set only when the creation succeeded
extern JNIEnv* jniEnv;               // the main thread's environment
extern std::atomic<bool> jvmCreated; // set once, right after a successful creation; never reset

// The calling thread's JNI environment, attached to the JVM as a daemon
// thread (so that destroying the JVM does not wait for it); null while no JVM
// exists or when the attach fails.
JNIEnv* attachDaemonThread();
