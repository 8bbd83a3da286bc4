#include "jvm_fixture.h"

#include <gtest/gtest.h>

#include "format/java_interface.h"

LoadedJvm::LoadedJvm(const std::string& scenario, TestJvmLibrary library) {
    home.home = dir.file(L"jre\\");
    EXPECT_TRUE(home.install(library));
    if (!scenario.empty()) EXPECT_TRUE(home.writeScenario(scenario));
    module = LoadLibraryW(home.dllPath().c_str());
    EXPECT_NE(module, nullptr) << "LoadLibrary failed with " << GetLastError();
}

jint LoadedJvm::create(const std::vector<std::string>& options, jint version, jboolean ignoreUnrecognized) {
    using Create = jint(JNICALL*)(JavaVM**, void**, void*);
    auto createVm = reinterpret_cast<Create>(GetProcAddress(module, "JNI_CreateJavaVM"));
    EXPECT_NE(createVm, nullptr);
    if (!createVm) return JNI_ERR;
    std::vector<JavaVMOption> vmOptions;
    for (const std::string& option : options) vmOptions.push_back({const_cast<char*>(option.c_str()), nullptr});
    JavaVMInitArgs args;
    args.version = version;
    args.nOptions = jint(vmOptions.size());
    args.options = vmOptions.data();
    args.ignoreUnrecognized = ignoreUnrecognized;
    return createVm(&vm, reinterpret_cast<void**>(&env), &args);
}

jstring javaString(JNIEnv* env, const std::u16string& text) {
    return env->NewString(reinterpret_cast<const jchar*>(text.data()), jsize(text.size()));
}

std::u16string stringChars(JNIEnv* env, jstring string) {
    const jchar* chars = env->GetStringChars(string, nullptr);
    std::u16string text(reinterpret_cast<const char16_t*>(chars), size_t(env->GetStringLength(string)));
    env->ReleaseStringChars(string, chars);
    return text;
}

std::u16string describeThrowable(JNIEnv* env, jthrowable throwable) {
    jclass throwableClass = env->FindClass(JavaInterface::throwableClass);
    jmethodID toString = env->GetMethodID(throwableClass, JavaInterface::throwableToString.name,
                                          JavaInterface::throwableToString.signature);
    auto text = static_cast<jstring>(env->CallObjectMethod(throwable, toString));
    std::u16string out = text ? stringChars(env, text) : u"<null>";
    env->DeleteLocalRef(text);
    env->DeleteLocalRef(throwableClass);
    return out;
}

std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
