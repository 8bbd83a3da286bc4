// The hand-over of a later start's arguments to the Java side, against a
// small fake JNI environment that also checks that no call is made while a
// Java exception is pending.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "instance/startup_delivery.h"
#ifndef _WIN32
#include "support/host_log.h"
#endif

namespace {

// Host builds record log lines in memory; Windows builds link the real log
// file, whose lines the end-to-end tests read instead.
#ifdef _WIN32
constexpr bool kLogRecorded = false;
std::vector<std::wstring> loggedLines() { return {}; }
void clearLog() {}
#else
constexpr bool kLogRecorded = true;
std::vector<std::wstring> loggedLines() { return hostLogLines(); }
void clearLog() { hostLogLines().clear(); }
#endif

struct FakeJvm {
    // Settings.
    bool classMissing = false;
    bool methodMissing = false;
    bool newStringFails = false;
    bool callThrows = false;
    // What happened.
    bool pending = false;
    bool callWithPendingException = false;
    int classLookups = 0;
    int methodLookups = 0;
    int liveStrings = 0;
    int liveClasses = 0;
    std::vector<std::string> calls;  // "null" or the text, as UTF-8 of ASCII

    std::string className, methodName, signature;

    // The environment handed to the code, with a way back to its fake.
    struct Handle {
        JNIEnv_ env;
        FakeJvm* owner;
    };
    JNINativeInterface_ table{};
    Handle handle{};
    FakeJvm();
    JNIEnv* env() { return &handle.env; }
    static FakeJvm& of(JNIEnv* env) { return *reinterpret_cast<Handle*>(env)->owner; }
    void mustBeClear() {
        if (pending) callWithPendingException = true;
    }
};

// Distinct fake handles.
char classObject, methodObject, exceptionObject;
std::vector<std::u16string> strings;

jclass JNICALL findClass(JNIEnv* env, const char* name) {
    FakeJvm& jvm = FakeJvm::of(env);
    jvm.mustBeClear();
    ++jvm.classLookups;
    jvm.className = name;
    if (jvm.classMissing) {
        jvm.pending = true;
        return nullptr;
    }
    ++jvm.liveClasses;
    return reinterpret_cast<jclass>(&classObject);
}

jmethodID JNICALL getStaticMethodID(JNIEnv* env, jclass cls, const char* name, const char* signature) {
    FakeJvm& jvm = FakeJvm::of(env);
    jvm.mustBeClear();
    EXPECT_EQ(cls, reinterpret_cast<jclass>(&classObject));
    ++jvm.methodLookups;
    jvm.methodName = name;
    jvm.signature = signature;
    if (jvm.methodMissing) {
        jvm.pending = true;
        return nullptr;
    }
    return reinterpret_cast<jmethodID>(&methodObject);
}

jstring JNICALL newString(JNIEnv* env, const jchar* units, jsize length) {
    FakeJvm& jvm = FakeJvm::of(env);
    jvm.mustBeClear();
    if (jvm.newStringFails) {
        jvm.pending = true;
        return nullptr;
    }
    strings.emplace_back(units, units + length);
    ++jvm.liveStrings;
    return reinterpret_cast<jstring>(strings.size());  // index + 1
}

// jni.h's C++ member function forwards to the va_list form.
void JNICALL callStaticVoidMethodV(JNIEnv* env, jclass cls, jmethodID method, va_list args) {
    FakeJvm& jvm = FakeJvm::of(env);
    jvm.mustBeClear();
    EXPECT_EQ(cls, reinterpret_cast<jclass>(&classObject));
    EXPECT_EQ(method, reinterpret_cast<jmethodID>(&methodObject));
    jstring text = va_arg(args, jstring);
    if (text == nullptr) {
        jvm.calls.push_back("null");
    } else {
        const std::u16string& s = strings.at(reinterpret_cast<size_t>(text) - 1);
        jvm.calls.push_back(std::string(s.begin(), s.end()));
    }
    if (jvm.callThrows) jvm.pending = true;
}

jthrowable JNICALL exceptionOccurred(JNIEnv* env) {
    return FakeJvm::of(env).pending ? reinterpret_cast<jthrowable>(&exceptionObject) : nullptr;
}

void JNICALL exceptionClear(JNIEnv* env) { FakeJvm::of(env).pending = false; }

void JNICALL deleteLocalRef(JNIEnv* env, jobject ref) {
    FakeJvm& jvm = FakeJvm::of(env);
    if (ref == reinterpret_cast<jobject>(&classObject)) {
        --jvm.liveClasses;
    } else if (ref != reinterpret_cast<jobject>(&exceptionObject)) {
        --jvm.liveStrings;
    }
}

FakeJvm::FakeJvm() {
    table.FindClass = findClass;
    table.GetStaticMethodID = getStaticMethodID;
    table.NewString = newString;
    table.CallStaticVoidMethodV = callStaticVoidMethodV;
    table.ExceptionOccurred = exceptionOccurred;
    table.ExceptionClear = exceptionClear;
    table.DeleteLocalRef = deleteLocalRef;
    handle.env.functions = &table;
    handle.owner = this;
}

void deliver(FakeJvm& jvm, StartupTarget& target, const std::u16string& message) {
    std::vector<jchar> units(message.begin(), message.end());
    deliverStartupMessage(jvm.env(), target, units.data(), units.size());
}

class StartupDelivery : public ::testing::Test {
protected:
    void SetUp() override { clearLog(); }
    FakeJvm jvm;
    StartupTarget target;
};

TEST_F(StartupDelivery, TextReachesStartupPerformedOfTheController) {
    deliver(jvm, target, u"-open file.txt");
    deliver(jvm, target, u"second");
    EXPECT_EQ(jvm.calls, (std::vector<std::string>{"-open file.txt", "second"}));
    EXPECT_EQ(jvm.className, "com/pluma/Controller");
    EXPECT_EQ(jvm.methodName, "startupPerformed");
    EXPECT_EQ(jvm.signature, "(Ljava/lang/String;)V");
    // Looked up once, kept for later messages; every string is released.
    EXPECT_EQ(jvm.classLookups, 1);
    EXPECT_EQ(jvm.methodLookups, 1);
    EXPECT_EQ(jvm.liveStrings, 0);
    if (kLogRecorded) EXPECT_TRUE(loggedLines().empty());
}

TEST_F(StartupDelivery, MarkerBecomesNullButSimilarTextsDoNot) {
    deliver(jvm, target, u"__twl_empty_command_line");
    deliver(jvm, target, u"__twl_empty_command_line ");
    deliver(jvm, target, u"__twl_empty_command_lin");
    EXPECT_EQ(jvm.calls,
              (std::vector<std::string>{"null", "__twl_empty_command_line ", "__twl_empty_command_lin"}));
}

TEST_F(StartupDelivery, MissingClassOrMethodDropsTheMessageAndIsLookedUpAgain) {
    struct {
        bool classMissing, methodMissing;
        const wchar_t* line;
    } cases[] = {{true, false, L"error mailslot methods 0000000000000000 0000000000000000"},
                 {false, true, nullptr}};
    for (const auto& c : cases) {
        FakeJvm fake;
        StartupTarget kept;
        clearLog();
        fake.classMissing = c.classMissing;
        fake.methodMissing = c.methodMissing;
        deliver(fake, kept, u"lost");
        EXPECT_TRUE(fake.calls.empty());
        if (kLogRecorded) {
            ASSERT_EQ(loggedLines().size(), 1u);
            EXPECT_EQ(loggedLines()[0].rfind(L"error mailslot methods ", 0), 0u);
            if (c.line) EXPECT_EQ(loggedLines()[0], c.line);
        }
        EXPECT_FALSE(fake.pending);
        EXPECT_EQ(fake.liveClasses, 0);
        // The class appears later (say, once the class path is complete).
        fake.classMissing = fake.methodMissing = false;
        deliver(fake, kept, u"found");
        EXPECT_EQ(fake.calls, (std::vector<std::string>{"found"}));
        EXPECT_EQ(fake.classLookups, 2);
        EXPECT_FALSE(fake.callWithPendingException);
    }
}

TEST_F(StartupDelivery, FailedStringIsLoggedAndNothingIsCalled) {
    jvm.newStringFails = true;
    deliver(jvm, target, u"x");
    EXPECT_TRUE(jvm.calls.empty());
    if (kLogRecorded) EXPECT_EQ(loggedLines(), (std::vector<std::wstring>{L"error mailslot string"}));
    EXPECT_FALSE(jvm.pending);
    jvm.newStringFails = false;
    deliver(jvm, target, u"y");
    EXPECT_EQ(jvm.calls, (std::vector<std::string>{"y"}));
    EXPECT_FALSE(jvm.callWithPendingException);
}

TEST_F(StartupDelivery, ExceptionOfTheJavaSideIsClearedBeforeTheNextCall) {
    jvm.callThrows = true;
    deliver(jvm, target, u"a");
    EXPECT_FALSE(jvm.pending);
    deliver(jvm, target, u"__twl_empty_command_line");
    EXPECT_EQ(jvm.calls, (std::vector<std::string>{"a", "null"}));
    EXPECT_FALSE(jvm.callWithPendingException);
    EXPECT_EQ(jvm.liveStrings, 0);
    if (kLogRecorded) {
        EXPECT_EQ(loggedLines(), (std::vector<std::wstring>{L"ERROR: exception in startupPerformed cleared",
                                                            L"ERROR: exception in startupPerformed cleared"}));
    }
}

}  // namespace
