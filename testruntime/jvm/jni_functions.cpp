// The JNI function table. The functions the launcher and the helper library
// call behave as JNI defines them, with the checks a careful JVM makes
// (pending exceptions, stale or foreign references, wrong method kinds,
// argument types); any misuse and every other entry stop the process with a
// line naming the function.
#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "jni_function_names.h"
#include "text.h"
#include "vm.h"

namespace testjvm {
namespace {

// Native code gets a single process-wide function table, and the functions in it act on VM state
// shared by all threads under one lock. An implemented entry first passes enter() to obtain its
// ThreadState, then turns the references it received into Object or Class pointers and hands
// objects back as new local references. The Call*Method entries funnel through call(), which
// checks everything against the signature, and then invokeMethod(), which picks the override, logs
// the call and runs the body with the lock released. Failures take two routes: misuse ends in
// stop(), while errors that Java code could catch are left in the thread's pending field until
// native code clears them.
std::string tagOf(const ThreadState* t) { return t ? t->tag : "unattached"; }

// Every JNI function starts here: a known environment, used on its own
// thread, and no exception pending unless the function is one of those JNI
// allows then.
ThreadState& enter(JNIEnv* env, const char* function, bool allowedWithPending = false) {
    // Decided under the lock but acted on after it is released: sleeping forever while holding the
    // lock would hang each other thread that needs it.
    bool block = false;
    ThreadState* t = nullptr;
    {
        // The lock covers only these checks and is dropped on return, so callers take it again
        // before touching VM state.
        Locked locked;
        auto it = vm().envs.find(env);
        if (it == vm().envs.end()) stop(std::string(function) + ": not a JNIEnv of this VM");
        t = it->second;
        if (vm().state == VmState::Destroyed) {
            // Only the thread that destroyed the VM is stopped for a late call. This test comes
            // before the thread and attachment checks, so after destruction any other thread
            // blocks whatever state its environment is in.
            if (GetCurrentThreadId() == vm().destroyingThread)
                stop(std::string(function) + " called after DestroyJavaVM");
            // Like a daemon thread of a real JVM that is shutting down: it never comes back.
            Line(t, "blocked-after-destroy").word(function).write();
            block = true;
        } else {
            // An environment belongs to one thread. The owner is compared before the attached
            // flag, so use from a foreign thread is reported as such even if the owner has since
            // detached.
            if (t->threadId != GetCurrentThreadId())
                stop(std::string(function) + ": JNIEnv of thread " + t->tag + " used on another thread");
            if (!t->attached) stop(std::string(function) + ": JNIEnv of thread " + t->tag + " used after it detached");
            // Just the release, delete and exception functions pass allowedWithPending. For the
            // others a pending exception means the native caller failed to check after an earlier
            // call.
            if (t->pending && !allowedWithPending)
                stop(std::string(function) + " called with an exception pending: " + toUtf8(t->pending->text));
        }
    }
    if (block) Sleep(INFINITE);
    return *t;
}

// The object behind a reference (null for null); stops on a stale or foreign one.
Object* deref(ThreadState& t, jobject ref, const char* function) {
    if (!ref) return nullptr;
    Ref* r = reinterpret_cast<Ref*>(ref);
    // Membership is tested before the pointer is read, because the value may be anything the
    // caller passed and r->deleted is only readable on a Ref the VM knows.
    if (!vm().refs.count(r)) stop(std::string(function) + ": not a reference of this VM");
    // Deleted references stay in the set with a flag, which is what lets a stale one be told apart
    // from a pointer that was never a reference.
    if (r->deleted) stop(std::string(function) + ": local reference used after DeleteLocalRef");
    // Local references are valid only on the thread that received them, so the owner must be this
    // very ThreadState.
    if (r->owner != &t)
        stop(std::string(function) + ": local reference of thread " + tagOf(r->owner) + " used on thread " + t.tag);
    return r->object;
}

// Like deref(), but null is refused too, so callers can use the result without a null check.
Object* derefKind(ThreadState& t, jobject ref, const char* function, ObjectKind kind, const char* what) {
    Object* o = deref(t, ref, function);
    if (!o || o->kind != kind) stop(std::string(function) + ": argument is " + (o ? "not " : "null, not ") + what);
    return o;
}

// Goes from a jclass to the Class it stands for: the reference leads to a mirror object, and the
// mirror's mirrored field leads to the class.
Class* classArgument(ThreadState& t, jclass ref, const char* function) {
    return derefKind(t, ref, function, ObjectKind::ClassMirror, "a class")->mirrored;
}

// The mirror is made on first use and kept on the class, so repeated lookups of one class yield
// references to the same object. Callers hold the lock, which keeps two threads from each making
// one.
Object* mirror(Class* c) {
    if (!c->mirror) {
        c->mirror = newObject(findClass("java/lang/Class"));
        c->mirror->kind = ObjectKind::ClassMirror;
        c->mirror->mirrored = c;
    }
    return c->mirror;
}

// Builds the name in descriptor form: an element class java/lang/String gives
// "[Ljava/lang/String;".
Class* arrayClass(Class* element) {
    return defineClass("[L" + element->name + ";", findClass("java/lang/Object"));
}

// Raises a Java exception on the thread, as the JVM does for a failed call.
void raise(ThreadState& t, const std::string& className, const std::string& message, const char* function) {
    // This only records the exception. The calling function must still return its failure value,
    // and an exception already pending would be replaced.
    t.pending = newThrowable(className, fromUtf8(javaName(className) + ": " + message),
                             std::string("JNI ") + function);
}

// Gives owner, name and signature in one string, for example
// java/lang/Object.toString()Ljava/lang/String;. The method must not be null.
std::string describe(const Method* m) { return m->owner->name + "." + m->name + m->signature; }

// Does the object fit a parameter or return type of a signature?
bool fits(Object* o, const std::string& type) {
    // Null fits any reference type, so callers that go on to describe a misfit know the object is
    // not null.
    if (!o) return true;
    if (type[0] == '[') {
        if (o->kind != ObjectKind::Array) return false;
        // Only arrays of a class type are accepted; a primitive array such as "[I" or a nested one
        // such as "[[I" never fits.
        if (type.size() < 3 || type[1] != 'L') return false;
        // Strips "[L" and ";": "[Ljava/lang/String;" has 19 characters, so 16 are taken from
        // position 2, leaving java/lang/String.
        Class* element = findClass(type.substr(2, type.size() - 3));
        return element && isAssignable(o->elementClass, element);
    }
    // Here only "L" and ";" go: "Ljava/lang/String;" has 18 characters, so 16 are taken from
    // position 1.
    Class* cls = findClass(type.substr(1, type.size() - 2));
    return cls && isAssignable(o->cls, cls);
}

std::string describeObject(Object* o) {
    if (o->kind == ObjectKind::Array) return "an array of " + o->elementClass->name;
    return "a " + o->cls->name;
}

// Walks from the class up through its superclasses and returns the first match, so an override
// hides the inherited method. Static and instance methods do not match each other: asking for an
// instance method as static finds nothing.
Method* lookupMethod(Class* cls, const char* name, const char* signature, bool isStatic) {
    for (Class* c = cls; c; c = c->super)
        for (Method* m : c->methods)
            if (m->name == name && m->signature == signature && m->isStatic == isStatic) return m;
    return nullptr;
}

jmethodID getMethodId(JNIEnv* env, jclass clazz, const char* name, const char* signature, bool isStatic,
                      const char* function) {
    ThreadState& t = enter(env, function);
    Locked locked;
    Class* cls = classArgument(t, clazz, function);
    if (!name || !signature) stop(std::string(function) + ": null name or signature");
    Method* m = lookupMethod(cls, name, signature, isStatic);
    Line(&t, function).text(cls->name).text(fromModifiedUtf8(name)).text(fromModifiedUtf8(signature))
        .word(m ? "found" : "missing").write();
    // The lookup is logged before the exception is raised, and the null ID returned below is the
    // caller's sign to look for the pending error.
    if (!m) raise(t, "java/lang/NoSuchMethodError", name, function);
    return reinterpret_cast<jmethodID>(m);
}

enum class CallKind { Static, Instance };

// The arguments of a call, read in the form the calling function received them.
struct ArgumentSource {
    // The variadic and V functions set list, the A functions set array. A null array is fine for a
    // method without parameters, since next() is then never called.
    va_list* list = nullptr;
    const jvalue* array = nullptr;

    jvalue next(char type) {
        jvalue v;
        // Clears the whole union, so a narrow value such as a jbyte leaves no stray bits in the
        // rest.
        v.j = 0;
        // Array entries are already typed by the caller, so the type letter matters only for a
        // va_list.
        if (array) return *array++;
        switch (type) {
        // Variadic arguments are promoted: types smaller than int arrive as int and float arrives
        // as double. They must be read in the promoted type and then narrowed. Any nonzero value
        // becomes 1 here.
        case 'Z': v.z = jboolean(va_arg(*list, int) != 0); break;
        case 'B': v.b = jbyte(va_arg(*list, int)); break;
        case 'C': v.c = jchar(va_arg(*list, int)); break;
        case 'S': v.s = jshort(va_arg(*list, int)); break;
        case 'I': v.i = va_arg(*list, jint); break;
        case 'J': v.j = va_arg(*list, jlong); break;
        case 'F': v.f = jfloat(va_arg(*list, double)); break;
        case 'D': v.d = va_arg(*list, double); break;
        default: v.l = va_arg(*list, jobject); break;
        }
        return v;
    }
};

// What every Call*Method entry does: checks the method, the target and the
// arguments against the signature, then runs the method.
jvalue call(JNIEnv* env, const char* function, CallKind kind, char returns, jobject target, jmethodID id,
            ArgumentSource source) {
    ThreadState& t = enter(env, function);
    Method* m = reinterpret_cast<Method*>(id);
    Object* self = nullptr;
    std::vector<jvalue> args;
    {
        Locked locked;
        // The ID is checked against the known methods before m is read, as it is just a pointer
        // supplied by the caller.
        if (!vm().methodIds.count(m)) stop(std::string(function) + ": not a method ID of this VM");
        if (m->isStatic != (kind == CallKind::Static))
            stop(std::string(function) + ": " + (m->isStatic ? "static" : "instance") + " method " + describe(m));
        std::vector<std::string> parameters;
        std::string result;
        parseSignature(m->signature, parameters, result);
        // Arrays are returned through the Object functions, so a result of "[Ljava/lang/String;"
        // counts as 'L'. Other results must match the letter of the calling function exactly.
        char actual = result[0] == '[' ? 'L' : result[0];
        if (actual != returns) stop(std::string(function) + ": method " + describe(m) + " returns " + result);
        if (kind == CallKind::Static) {
            Class* cls = classArgument(t, reinterpret_cast<jclass>(target), function);
            // The class given may be a subclass of the one that declares the method, but not an
            // unrelated class.
            if (!isAssignable(cls, m->owner))
                stop(std::string(function) + ": method of " + m->owner->name + " called on class " + cls->name);
        } else {
            self = deref(t, target, function);
            if (!self) stop(std::string(function) + ": null object for " + describe(m));
            if (!isAssignable(self->cls, m->owner))
                stop(std::string(function) + ": method " + describe(m) + " called on " + describeObject(self));
        }
        for (size_t i = 0; i < parameters.size(); ++i) {
            // Arguments are taken strictly in signature order, because each read from a va_list
            // moves it on by the size of the type read.
            jvalue v = source.next(parameters[i][0]);
            if (parameters[i][0] == 'L' || parameters[i][0] == '[') {
                // References are checked here but passed on as the caller's references, not as
                // Object pointers.
                Object* o = deref(t, v.l, function);
                if (!fits(o, parameters[i]))
                    stop(std::string(function) + ": argument " + std::to_string(i + 1) + " of " + describe(m) +
                         " is " + describeObject(o));
            }
            args.push_back(v);
        }
    }
    // The lock has been released by now, as invokeMethod() runs the method body without it.
    return invokeMethod(t, function, m, self, args);
}

// --- the implemented entries

jclass JNICALL jniFindClass(JNIEnv* env, const char* name) {
    ThreadState& t = enter(env, "FindClass");
    Locked locked;
    if (!name) stop("FindClass: null name");
    Class* cls = findClass(name);
    // A class can exist in the VM and still be reported missing when the scenario says so, which
    // lets a test exercise the failure path.
    bool found = cls && !vm().scenario.isMissing(name);
    Line(&t, "FindClass").text(fromModifiedUtf8(name)).word(found ? "found" : "missing").write();
    if (!found) {
        raise(t, "java/lang/NoClassDefFoundError", name, "FindClass");
        return nullptr;
    }
    return reinterpret_cast<jclass>(newRef(t, mirror(cls)));
}

jmethodID JNICALL jniGetStaticMethodID(JNIEnv* env, jclass clazz, const char* name, const char* signature) {
    return getMethodId(env, clazz, name, signature, true, "GetStaticMethodID");
}

jmethodID JNICALL jniGetMethodID(JNIEnv* env, jclass clazz, const char* name, const char* signature) {
    return getMethodId(env, clazz, name, signature, false, "GetMethodID");
}

void JNICALL jniCallStaticVoidMethodV(JNIEnv* env, jclass clazz, jmethodID id, va_list args) {
    // Reading goes through a pointer to a va_list. Where va_list is an array type, a parameter of
    // it decays to a pointer and its address has the wrong type, so a local copy is needed; it
    // also leaves the caller's list where it was.
    va_list copy;
    va_copy(copy, args);
    call(env, "CallStaticVoidMethodV", CallKind::Static, 'V', clazz, id, {&copy, nullptr});
    va_end(copy);
}

void JNICALL jniCallStaticVoidMethod(JNIEnv* env, jclass clazz, jmethodID id, ...) {
    va_list args;
    va_start(args, id);
    call(env, "CallStaticVoidMethod", CallKind::Static, 'V', clazz, id, {&args, nullptr});
    va_end(args);
}

void JNICALL jniCallStaticVoidMethodA(JNIEnv* env, jclass clazz, jmethodID id, const jvalue* args) {
    call(env, "CallStaticVoidMethodA", CallKind::Static, 'V', clazz, id, {nullptr, args});
}

jboolean JNICALL jniCallStaticBooleanMethodV(JNIEnv* env, jclass clazz, jmethodID id, va_list args) {
    va_list copy;
    va_copy(copy, args);
    jboolean r = call(env, "CallStaticBooleanMethodV", CallKind::Static, 'Z', clazz, id, {&copy, nullptr}).z;
    va_end(copy);
    return r;
}

jboolean JNICALL jniCallStaticBooleanMethod(JNIEnv* env, jclass clazz, jmethodID id, ...) {
    va_list args;
    va_start(args, id);
    jboolean r = call(env, "CallStaticBooleanMethod", CallKind::Static, 'Z', clazz, id, {&args, nullptr}).z;
    va_end(args);
    return r;
}

jboolean JNICALL jniCallStaticBooleanMethodA(JNIEnv* env, jclass clazz, jmethodID id, const jvalue* args) {
    return call(env, "CallStaticBooleanMethodA", CallKind::Static, 'Z', clazz, id, {nullptr, args}).z;
}

jobject JNICALL jniCallObjectMethodV(JNIEnv* env, jobject object, jmethodID id, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // The returned reference is handed on as the body produced it, and is null when the method
    // threw.
    jobject r = call(env, "CallObjectMethodV", CallKind::Instance, 'L', object, id, {&copy, nullptr}).l;
    va_end(copy);
    return r;
}

jobject JNICALL jniCallObjectMethod(JNIEnv* env, jobject object, jmethodID id, ...) {
    va_list args;
    va_start(args, id);
    jobject r = call(env, "CallObjectMethod", CallKind::Instance, 'L', object, id, {&args, nullptr}).l;
    va_end(args);
    return r;
}

jobject JNICALL jniCallObjectMethodA(JNIEnv* env, jobject object, jmethodID id, const jvalue* args) {
    return call(env, "CallObjectMethodA", CallKind::Instance, 'L', object, id, {nullptr, args}).l;
}

jstring JNICALL jniNewStringUTF(JNIEnv* env, const char* bytes) {
    ThreadState& t = enter(env, "NewStringUTF");
    Locked locked;
    if (!bytes) stop("NewStringUTF: null text");
    return reinterpret_cast<jstring>(newRef(t, newString(fromModifiedUtf8(bytes))));
}

jstring JNICALL jniNewString(JNIEnv* env, const jchar* chars, jsize length) {
    ThreadState& t = enter(env, "NewString");
    Locked locked;
    if (length < 0) stop("NewString: negative length " + std::to_string(length));
    if (!chars && length > 0) stop("NewString: null characters");
    // The length counts UTF-16 units and no terminator is looked for, so zero characters inside
    // the text are kept. A null pointer with length 0 gives an empty string.
    std::u16string text(reinterpret_cast<const char16_t*>(chars), reinterpret_cast<const char16_t*>(chars) + length);
    return reinterpret_cast<jstring>(newRef(t, newString(text)));
}

jsize JNICALL jniGetStringLength(JNIEnv* env, jstring string) {
    ThreadState& t = enter(env, "GetStringLength");
    Locked locked;
    return jsize(derefKind(t, string, "GetStringLength", ObjectKind::String, "a string")->text.size());
}

const jchar* JNICALL jniGetStringChars(JNIEnv* env, jstring string, jboolean* isCopy) {
    ThreadState& t = enter(env, "GetStringChars");
    Locked locked;
    Object* o = derefKind(t, string, "GetStringChars", ObjectKind::String, "a string");
    // A copy, so that a caller writing past the length or keeping it past
    // the release cannot pass unnoticed in the string itself.
    auto* copy = new std::u16string(o->text);
    const jchar* chars = reinterpret_cast<const jchar*>(copy->c_str());
    // The address is the key for the release. Two calls on the same string give two buffers, and
    // each needs its own release.
    vm().stringChars[chars] = {o, copy};
    if (isCopy) *isCopy = JNI_TRUE;
    return chars;
}

void JNICALL jniReleaseStringChars(JNIEnv* env, jstring string, const jchar* chars) {
    // JNI allows this with an exception pending, so native code can clean up before it returns.
    ThreadState& t = enter(env, "ReleaseStringChars", true);
    Locked locked;
    Object* o = derefKind(t, string, "ReleaseStringChars", ObjectKind::String, "a string");
    auto it = vm().stringChars.find(chars);
    if (it == vm().stringChars.end()) stop("ReleaseStringChars: characters not from GetStringChars or released twice");
    // The buffer must be released through a reference to the same string object; equal text in
    // another string is not enough.
    if (it->second.string != o) stop("ReleaseStringChars: characters of another string");
    delete it->second.copy;
    vm().stringChars.erase(it);
}

jobjectArray JNICALL jniNewObjectArray(JNIEnv* env, jsize length, jclass elementClass, jobject initial) {
    ThreadState& t = enter(env, "NewObjectArray");
    Locked locked;
    Class* element = classArgument(t, elementClass, "NewObjectArray");
    Object* init = deref(t, initial, "NewObjectArray");
    if (length < 0) {
        // Misused references stop the process above, but a negative length is an error Java itself
        // reports, so it becomes an exception and a null result.
        raise(t, "java/lang/NegativeArraySizeException", std::to_string(length), "NewObjectArray");
        return nullptr;
    }
    if (init && !isAssignable(init->cls, element))
        stop("NewObjectArray: initial element " + describeObject(init) + " for an array of " + element->name);
    Object* array = newObject(arrayClass(element));
    array->kind = ObjectKind::Array;
    array->elementClass = element;
    // All slots share the one initial object, or hold null if none was given.
    array->elements.assign(size_t(length), init);
    return reinterpret_cast<jobjectArray>(newRef(t, array));
}

void JNICALL jniSetObjectArrayElement(JNIEnv* env, jobjectArray array, jsize index, jobject value) {
    ThreadState& t = enter(env, "SetObjectArrayElement");
    Locked locked;
    Object* a = derefKind(t, array, "SetObjectArrayElement", ObjectKind::Array, "an array");
    Object* v = deref(t, value, "SetObjectArrayElement");
    // Valid indexes run from 0 to length - 1: for length 3, index 3 raises the exception and
    // leaves the array unchanged.
    if (index < 0 || size_t(index) >= a->elements.size()) {
        raise(t, "java/lang/ArrayIndexOutOfBoundsException",
              "Index " + std::to_string(index) + " out of bounds for length " + std::to_string(a->elements.size()),
              "SetObjectArrayElement");
        return;
    }
    // Null can be stored in any array; other values must be assignable to the element class.
    if (v && !isAssignable(v->cls, a->elementClass)) {
        raise(t, "java/lang/ArrayStoreException", javaName(v->cls->name), "SetObjectArrayElement");
        return;
    }
    // The array keeps the object itself, not the reference, so the caller may delete its local
    // reference right after storing.
    a->elements[size_t(index)] = v;
}

jsize JNICALL jniGetArrayLength(JNIEnv* env, jarray array) {
    ThreadState& t = enter(env, "GetArrayLength");
    Locked locked;
    return jsize(derefKind(t, array, "GetArrayLength", ObjectKind::Array, "an array")->elements.size());
}

void JNICALL jniDeleteLocalRef(JNIEnv* env, jobject ref) {
    ThreadState& t = enter(env, "DeleteLocalRef", true);
    Locked locked;
    // Deleting null does nothing, as JNI allows.
    if (!ref) return;
    // Called for its checks alone: deleting a reference twice, or one of another thread, stops
    // here.
    deref(t, ref, "DeleteLocalRef");
    // The Ref is marked rather than freed, so deref() can recognise later use of it.
    reinterpret_cast<Ref*>(ref)->deleted = true;
}

jthrowable JNICALL jniExceptionOccurred(JNIEnv* env) {
    ThreadState& t = enter(env, "ExceptionOccurred", true);
    Locked locked;
    // The exception stays pending. The caller gets a local reference to it and must still call
    // ExceptionClear before functions that refuse a pending exception.
    return reinterpret_cast<jthrowable>(newRef(t, t.pending));
}

void JNICALL jniExceptionDescribe(JNIEnv* env) {
    ThreadState& t = enter(env, "ExceptionDescribe", true);
    Locked locked;
    Line line(&t, "ExceptionDescribe");
    if (!t.pending) {
        line.word("null").write();
        return;
    }
    line.text(t.pending->text).write();
    std::string report = "Exception in thread \"" + t.tag + "\" " + toUtf8(t.pending->text) + "\n\tat " +
                         t.pending->thrownAt + "(Simulated)\n";
    DWORD written = 0;
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    // A process without a console may have no standard error handle; the report is then skipped,
    // but the exception is still cleared.
    if (err && err != INVALID_HANDLE_VALUE) WriteFile(err, report.data(), DWORD(report.size()), &written, nullptr);
    // As JNI defines it: the pending exception is cleared as a side effect.
    t.pending = nullptr;
}

void JNICALL jniExceptionClear(JNIEnv* env) {
    ThreadState& t = enter(env, "ExceptionClear", true);
    Locked locked;
    Line line(&t, "ExceptionClear");
    // Clearing with nothing pending is allowed and is logged as null.
    if (t.pending) line.text(t.pending->text); else line.word("null");
    line.write();
    t.pending = nullptr;
}

jint JNICALL jniRegisterNatives(JNIEnv* env, jclass clazz, const JNINativeMethod* methods, jint count) {
    ThreadState& t = enter(env, "RegisterNatives");
    Locked locked;
    Class* cls = classArgument(t, clazz, "RegisterNatives");
    if (count < 0 || (count > 0 && !methods)) stop("RegisterNatives: bad method list");
    Line line(&t, "RegisterNatives");
    line.text(cls->name).word("[");
    jint result = JNI_OK;
    for (jint i = 0; i < count; ++i) {
        const JNINativeMethod& entry = methods[i];
        if (!entry.name || !entry.signature) stop("RegisterNatives: null name or signature");
        line.text(fromModifiedUtf8(entry.name) + fromModifiedUtf8(entry.signature));
        // After a failure the loop goes on only to log the remaining names. If the second of three
        // entries fails, the first stays bound, the third is not bound, and the pending exception
        // still describes the second.
        if (result != JNI_OK) continue;
        Method* target = nullptr;
        for (Method* m : cls->methods)
            if (m->isNative && m->name == entry.name && m->signature == entry.signature) target = m;
        if (!target || !entry.fnPtr) {
            raise(t, "java/lang/NoSuchMethodError",
                  javaName(cls->name) + "." + entry.name + entry.signature +
                      (target ? " has no code" : " is not a native method"),
                  "RegisterNatives");
            result = JNI_ERR;
            continue;
        }
        // Binding again replaces the earlier pointer.
        target->nativeCode = entry.fnPtr;
    }
    line.word("]").number(result).write();
    return result;
}

// --- every other entry

constexpr size_t kSlots = sizeof(JNINativeInterface_) / sizeof(void*);
// The JNI table begins with four reserved entries that are not functions; they have no names and
// stay null.
constexpr size_t kReservedSlots = 4;
// Each name expands to "+1", so the assertion below compares 4 plus the number of names with the
// number of slots at compile time.
#define JNI_COUNT_FUNCTION(name) +1
static_assert(kReservedSlots JNI_FUNCTION_NAMES(JNI_COUNT_FUNCTION) == kSlots,
              "jni_function_names.h must name every entry of jni.h's function table");
#undef JNI_COUNT_FUNCTION

// Filled by buildTable() before the table is handed out, so a stub always finds its name.
const char* slotNames[kSlots];

// One function is generated per slot, because a stub receives no other hint of which entry was
// called. It can ignore the real arguments and result since stop() never returns.
template <size_t Slot>
void JNICALL unexpectedCall() {
    stop(std::string("unexpected JNI call ") + slotNames[Slot]);
}

// Expands the index sequence into an array in which element i is the stub for slot i.
template <size_t... Slot>
std::array<void (*)(), kSlots> unexpectedCalls(std::index_sequence<Slot...>) {
    return {&unexpectedCall<Slot>...};
}

JNINativeInterface_ buildTable() {
    JNINativeInterface_ table;
    std::memset(&table, 0, sizeof table);
    auto stubs = unexpectedCalls(std::make_index_sequence<kSlots>());
    // All slots after the reserved ones get a stub first, and the implemented entries overwrite
    // theirs below; the reverse order would lose them. The pointers are copied as bytes because
    // the table's members have differing function types.
    for (size_t i = kReservedSlots; i < kSlots; ++i)
        std::memcpy(reinterpret_cast<char*>(&table) + i * sizeof(void*), &stubs[i], sizeof(void*));
// Finds the slot from the member's offset: with 8-byte pointers FindClass lies at offset 48, so
// its name goes into slot 6.
#define JNI_NAME_SLOT(name) slotNames[offsetof(JNINativeInterface_, name) / sizeof(void*)] = #name;
    JNI_FUNCTION_NAMES(JNI_NAME_SLOT)
#undef JNI_NAME_SLOT
    table.FindClass = &jniFindClass;
    table.GetStaticMethodID = &jniGetStaticMethodID;
    table.GetMethodID = &jniGetMethodID;
    table.CallStaticVoidMethod = &jniCallStaticVoidMethod;
    table.CallStaticVoidMethodV = &jniCallStaticVoidMethodV;
    table.CallStaticVoidMethodA = &jniCallStaticVoidMethodA;
    table.CallStaticBooleanMethod = &jniCallStaticBooleanMethod;
    table.CallStaticBooleanMethodV = &jniCallStaticBooleanMethodV;
    table.CallStaticBooleanMethodA = &jniCallStaticBooleanMethodA;
    table.CallObjectMethod = &jniCallObjectMethod;
    table.CallObjectMethodV = &jniCallObjectMethodV;
    table.CallObjectMethodA = &jniCallObjectMethodA;
    table.NewStringUTF = &jniNewStringUTF;
    table.NewString = &jniNewString;
    table.GetStringLength = &jniGetStringLength;
    table.GetStringChars = &jniGetStringChars;
    table.ReleaseStringChars = &jniReleaseStringChars;
    table.NewObjectArray = &jniNewObjectArray;
    table.SetObjectArrayElement = &jniSetObjectArrayElement;
    table.GetArrayLength = &jniGetArrayLength;
    table.DeleteLocalRef = &jniDeleteLocalRef;
    table.ExceptionOccurred = &jniExceptionOccurred;
    table.ExceptionDescribe = &jniExceptionDescribe;
    table.ExceptionClear = &jniExceptionClear;
    table.RegisterNatives = &jniRegisterNatives;
    return table;
}

}  // namespace

const JNINativeInterface_* functionTable() {
    // Built on the first call; C++ guarantees one initialization even if several threads arrive
    // together. All environments can share it, as it holds no per-thread data.
    static const JNINativeInterface_ table = buildTable();
    return &table;
}

// Expects arguments already checked against the signature and a non-null self for an instance
// method. The lock is not held on entry.
jvalue invokeMethod(ThreadState& thread, const char* function, Method* method, Object* self,
                    const std::vector<jvalue>& args) {
    // Stays the given method for static calls, which are not dispatched by object.
    Method* target = method;
    std::vector<std::string> parameters;
    std::string result;
    {
        Locked locked;
        // Virtual dispatch: the most derived override of an instance method.
        if (!method->isStatic) {
            bool found = false;
            // Starts at the object's own class and climbs, so the first match is the most derived
            // one. The found flag ends both the matching and the climb.
            for (Class* c = self->cls; c && !found; c = c->super)
                for (Method* m : c->methods)
                    if (!found && !m->isStatic && m->name == method->name && m->signature == method->signature) {
                        target = m;
                        found = true;
                    }
        }
        parseSignature(method->signature, parameters, result);
        Line line(&thread, "call");
        // The log names the method the caller asked for, not the override that will run.
        line.word(function).text(method->owner->name).text(method->name).text(method->signature);
        if (self) line.object(self);
        for (size_t i = 0; i < args.size(); ++i) line.value(parameters[i][0], args[i]);
        line.write();
        if (!target->body) {
            if (!target->nativeCode) {
                // A method with neither a simulated body nor registered native code fails as in a
                // real JVM: the exception is left pending and a zero value is returned.
                raise(thread, "java/lang/UnsatisfiedLinkError", describe(target), function);
                Line(&thread, "throw").text(thread.pending->text).write();
                jvalue none;
                none.j = 0;
                return none;
            }
            stop(std::string(function) + ": calling a registered native through JNI is not simulated");
        }
    }
    // Outside the lock: the body may sleep, wait or start threads.
    jvalue value = target->body(thread, *target, self, args);
    Locked locked;
    // The lock is taken again to log the outcome. When the body left an exception pending its
    // result means nothing, so it is zeroed and callers see null, false or 0.
    if (thread.pending) {
        Line(&thread, "throw").text(thread.pending->text).write();
        value.j = 0;
    } else if (result == "V") {
        Line(&thread, "return").write();
    } else {
        // The first letter of the result type tells the log how to read the union: 'Z' as a
        // boolean, 'L' or '[' as a reference.
        Line(&thread, "return").value(result[0], value).write();
    }
    return value;
}

}  // namespace testjvm
