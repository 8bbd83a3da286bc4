#include "javacalls/jni_support.h"

#include <cstdlib>
#include <string>

#include "base/log.h"

StaticMethod findStaticMethod(JNIEnv* env, const JavaInterface::JavaMethod& method) {
    StaticMethod found;
    found.owner = env->FindClass(method.className);
    if (found.owner != nullptr) found.method = env->GetStaticMethodID(found.owner, method.name, method.signature);
    return found;
}

bool checkException(JNIEnv* env, bool describe, std::wstring* text) {
    jthrowable exception = env->ExceptionOccurred();
    if (exception == nullptr) return true;
    logError(L"an exception occurred");
    if (describe) env->ExceptionDescribe();
    env->ExceptionClear();
    jclass type = env->FindClass(JavaInterface::throwableClass);
    jmethodID toString = type ? env->GetMethodID(type, JavaInterface::throwableToString.name,
                                                 JavaInterface::throwableToString.signature)
                              : nullptr;
    jstring string = toString ? static_cast<jstring>(env->CallObjectMethod(exception, toString)) : nullptr;
    if (string) {
        const jchar* chars = env->GetStringChars(string, nullptr);
        if (chars) {
            // Unit by unit: the same UTF-16 text on Windows, and still a text on hosts with wider wchar_t.
            std::wstring message(chars, chars + env->GetStringLength(string));
            logError(L"%s", message.c_str());
            if (text) *text = message;
            env->ReleaseStringChars(string, chars);
        }
    }
    return false;
}

void require(bool ok, const char* what) {
    if (!ok) {
        logError(L"assertion failed: %S", what);
        std::abort();
    }
}
