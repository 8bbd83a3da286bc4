// What every JNI caller of the launcher needs: the lookup of a static method
// that java_interface.h names, the check for a pending exception, and the end
// of the process when an allocation it cannot do without fails. Needs only
// JNI, so it runs against any JNI environment.
#pragma once
#include <jni.h>

#include <string>

#include "format/java_interface.h"

// The class and the static method; a null member tells which lookup failed.
// A failed lookup leaves its exception pending: each caller logs its own
// line and decides whether to clear it.
struct StaticMethod {
    jclass owner = nullptr;
    jmethodID method = nullptr;
};
StaticMethod findStaticMethod(JNIEnv* env, const JavaInterface::JavaMethod& method);

// True when no exception is pending; otherwise reports and clears it, and
// gives its toString in *text when asked.
bool checkException(JNIEnv* env, bool describe, std::wstring* text = nullptr);

// Ends the process when a JNI allocation the launcher cannot do without fails.
void require(bool ok, const char* what);
