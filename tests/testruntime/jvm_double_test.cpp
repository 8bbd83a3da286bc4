// The test JVM itself, driven the way the launcher drives a real one: its
// transcript, its JNI semantics and the behaviours a scenario chooses.
#include <gtest/gtest.h>

#include <thread>

#include "format/java_interface.h"
#include "launch/service_stop.h"
#include "jvm_fixture.h"
#include "support/fixtures.h"

namespace {

constexpr int kStopExitCode = 99;

using JavaInterface::JavaMethod;

jclass findClass(JNIEnv* env, const char* name) { return env->FindClass(name); }

jmethodID staticMethod(JNIEnv* env, jclass cls, const JavaMethod& m) {
    return env->GetStaticMethodID(cls, m.name, m.signature);
}

// The launcher's main call: a String[] of these texts, through NewString.
void callMain(JNIEnv* env, const char* launcherClass, const std::vector<std::u16string>& args) {
    jclass cls = env->FindClass(launcherClass);
    ASSERT_NE(cls, nullptr);
    jmethodID main = staticMethod(env, cls, JavaInterface::launcherMain);
    ASSERT_NE(main, nullptr);
    jclass stringClass = env->FindClass(JavaInterface::stringClass);
    jobjectArray array = env->NewObjectArray(jsize(args.size()), stringClass, nullptr);
    ASSERT_NE(array, nullptr);
    for (size_t i = 0; i < args.size(); ++i) {
        jstring s = javaString(env, args[i]);
        env->SetObjectArrayElement(array, jsize(i), s);
        env->DeleteLocalRef(s);
    }
    env->CallStaticVoidMethod(cls, main, array);
}

std::vector<std::string> eventNames(const Transcript& t) {
    std::vector<std::string> names;
    for (const TranscriptEvent& e : t.events()) names.push_back(e.thread + " " + e.name);
    return names;
}

TEST(TestJvm, RecordsTheInitArgumentsInOrder) {
    LoadedJvm jvm;
    std::vector<std::string> options = {"-Dpluma.moduleName=C:\\app\\app.exe", "-Xmx64m",
                                        "-Djava.class.path=a.jar;b dir\\c.jar", "-Dquote=\"x\" \\y"};
    ASSERT_EQ(jvm.create(options, JNI_VERSION_1_2, JNI_FALSE), JNI_OK);
    ASSERT_NE(jvm.vm, nullptr);
    ASSERT_NE(jvm.env, nullptr);
    Transcript t = jvm.transcript();
    ASSERT_TRUE(t.ok()) << t.error();
    ASSERT_GE(t.events().size(), 7u);
    EXPECT_EQ(t.events()[0].line, "main JNI_CreateJavaVM 0x00010002 false 4");
    EXPECT_EQ(t.options(), (std::vector<std::wstring>{L"-Dpluma.moduleName=C:\\app\\app.exe", L"-Xmx64m",
                                                       L"-Djava.class.path=a.jar;b dir\\c.jar",
                                                       L"-Dquote=\"x\" \\y"}));
    EXPECT_EQ(t.events()[5].line, "main scenario none");
    EXPECT_EQ(t.events()[6].line, "main JNI_CreateJavaVM-return 0");
}

TEST(TestJvm, CreationFailsAsTheScenarioOrTheVersionSays) {
    struct Case {
        const char* scenario;
        jint version;
        jint expected;
    };
    const Case cases[] = {
        {"create = -1", JNI_VERSION_1_2, JNI_ERR},
        {"create = -6\n", JNI_VERSION_1_8, JNI_EINVAL},
        {"", JNI_VERSION_1_1, JNI_EVERSION},
        {"", 0x00020000, JNI_EVERSION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        LoadedJvm jvm(c.scenario);
        EXPECT_EQ(jvm.create({}, c.version), c.expected);
        EXPECT_EQ(jvm.vm, nullptr);
        EXPECT_EQ(jvm.env, nullptr);
        // No second chance in the same process, as with a real JVM.
        EXPECT_EQ(jvm.create(), JNI_ERR);
        Transcript t = jvm.transcript();
        EXPECT_GE(t.indexOf("JNI_CreateJavaVM-return"), 0);
        EXPECT_EQ(t.named("JNI_CreateJavaVM-return")[0].fields[0].word, std::to_string(c.expected));
        EXPECT_EQ(t.named("JNI_CreateJavaVM-again").size(), 1u);
    }
}

TEST(TestJvm, OneVmPerProcess) {
    LoadedJvm jvm;
    ASSERT_EQ(jvm.create(), JNI_OK);
    JavaVM* second = nullptr;
    JNIEnv* env = nullptr;
    using Create = jint(JNICALL*)(JavaVM**, void**, void*);
    JavaVMInitArgs args = {JNI_VERSION_1_2, 0, nullptr, JNI_TRUE};
    auto createVm = reinterpret_cast<Create>(GetProcAddress(jvm.module, "JNI_CreateJavaVM"));
    EXPECT_EQ(createVm(&second, reinterpret_cast<void**>(&env), &args), JNI_EEXIST);
    using Created = jint(JNICALL*)(JavaVM**, jsize, jsize*);
    auto created = reinterpret_cast<Created>(GetProcAddress(jvm.module, "JNI_GetCreatedJavaVMs"));
    JavaVM* found = nullptr;
    jsize count = 0;
    ASSERT_EQ(created(&found, 1, &count), JNI_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(found, jvm.vm);
}

TEST(TestJvm, ScenarioAndTranscriptFromOptions) {
    LoadedJvm jvm;
    jvm.dir.makeDir(L"elsewhere");
    jvm.dir.write(L"elsewhere\\my.scenario", "# from an option\ntranscript = out-{pid}.txt\nmain = return\n");
    std::string scenario = narrow(jvm.dir.file(L"elsewhere\\my.scenario"));
    ASSERT_EQ(jvm.create({"-Dtestjvm.scenario=" + scenario, "-Dtestjvm.missing=com/pluma/Controller"}), JNI_OK);
    std::wstring transcript = jvm.dir.file(L"elsewhere\\out-" + std::to_wstring(GetCurrentProcessId()) + L".txt");
    Transcript t = Transcript::read(transcript);
    ASSERT_FALSE(t.events().empty()) << narrow(transcript);
    EXPECT_EQ(t.named("scenario")[0].fields[0].utf8(), scenario);
    EXPECT_EQ(jvm.env->FindClass(JavaInterface::controllerClass), nullptr);
    jvm.env->ExceptionClear();
    EXPECT_FALSE(jvm.dir.exists(L"jre\\bin\\server\\testjvm-transcript.txt"));
}

TEST(TestJvm, EveryInterfaceMethodIsFoundWithItsKind) {
    LoadedJvm jvm;
    ASSERT_EQ(jvm.create(), JNI_OK);
    JNIEnv* env = jvm.env;
    for (const JavaMethod& m : JavaInterface::allMethods) {
        SCOPED_TRACE(std::string(m.className) + "." + m.name);
        jclass cls = env->FindClass(m.className);
        ASSERT_NE(cls, nullptr);
        bool isStatic = m.kind != JavaInterface::MethodKind::Instance;
        jmethodID id = isStatic ? env->GetStaticMethodID(cls, m.name, m.signature)
                                : env->GetMethodID(cls, m.name, m.signature);
        EXPECT_NE(id, nullptr);
        // The other kind of lookup does not find it.
        jmethodID other = isStatic ? env->GetMethodID(cls, m.name, m.signature)
                                   : env->GetStaticMethodID(cls, m.name, m.signature);
        EXPECT_EQ(other, nullptr);
        EXPECT_NE(env->ExceptionOccurred(), nullptr);
        env->ExceptionClear();
        env->DeleteLocalRef(cls);
    }
    size_t statics = 0;
    for (const JavaMethod& m : JavaInterface::allMethods)
        if (m.kind != JavaInterface::MethodKind::Instance) ++statics;
    size_t found = 0;
    for (const TranscriptEvent& e : jvm.transcript().named("GetStaticMethodID"))
        if (e.fields.back().is("found")) ++found;
    EXPECT_EQ(found, statics);
}

TEST(TestJvm, FailedLookupsLeaveTheErrorsAJvmRaises) {
    LoadedJvm jvm("missing = com/pluma/Controller com/pluma/runtime/WinLauncher.initAwtSplashConfig\n");
    ASSERT_EQ(jvm.create(), JNI_OK);
    JNIEnv* env = jvm.env;
    struct Case {
        const char* className;
        const char* method;  // null: the class lookup fails
        const char* signature;
        const char16_t* error;
    };
    const Case cases[] = {
        {"com/pluma/Controller", nullptr, nullptr, u"java.lang.NoClassDefFoundError: com/pluma/Controller"},
        {"com.pluma.runtime.WinLauncher", nullptr, nullptr,
         u"java.lang.NoClassDefFoundError: com.pluma.runtime.WinLauncher"},
        {"com/pluma/runtime/WinLauncher", "initAwtSplashConfig", JavaInterface::splashConfig.signature,
         u"java.lang.NoSuchMethodError: initAwtSplashConfig"},
        {"com/pluma/runtime/WinLauncher", "main", "([Ljava/lang/Object;)V", u"java.lang.NoSuchMethodError: main"},
        {"com/tarnwheel/runtime/launcher/FirstRun", "firstRun", "()V", u"java.lang.NoSuchMethodError: firstRun"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + (c.method ? c.method : ""));
        jclass cls = env->FindClass(c.className);
        if (c.method) {
            ASSERT_NE(cls, nullptr);
            EXPECT_EQ(env->GetStaticMethodID(cls, c.method, c.signature), nullptr);
        } else {
            EXPECT_EQ(cls, nullptr);
        }
        jthrowable pending = env->ExceptionOccurred();
        ASSERT_NE(pending, nullptr);
        env->ExceptionClear();
        EXPECT_EQ(describeThrowable(env, pending), c.error);
        EXPECT_EQ(env->ExceptionOccurred(), nullptr);
    }
    Transcript t = jvm.transcript();
    EXPECT_EQ(t.named("FindClass")[0].line, "main FindClass \"com/pluma/Controller\" missing");
    EXPECT_EQ(t.named("GetStaticMethodID")[0].line,
              "main GetStaticMethodID \"com/pluma/runtime/WinLauncher\" \"initAwtSplashConfig\" \"" +
                  std::string(JavaInterface::splashConfig.signature) + "\" missing");
}

TEST(TestJvm, MainReceivesEveryArgumentExactly) {
    LoadedJvm jvm;
    ASSERT_EQ(jvm.create(), JNI_OK);
    const std::vector<std::u16string> args = {
        u"true", u"com.example.Main", u"", u"C:\\logs\\out \"x\".log", u"false", u"C:\\app\\app.exe",
        u"\u00e9\u4e2d\U0001F600", u"line\nbreak\ttab", std::u16string(1, char16_t(0xD800)) + u"lone",
        std::u16string(u"nul\0inside", 10)};
    callMain(jvm.env, JavaInterface::launcherClass, args);
    EXPECT_EQ(jvm.env->ExceptionOccurred(), nullptr);
    Transcript t = jvm.transcript();
    ASSERT_TRUE(t.ok()) << t.error();
    std::vector<TranscriptEvent> calls = t.calls("main");
    ASSERT_EQ(calls.size(), 1u);
    const TranscriptEvent& call = calls[0];
    // jni.h's C++ member functions pass their arguments on as a va_list.
    EXPECT_EQ(call.callFunction(), "CallStaticVoidMethodV");
    EXPECT_EQ(call.callClass(), JavaInterface::launcherClass);
    ASSERT_EQ(call.fields.size(), 5u);
    ASSERT_EQ(call.fields[4].kind, TranscriptValue::Kind::List);
    std::vector<std::u16string> received;
    for (const TranscriptValue& v : call.fields[4].items) received.push_back(v.text);
    EXPECT_EQ(received, args);
    EXPECT_EQ(t.events()[size_t(t.indexOf("call")) + 1].line, "main return");
}

TEST(TestJvm, StringsKeepTheirCharacters) {
    LoadedJvm jvm;
    ASSERT_EQ(jvm.create(), JNI_OK);
    JNIEnv* env = jvm.env;
    const std::u16string texts[] = {u"", u"plain", u"\U0001F600\u00e9", std::u16string(1, char16_t(0xDC00))};
    for (const std::u16string& text : texts) {
        jstring s = javaString(env, text);
        EXPECT_EQ(env->GetStringLength(s), jsize(text.size()));
        EXPECT_EQ(stringChars(env, s), text);
    }
    struct Utf {
        const char* bytes;
        std::u16string text;
    };
    // Modified UTF-8, and bytes that start no valid form read as their own value.
    const Utf utf[] = {{"abc", u"abc"},
                       {"\xC3\xA9", u"\u00e9"},
                       {"\xE4\xB8\xAD", u"\u4e2d"},
                       {"a\xC0\x80" "b", std::u16string(u"a\0b", 3)},
                       {"\xED\xA0\xBD\xED\xB8\x80", u"\U0001F600"},
                       {"caf\xE9", u"caf\u00e9"}};
    for (const Utf& u : utf) {
        jstring s = env->NewStringUTF(u.bytes);
        EXPECT_EQ(stringChars(env, s), u.text) << u.bytes;
    }
}

TEST(TestJvm, ArraysBehaveLikeJavaArrays) {
    LoadedJvm jvm;
    ASSERT_EQ(jvm.create(), JNI_OK);
    JNIEnv* env = jvm.env;
    jclass stringClass = env->FindClass(JavaInterface::stringClass);
    jobjectArray array = env->NewObjectArray(2, stringClass, nullptr);
    EXPECT_EQ(env->GetArrayLength(array), 2);
    struct Case {
        jsize index;
        jobject value;
        const char16_t* error;  // null: stored
    };
    const Case cases[] = {
        {1, javaString(env, u"x"), nullptr},
        {2, javaString(env, u"x"), u"java.lang.ArrayIndexOutOfBoundsException: Index 2 out of bounds for length 2"},
        {-1, nullptr, u"java.lang.ArrayIndexOutOfBoundsException: Index -1 out of bounds for length 2"},
        {0, stringClass, u"java.lang.ArrayStoreException: java.lang.Class"},
    };
    for (const Case& c : cases) {
        env->SetObjectArrayElement(array, c.index, c.value);
        jthrowable pending = env->ExceptionOccurred();
        if (!c.error) {
            EXPECT_EQ(pending, nullptr);
            continue;
        }
        ASSERT_NE(pending, nullptr) << c.index;
        env->ExceptionClear();
        EXPECT_EQ(describeThrowable(env, pending), c.error);
    }
    EXPECT_EQ(env->NewObjectArray(-1, stringClass, nullptr), nullptr);
    jthrowable negative = env->ExceptionOccurred();
    ASSERT_NE(negative, nullptr);
    env->ExceptionClear();
    EXPECT_EQ(describeThrowable(env, negative), u"java.lang.NegativeArraySizeException: -1");
}

// The shared table (tests/fixtures/exact-properties.txt): main sets each
// entry's property, as the product runtime does, or none.
TEST(TestJvm, MainSetsTheExactPropertiesOfTheSharedTable) {
    const auto rows = fixtureTable("exact-properties.txt");
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 4u) << row[1];
        if (row[1] == "-") continue;
        SCOPED_TRACE(row[1]);
        LoadedJvm jvm;
        ASSERT_EQ(jvm.create({"-Dpluma.exactProperties=" + row[1]}), JNI_OK);
        callMain(jvm.env, JavaInterface::launcherClass, {u"false"});
        std::vector<std::pair<std::string, std::string>> set;
        for (const TranscriptEvent& e : jvm.transcript().named("property")) {
            ASSERT_EQ(e.fields.size(), 2u);
            set.emplace_back(e.fields[0].utf8(), e.fields[1].utf8());
        }
        using Set = std::vector<std::pair<std::string, std::string>>;
        const Set expected = row[2] == "-" ? Set{} : Set{{fixtureBytes(row[2]), fixtureBytes(row[3])}};
        EXPECT_EQ(set, expected);
    }
}

TEST(TestJvm, ExceptionsOfMainReachTheCaller) {
    LoadedJvm jvm("main = throw java.lang.IllegalStateException: boom; and more\n");
    ASSERT_EQ(jvm.create(), JNI_OK);
    JNIEnv* env = jvm.env;
    callMain(env, JavaInterface::installerLauncherClass, {u"false"});
    jthrowable thrown = env->ExceptionOccurred();
    ASSERT_NE(thrown, nullptr);
    // ExceptionDescribe clears the exception, as JNI defines it.
    env->ExceptionDescribe();
    EXPECT_EQ(env->ExceptionOccurred(), nullptr);
    env->ExceptionClear();
    EXPECT_EQ(describeThrowable(env, thrown), u"java.lang.IllegalStateException: boom; and more");
    Transcript t = jvm.transcript();
    int call = t.indexOf("call");
    ASSERT_GE(call, 0);
    EXPECT_EQ(t.events()[size_t(call) + 1].line, "main throw \"java.lang.IllegalStateException: boom; and more\"");
    EXPECT_EQ(t.named("ExceptionDescribe")[0].line,
              "main ExceptionDescribe \"java.lang.IllegalStateException: boom; and more\"");
    EXPECT_EQ(t.named("ExceptionClear")[0].line, "main ExceptionClear null");
}

TEST(TestJvm, FirstRunAnswersAsTheScenarioSays) {
    struct Case {
        const char* scenario;
        jboolean result;
        bool throws;
        const char* outcome;
    };
    const Case cases[] = {
        {"", JNI_TRUE, false, "main return true"},
        {"firstRun = return false", JNI_FALSE, false, "main return false"},
        {"firstRun = sleep 1; return true", JNI_TRUE, false, "main return true"},
        {"firstRun = throw java.io.IOException: no disk", JNI_FALSE, true,
         "main throw \"java.io.IOException: no disk\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        LoadedJvm jvm(c.scenario);
        ASSERT_EQ(jvm.create(), JNI_OK);
        JNIEnv* env = jvm.env;
        jclass cls = env->FindClass(JavaInterface::firstRunClass);
        jmethodID firstRun = staticMethod(env, cls, JavaInterface::firstRun);
        ASSERT_NE(firstRun, nullptr);
        EXPECT_EQ(env->CallStaticBooleanMethod(cls, firstRun), c.result);
        EXPECT_EQ(env->ExceptionOccurred() != nullptr, c.throws);
        env->ExceptionClear();
        Transcript t = jvm.transcript();
        EXPECT_EQ(t.events()[size_t(t.indexOf("call")) + 1].line, c.outcome);
    }
}

TEST(TestJvm, SplashHandOverRecordsAllFourteenValues) {
    LoadedJvm jvm;
    ASSERT_EQ(jvm.create(), JNI_OK);
    JNIEnv* env = jvm.env;
    jclass cls = env->FindClass(JavaInterface::launcherClass);
    jmethodID splash = staticMethod(env, cls, JavaInterface::splashConfig);
    ASSERT_NE(splash, nullptr);
    jstring s[4] = {env->NewStringUTF(""), env->NewStringUTF("0,0,0"), env->NewStringUTF("Version 1.0"),
                    env->NewStringUTF("10,20,30")};
    env->CallStaticVoidMethod(cls, splash, JNI_TRUE, JNI_FALSE, s[0], 20, 20, s[1], 8, 500, s[2], 20, 40, s[3], 9,
                              700);
    std::vector<TranscriptEvent> calls = jvm.transcript().calls("initAwtSplashConfig");
    ASSERT_EQ(calls.size(), 1u);
    std::string line = calls[0].line;
    EXPECT_EQ(line.substr(line.find(")V\" ") + 4),
              "true false \"\" 20 20 \"0,0,0\" 8 500 \"Version 1.0\" 20 40 \"10,20,30\" 9 700");
}

TEST(TestJvm, DestroyWaitsForNonDaemonThreads) {
    LoadedJvm jvm("main = thread 300; thread 100\n");
    ASSERT_EQ(jvm.create(), JNI_OK);
    callMain(jvm.env, JavaInterface::launcherClass, {});
    EXPECT_EQ(jvm.vm->DestroyJavaVM(), JNI_OK);
    Transcript t = jvm.transcript();
    std::vector<std::string> names = eventNames(t);
    auto at = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(at("main return"), at("main DestroyJavaVM"));
    EXPECT_LT(at("main DestroyJavaVM"), at("main DestroyJavaVM-return"));
    EXPECT_LT(at("java-1 thread-end"), at("main DestroyJavaVM-return"));
    EXPECT_LT(at("java-2 thread-end"), at("main DestroyJavaVM-return"));
    EXPECT_EQ(t.named("thread-start")[0].line, "main thread-start java-1 300");
    // A destroyed JVM cannot be entered again.
    EXPECT_EQ(jvm.vm->DestroyJavaVM(), JNI_ERR);
    JNIEnv* env = nullptr;
    EXPECT_EQ(jvm.vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_2), JNI_EDETACHED);
}

// What a console program shows: its lines, and its shutdown hook once, when
// the JVM ends (here at DestroyJavaVM), after everything main printed.
TEST(TestJvm, PrintsWaitsAndRunsTheShutdownHookOnce) {
    const std::wstring name = L"testjvm-ready-" + std::to_wstring(GetCurrentProcessId());
    HANDLE ready = CreateEventW(nullptr, TRUE, TRUE, name.c_str());
    ASSERT_NE(ready, nullptr);
    LoadedJvm jvm("main = print one; wait-event " + narrow(name) + " 30000; print two\nshutdown-hook = hook ran\n");
    ASSERT_EQ(jvm.create(), JNI_OK);
    callMain(jvm.env, JavaInterface::launcherClass, {});
    EXPECT_EQ(jvm.vm->DestroyJavaVM(), JNI_OK);
    CloseHandle(ready);
    Transcript t = jvm.transcript();
    std::vector<std::string> lines;
    for (const char* event : {"console-handler", "print", "wait-event", "shutdown-hook"})
        for (const TranscriptEvent& e : t.named(event)) lines.push_back(e.line);
    EXPECT_EQ(lines, (std::vector<std::string>{"main console-handler true", "main print \"one\"",
                                               "main print \"two\"", "main wait-event \"" + narrow(name) + "\" reached",
                                               "main shutdown-hook \"hook ran\""}));
    EXPECT_LT(t.indexOf("DestroyJavaVM"), t.indexOf("shutdown-hook"));
    EXPECT_LT(t.indexOf("shutdown-hook"), t.indexOf("DestroyJavaVM-return"));
}

// The launcher's notification listener: a daemon thread of its own that calls
// startupPerformed while main runs, and that DestroyJavaVM does not wait for.
TEST(TestJvm, DaemonThreadsHaveTheirOwnEnvironment) {
    LoadedJvm jvm("main = await-startups 2 60000\n");
    ASSERT_EQ(jvm.create(), JNI_OK);
    HANDLE destroyed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    JNIEnv* listenerEnv = nullptr;
    JNIEnv* again = nullptr;
    JNIEnv* fromGetEnv = nullptr;
    jint unattached = 0;
    std::thread listener([&] {
        JNIEnv* none = nullptr;
        unattached = jvm.vm->GetEnv(reinterpret_cast<void**>(&none), JNI_VERSION_1_2);
        ASSERT_EQ(jvm.vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&listenerEnv), nullptr), JNI_OK);
        jvm.vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&again), nullptr);
        jvm.vm->GetEnv(reinterpret_cast<void**>(&fromGetEnv), JNI_VERSION_1_2);
        jclass controller = listenerEnv->FindClass(JavaInterface::controllerClass);
        jmethodID performed = staticMethod(listenerEnv, controller, JavaInterface::startupPerformed);
        jstring text = javaString(listenerEnv, u"-open file.txt");
        listenerEnv->CallStaticVoidMethod(controller, performed, text);
        listenerEnv->DeleteLocalRef(text);
        listenerEnv->CallStaticVoidMethod(controller, performed, nullptr);
        // Still attached when the JVM goes: DestroyJavaVM must not wait for it.
        WaitForSingleObject(destroyed, 60000);
    });
    callMain(jvm.env, JavaInterface::launcherClass, {});
    EXPECT_EQ(jvm.vm->DestroyJavaVM(), JNI_OK);
    SetEvent(destroyed);
    listener.join();
    CloseHandle(destroyed);
    EXPECT_EQ(unattached, JNI_EDETACHED);
    EXPECT_NE(listenerEnv, nullptr);
    EXPECT_NE(listenerEnv, jvm.env);
    EXPECT_EQ(again, listenerEnv);
    EXPECT_EQ(fromGetEnv, listenerEnv);
    Transcript t = jvm.transcript();
    std::vector<TranscriptEvent> calls = t.calls("startupPerformed");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].thread, "attached-1");
    EXPECT_TRUE(calls[0].fields.back().is(u"-open file.txt"));
    EXPECT_TRUE(calls[1].fields.back().isNull());
    EXPECT_EQ(t.named("AttachCurrentThreadAsDaemon")[0].line, "attached-1 AttachCurrentThreadAsDaemon new 0");
    EXPECT_EQ(t.named("AttachCurrentThreadAsDaemon")[1].line, "attached-1 AttachCurrentThreadAsDaemon existing 0");
    EXPECT_EQ(t.named("await-startups")[0].line, "main await-startups 2 reached");
    EXPECT_LT(t.indexOf("call", 0, "attached-1"), t.indexOf("await-startups"));
}

TEST(TestJvm, ScenarioErrorsStopTheCreation) {
    const char* const scenarios[] = {
        "mian = return",
        "main = return true",
        "firstRun = return",
        "main = sleep soon",
        "main = exit; return",
        "create = 1",
        "exit-at-create = -1",
        "exit-at-create = soon",
        "record-memory = yes",
        "main = wait-event",
        "main = wait-event ready soon",
        "main = echo-input now",
        "shutdown-hook =",
        "main = set-event",
        "main = set-event two words",
        "stop-method = com/acme/Main.stop(I)V",
        "stop-method = stop()V",
        "stop = return true",
        "just text",
    };
    for (const char* scenario : scenarios) {
        SCOPED_TRACE(scenario);
        EXPECT_EXIT(
            {
                LoadedJvm jvm(scenario);
                jvm.create();
            },
            ::testing::ExitedWithCode(kStopExitCode), "testjvm: scenario .*line 1: ");
    }
}

// A service's stop: the launcher's callStopMethod on a daemon thread finds
// the application's stop method (here the String[] form), whose set-event
// lets main end.
TEST(TestJvm, TheApplicationsStopMethodRunsOnAnAttachedThread) {
    const std::string event = "testjvm-stop-" + std::to_string(GetCurrentProcessId());
    LoadedJvm jvm("main = wait-event " + event + " 30000\nstop-method = com/acme/Main.stop([Ljava/lang/String;)V\n"
                  "stop = print stopping; set-event " + event + "\n");
    ASSERT_EQ(jvm.create(), JNI_OK);
    std::thread stopper([&] {
        JNIEnv* env = nullptr;
        ASSERT_EQ(jvm.vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr), JNI_OK);
        callStopMethod(env, "com.acme.Main.stop");
    });
    callMain(jvm.env, JavaInterface::launcherClass, {});
    stopper.join();
    EXPECT_EQ(jvm.vm->DestroyJavaVM(), JNI_OK);
    Transcript t = jvm.transcript();
    std::vector<TranscriptEvent> lookups = t.named("GetStaticMethodID");
    std::vector<std::string> stopLookups;
    for (const TranscriptEvent& e : lookups)
        if (e.thread == "attached-1") stopLookups.push_back(e.line);
    EXPECT_EQ(stopLookups, (std::vector<std::string>{
                               "attached-1 GetStaticMethodID \"com/acme/Main\" \"stop\" \"()V\" missing",
                               "attached-1 GetStaticMethodID \"com/acme/Main\" \"stop\" \"([Ljava/lang/String;)V\" found"}));
    std::vector<TranscriptEvent> stops = t.calls("stop");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].thread, "attached-1");
    EXPECT_TRUE(Transcript::strings(stops[0].fields.back()).empty());
    EXPECT_EQ(t.named("set-event").at(0).line, "attached-1 set-event \"" + event + "\"");
    EXPECT_EQ(t.named("wait-event").at(0).line, "main wait-event \"" + event + "\" reached");
}

// Without a stop method, System.exit(0) (shutdown hooks first); a stop
// method that is not there ends the program with System.exit(1).
TEST(TestJvm, TheStopWithoutAStopMethodIsSystemExit) {
    struct {
        const char* stopMethod;
        int code;
    } cases[] = {{"", 0}, {"com.acme.Main.stop", 1}};
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                LoadedJvm jvm("shutdown-hook = hook ran");
                jvm.create();
                callStopMethod(jvm.env, c.stopMethod);
            },
            ::testing::ExitedWithCode(c.code), "")
            << c.stopMethod;
    }
}

TEST(TestJvm, SystemExitEndsTheProcessWithItsCode) {
    EXPECT_EXIT(
        {
            LoadedJvm jvm("main = exit 7");
            jvm.create();
            callMain(jvm.env, JavaInterface::launcherClass, {});
        },
        ::testing::ExitedWithCode(7), "");
}

TEST(TestJvm, RecordsPeakMemoryOnlyWhenAsked) {
    for (bool record : {false, true}) {
        SCOPED_TRACE(record);
        LoadedJvm jvm(record ? "record-memory = true" : "record-memory = false");
        ASSERT_EQ(jvm.create(), JNI_OK);
        Transcript t = jvm.transcript();
        ASSERT_TRUE(t.ok()) << t.error();
        std::vector<TranscriptEvent> memory = t.named("memory");
        if (!record) {
            EXPECT_TRUE(memory.empty());
            continue;
        }
        ASSERT_EQ(memory.size(), 1u);
        ASSERT_EQ(memory[0].fields.size(), 2u);
        // A process that has loaded this library has a peak of more than its image.
        EXPECT_GT(std::stoll(memory[0].fields[0].word), 400 * 1024);
        EXPECT_GT(std::stoll(memory[0].fields[1].word), 0);
        EXPECT_LT(t.indexOf("scenario"), t.indexOf("memory"));
        EXPECT_LT(t.indexOf("memory"), t.indexOf("JNI_CreateJavaVM-return"));
    }
}

// Misuse that a real JVM would let pass into undefined behaviour stops the
// test JVM with a line that names the call.
TEST(TestJvm, MisuseStopsTheProcessNamingTheCall) {
    struct Case {
        const char* name;
        void (*misuse)(LoadedJvm& jvm);
        const char* message;
    };
    const Case cases[] = {
        {"an entry the launcher does not use", [](LoadedJvm& jvm) { jvm.env->GetVersion(); },
         "testjvm: unexpected JNI call GetVersion"},
        {"another unused entry",
         [](LoadedJvm& jvm) { jvm.env->ExceptionCheck(); }, "testjvm: unexpected JNI call ExceptionCheck"},
        {"a call with an exception pending",
         [](LoadedJvm& jvm) {
             jvm.env->FindClass("com/example/Missing");
             jvm.env->FindClass(JavaInterface::stringClass);
         },
         "testjvm: FindClass called with an exception pending: java.lang.NoClassDefFoundError: com/example/Missing"},
        {"a deleted reference",
         [](LoadedJvm& jvm) {
             jclass cls = jvm.env->FindClass(JavaInterface::launcherClass);
             jvm.env->DeleteLocalRef(cls);
             staticMethod(jvm.env, cls, JavaInterface::launcherMain);
         },
         "testjvm: GetStaticMethodID: local reference used after DeleteLocalRef"},
        {"another thread's environment",
         [](LoadedJvm& jvm) { std::thread([&] { jvm.env->FindClass(JavaInterface::stringClass); }).join(); },
         "testjvm: FindClass: JNIEnv of thread main used on another thread"},
        {"another thread's local reference",
         [](LoadedJvm& jvm) {
             jclass cls = jvm.env->FindClass(JavaInterface::controllerClass);
             std::thread([&] {
                 JNIEnv* env = nullptr;
                 jvm.vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr);
                 staticMethod(env, cls, JavaInterface::startupPerformed);
             }).join();
         },
         "testjvm: GetStaticMethodID: local reference of thread main used on thread attached-1"},
        {"a call of the wrong return type",
         [](LoadedJvm& jvm) {
             jclass cls = jvm.env->FindClass(JavaInterface::firstRunClass);
             jvm.env->CallStaticVoidMethod(cls, staticMethod(jvm.env, cls, JavaInterface::firstRun));
         },
         "testjvm: CallStaticVoidMethodV: method com/tarnwheel/runtime/launcher/FirstRun.firstRun..Z returns Z"},
        {"a method of another class",
         [](LoadedJvm& jvm) {
             jclass first = jvm.env->FindClass(JavaInterface::firstRunClass);
             jclass launcher = jvm.env->FindClass(JavaInterface::launcherClass);
             jvm.env->CallStaticBooleanMethod(launcher, staticMethod(jvm.env, first, JavaInterface::firstRun));
         },
         "testjvm: CallStaticBooleanMethodV: method of com/tarnwheel/runtime/launcher/FirstRun called on class "
         "com/pluma/runtime/WinLauncher"},
        {"an argument of the wrong type",
         [](LoadedJvm& jvm) {
             jclass cls = jvm.env->FindClass(JavaInterface::launcherClass);
             jvm.env->CallStaticVoidMethod(cls, staticMethod(jvm.env, cls, JavaInterface::launcherMain),
                                           jvm.env->NewStringUTF("not an array"));
         },
         "testjvm: CallStaticVoidMethodV: argument 1 of com/pluma/runtime/WinLauncher.main.*is a java/lang/String"},
        {"characters released twice",
         [](LoadedJvm& jvm) {
             jstring s = jvm.env->NewStringUTF("x");
             const jchar* chars = jvm.env->GetStringChars(s, nullptr);
             jvm.env->ReleaseStringChars(s, chars);
             jvm.env->ReleaseStringChars(s, chars);
         },
         "testjvm: ReleaseStringChars: characters not from GetStringChars or released twice"},
        {"a call after DestroyJavaVM",
         [](LoadedJvm& jvm) {
             jvm.vm->DestroyJavaVM();
             jvm.env->FindClass(JavaInterface::stringClass);
         },
         "testjvm: FindClass called after DestroyJavaVM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                LoadedJvm jvm;
                jvm.create();
                c.misuse(jvm);
            },
            ::testing::ExitedWithCode(kStopExitCode), c.message);
    }
}

// The path a death test's child shares with its parent: the child runs the
// test body again, so it takes the parent's value from the environment.
std::wstring sharedPath(const wchar_t* variable, const std::wstring& path) {
    wchar_t inherited[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(variable, inherited, MAX_PATH);
    if (n > 0 && n < MAX_PATH) return std::wstring(inherited, n);
    SetEnvironmentVariableW(variable, path.c_str());
    return path;
}

TEST(TestJvm, TheStopIsInTheTranscriptToo) {
    LoadedJvm parent;
    std::wstring transcriptPath = sharedPath(L"TESTJVM_STOP_TRANSCRIPT", parent.dir.file(L"stopped.txt"));
    std::string option = "-Dtestjvm.transcript=" + narrow(transcriptPath);
    EXPECT_EXIT(
        {
            LoadedJvm jvm;
            jvm.create({option});
            jvm.env->GetVersion();
        },
        ::testing::ExitedWithCode(kStopExitCode), "GetVersion");
    SetEnvironmentVariableW(L"TESTJVM_STOP_TRANSCRIPT", nullptr);
    Transcript t = Transcript::read(transcriptPath);
    ASSERT_FALSE(t.events().empty());
    EXPECT_EQ(t.events().back().line, "main stop \"unexpected JNI call GetVersion\"");
}

TEST(TestJvm, ExitAtCreateEndsTheProcessInTheCall) {
    LoadedJvm parent;
    std::wstring transcriptPath = sharedPath(L"TESTJVM_EXIT_TRANSCRIPT", parent.dir.file(L"exited.txt"));
    std::string option = "-Dtestjvm.transcript=" + narrow(transcriptPath);
    EXPECT_EXIT(
        {
            LoadedJvm jvm("exit-at-create = 57\nrecord-memory = true\n");
            jvm.create({option});
        },
        ::testing::ExitedWithCode(57), "");
    SetEnvironmentVariableW(L"TESTJVM_EXIT_TRANSCRIPT", nullptr);
    Transcript t = Transcript::read(transcriptPath);
    ASSERT_TRUE(t.ok()) << t.error();
    EXPECT_EQ(eventNames(t), (std::vector<std::string>{"main JNI_CreateJavaVM", "main option", "main scenario",
                                                       "main memory", "main exit"}));
    ASSERT_FALSE(t.events().empty());
    EXPECT_EQ(t.events().back().line, "main exit 57");
}

TEST(TestJvm, TheLibraryWithoutEntryPointLoadsButCannotCreate) {
    LoadedJvm jvm("", TestJvmLibrary::WithoutEntryPoint);
    ASSERT_NE(jvm.module, nullptr);
    EXPECT_EQ(GetProcAddress(jvm.module, "JNI_CreateJavaVM"), nullptr);
}

}  // namespace
