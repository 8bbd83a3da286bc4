// A fresh copy of the test JVM per test: loaded from its own Java home, so
// that every test gets a JVM of its own (one process holds one JVM at most),
// and driven through JNI as the launcher drives it.
#pragma once
#include <windows.h>

#include <jni.h>

#include <string>
#include <vector>

#include "support/install_dir.h"
#include "support/test_jvm.h"

class LoadedJvm {
public:
    explicit LoadedJvm(const std::string& scenario = "", TestJvmLibrary library = TestJvmLibrary::Full);
    LoadedJvm(const LoadedJvm&) = delete;
    LoadedJvm& operator=(const LoadedJvm&) = delete;

    // JNI_CreateJavaVM with these options; vm and env are set on success.
    jint create(const std::vector<std::string>& options = {}, jint version = JNI_VERSION_1_2,
                jboolean ignoreUnrecognized = JNI_TRUE);
    Transcript transcript() const { return home.transcript(); }

    InstallDir dir;
    TestJvmHome home;
    HMODULE module = nullptr;  // never freed: the JVM's threads may still run in it
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
};

jstring javaString(JNIEnv* env, const std::u16string& text);
std::u16string stringChars(JNIEnv* env, jstring string);
// toString of a throwable, through the JNI calls the launcher makes.
std::u16string describeThrowable(JNIEnv* env, jthrowable throwable);
std::u16string u16(const std::string& ascii);
