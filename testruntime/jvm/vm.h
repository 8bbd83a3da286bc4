// The test JVM's state: a small object model (classes, strings, arrays,
// throwables) behind JNI references, the threads that use it and the
// transcript that records what the launcher did with it.
#pragma once
#include <windows.h>

#include <jni.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "scenario.h"

namespace testjvm {

struct Class;
struct Object;
struct ThreadState;
struct Method;

// The body of a simulated method; args follow the method's signature.
using MethodBody = jvalue (*)(ThreadState& thread, Method& method, Object* self, const std::vector<jvalue>& args);

struct Method {
    Class* owner = nullptr;
    std::string name;
    std::string signature;
    bool isStatic = true;
    bool isNative = false;
    MethodBody body = nullptr;
    void* nativeCode = nullptr;  // set by RegisterNatives
};

struct Class {
    std::string name;  // JNI form
    Class* super = nullptr;
    std::vector<Method*> methods;
    Object* mirror = nullptr;  // the java/lang/Class object FindClass hands out
};

enum class ObjectKind { Plain, ClassMirror, String, Array, Throwable };

struct Object {
    ObjectKind kind = ObjectKind::Plain;
    Class* cls = nullptr;
    Class* mirrored = nullptr;      // ClassMirror: the class it stands for
    std::u16string text;            // String: the characters; Throwable: its toString
    std::string thrownAt;           // Throwable: "class.method" where it was raised
    Class* elementClass = nullptr;  // Array
    std::vector<Object*> elements;  // Array
};

// A local reference: valid on its own thread until DeleteLocalRef.
struct Ref {
    Object* object = nullptr;
    ThreadState* owner = nullptr;
    bool deleted = false;
};

struct ThreadState {
    JNIEnv env;  // what the thread's JNIEnv* points to
    DWORD threadId = 0;
    std::string tag;  // "main", "attached-1", "java-1": names the thread in the transcript
    bool daemon = false;
    bool attached = true;
    Object* pending = nullptr;  // the pending exception
};

// One transcript line under construction: "<thread> <event> <fields>".
class Line {
public:
    Line(const ThreadState* thread, const std::string& event);
    Line(const std::string& threadTag, const std::string& event);
    Line& word(const std::string& w);
    Line& text(const std::u16string& s);
    Line& text(const std::string& utf8);
    Line& number(long long n);
    Line& boolean(bool b);
    Line& value(char type, const jvalue& v);  // a Java value of a signature type
    Line& object(Object* o);
    void write();

private:
    std::string text_;
};

// Stops the process with a line on standard error and in the transcript.
[[noreturn]] void stop(const std::string& message);

// --- the one virtual machine of the process

enum class VmState { None, Created, Failed, Destroyed };

struct StringChars {
    Object* string;
    std::u16string* copy;
};

struct Vm {
    JavaVM javaVm;
    VmState state = VmState::None;
    Scenario scenario;
    HANDLE transcript = INVALID_HANDLE_VALUE;
    std::map<std::string, Class*> classes;
    std::set<Method*> methodIds;
    std::set<Ref*> refs;
    std::map<const jchar*, StringChars> stringChars;  // GetStringChars copies not yet released
    std::map<DWORD, ThreadState*> threads;          // attached threads by system id
    std::map<const JNIEnv*, ThreadState*> envs;
    int runningJavaThreads = 0;  // simulated non-daemon threads not yet ended
    int attachedCount = 0;
    int javaThreadCount = 0;
    int startupCalls = 0;
    HANDLE startupEvent = nullptr;  // set on every startupPerformed call
    DWORD destroyingThread = 0;
    // The value of the last -Dpluma.exactProperties= option, which the
    // launcher classes' main hands to System.setProperty (runtime/README.md).
    std::string exactProperties;
    void(JNICALL* exitHook)(jint) = nullptr;  // the "exit" option's hook, if the launcher passed one
    void(JNICALL* abortHook)() = nullptr;     // the "abort" option's hook, if the launcher passed one
};

Vm& vm();
CRITICAL_SECTION& vmLock();

class Locked {
public:
    Locked() { EnterCriticalSection(&vmLock()); }
    ~Locked() { LeaveCriticalSection(&vmLock()); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

// Objects and references (call with the lock held).
Class* defineClass(const std::string& name, Class* super);
Class* findClass(const std::string& name);  // internal lookup, ignores the scenario
Method* addMethod(Class* cls, const std::string& name, const std::string& signature, bool isStatic,
                  bool isNative, MethodBody body);
Object* newObject(Class* cls);
Object* newString(const std::u16string& text);
Object* newThrowable(const std::string& className, const std::u16string& text, const std::string& thrownAt);
jobject newRef(ThreadState& thread, Object* object);
bool isAssignable(const Class* from, const Class* to);
std::string javaName(const std::string& jniName);  // dots instead of slashes

// Builds the simulated classes from the scenario.
void defineClasses();
// Threads: the caller's state or null when it is not attached.
ThreadState* currentThread();
ThreadState* attachThread(const std::string& tag, bool daemon);
// Starts a simulated non-daemon Java thread that ends after the given time.
void startJavaThread(ThreadState& from, long long milliseconds);

// What System.out.println of the Java program writes: the line and CR LF.
void printLine(const std::string& line);
// The scenario's shutdown hook, run at most once, as the JVM runs its hooks
// on System.exit, at DestroyJavaVM and on a console control event.
void runShutdownHooks(const ThreadState* thread);
// System.exit as the JVM does it: the shutdown hooks, then the launcher's
// exit hook when it passed one, then the end of the process.
[[noreturn]] void exitThroughVm(const ThreadState* thread, int code);
// The JVM's fatal error: the launcher's abort hook when it passed one, then
// the end of the process with 1, as the JVM ends it on Windows.
[[noreturn]] void fatalErrorThroughVm(const ThreadState* thread);
// The archive options at creation: may refuse to start as HotSpot does
// (the process ends with 1); records whether an archive is used.
void applyArchiveOptions(const std::vector<std::string>& options);
// At the JVM's normal end (DestroyJavaVM, System.exit), after the shutdown
// hooks: writes the archive an option asked for, once.
void writeArchiveAtEnd(const ThreadState* thread);
// With a shutdown hook: a console control handler, as the JVM installs one.
void installConsoleHandler();

// Parameter types and return type of a method signature.
bool parseSignature(const std::string& signature, std::vector<std::string>& parameters, std::string& result);

// Runs a method through the calling JNI function, recording the call and its outcome.
jvalue invokeMethod(ThreadState& thread, const char* function, Method* method, Object* self,
                    const std::vector<jvalue>& args);

// Fills the JNI function table and the invocation interface.
const JNINativeInterface_* functionTable();
const JNIInvokeInterface_* invokeTable();

}  // namespace testjvm
