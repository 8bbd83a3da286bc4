// Hands one notification message of a later start to the Java side: the
// static startupPerformed method of the product's controller class. Needs
// only JNI, so it runs against any JNI environment.
#pragma once
#include <jni.h>

#include <cstddef>

// The controller class and its method, looked up once and kept for the
// thread's later messages (the listener thread never detaches, so its local
// references stay valid).
struct StartupTarget {
    jclass controller = nullptr;
    jmethodID startupPerformed = nullptr;
};

// Calls startupPerformed with the message text, or with null for the
// empty-command-line marker. A missing class or method drops the message
// (and is looked up again for the next one). Leaves no Java exception
// pending, so the next JNI call of the thread is always allowed.
void deliverStartupMessage(JNIEnv* env, StartupTarget& target, const jchar* units, size_t count);
