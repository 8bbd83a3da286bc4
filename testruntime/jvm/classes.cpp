// The simulated classes: the JDK classes the launcher touches, the product
// runtime's classes with the methods the launcher calls, and what those
// methods do (chosen per method by the scenario).
#include <cstdint>
#include <cstdio>

#include "common/owned_handle.h"
#include "format/java_interface.h"
#include "text.h"
#include "vm.h"

namespace testjvm {
namespace {

jvalue noValue() {
    jvalue v;
    v.j = 0;
    return v;
}

jvalue objectToString(ThreadState& thread, Method&, Object* self, const std::vector<jvalue>&) {
    char hash[32];
    std::snprintf(hash, sizeof hash, "@%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(self)) & 0xFFFFFFFu);
    std::string text = javaName(self->cls->name) + hash;
    Locked locked;
    jvalue v;
    v.l = newRef(thread, newString(std::u16string(text.begin(), text.end())));
    return v;
}

jvalue stringToString(ThreadState& thread, Method&, Object* self, const std::vector<jvalue>&) {
    Locked locked;
    jvalue v;
    v.l = newRef(thread, self);
    return v;
}

jvalue throwableToString(ThreadState& thread, Method&, Object* self, const std::vector<jvalue>&) {
    Locked locked;
    jvalue v;
    v.l = newRef(thread, newString(self->text));
    return v;
}

// One line of standard input, without its line end; empty at its end.
std::string readInputLine() {
    std::string line;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    char c = 0;
    DWORD got = 0;
    while (ReadFile(in, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
        if (c != '\r') line += c;
    }
    return line;
}

void waitEvent(ThreadState& thread, const std::string& name, long long timeout) {
    std::wstring wide(name.begin(), name.end());
    OwnedHandle event{CreateEventW(nullptr, TRUE, FALSE, wide.c_str())};
    if (!event.valid()) stop("wait-event: cannot create " + name + " (error " + std::to_string(GetLastError()) + ")");
    DWORD result = WaitForSingleObject(event.get(), DWORD(timeout));
    event.close();
    Line(&thread, "wait-event").text(name).word(result == WAIT_OBJECT_0 ? "reached" : "timeout").write();
}

void awaitStartups(ThreadState& thread, long long count, long long timeout) {
    ULONGLONG deadline = GetTickCount64() + ULONGLONG(timeout);
    for (;;) {
        {
            Locked locked;
            if (vm().startupCalls >= count) break;
        }
        ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            Line(&thread, "await-startups").number(count).word("timeout").write();
            return;
        }
        WaitForSingleObject(vm().startupEvent, DWORD(deadline - now));
    }
    Line(&thread, "await-startups").number(count).word("reached").write();
}

// System.getenv(name) printed as "name=value" (or "name unset") and recorded.
void printEnvironmentVariable(ThreadState& thread, const std::string& name) {
    const std::u16string name16 = fromUtf8(name);
    const std::wstring wideName(name16.begin(), name16.end());
    DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (needed == 0) {
        printLine(name + " unset");
        Line(&thread, "env").text(name).word("null").write();
        return;
    }
    std::wstring value(needed, L'\0');
    DWORD n = GetEnvironmentVariableW(wideName.c_str(), &value[0], needed);
    value.resize(n < needed ? n : 0);
    const std::u16string text(value.begin(), value.end());
    printLine(name + "=" + toUtf8(text));
    Line(&thread, "env").text(name).text(text).write();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string percentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            out += char(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// What the product runtime's main does first: each "name=value" of
// pluma.exactProperties with a name becomes a system property (the
// "property" event), as com.pluma.runtime.ExactProperties decodes it.
void setExactProperties(ThreadState& thread) {
    const std::string& list = vm().exactProperties;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        const std::string entry = list.substr(start, end - start);
        const size_t equals = entry.find('=');
        if (equals != std::string::npos && equals > 0) {
            Line(&thread, "property")
                .text(percentDecoded(entry.substr(0, equals)))
                .text(percentDecoded(entry.substr(equals + 1)))
                .write();
        }
        start = end + 1;
    }
}

void setEvent(ThreadState& thread, const std::string& name) {
    std::wstring wide(name.begin(), name.end());
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, wide.c_str());
    if (!event) stop("set-event: cannot create " + name + " (error " + std::to_string(GetLastError()) + ")");
    SetEvent(event);
    Line(&thread, "set-event").text(name).write();
    // Kept open: the event lives on for a method that waits for it later.
}

jvalue runSteps(ThreadState& thread, Method& method, const Behaviour& steps) {
    jvalue result = noValue();
    if (method.signature.back() == 'Z') result.z = JNI_TRUE;
    for (const Step& step : steps) {
        switch (step.kind) {
        case StepKind::Sleep:
            Sleep(DWORD(step.number));
            break;
        case StepKind::Thread:
            startJavaThread(thread, step.number);
            break;
        case StepKind::AwaitStartups:
            awaitStartups(thread, step.number, step.timeout);
            break;
        case StepKind::Print:
            printLine(step.line);
            Line(&thread, "print").text(step.line).write();
            break;
        case StepKind::EchoInput: {
            std::string line = readInputLine();
            printLine("read: " + line);
            Line(&thread, "echo-input").text(line).write();
            break;
        }
        case StepKind::WaitEvent:
            waitEvent(thread, step.line, step.timeout);
            break;
        case StepKind::Env:
            printEnvironmentVariable(thread, step.line);
            break;
        case StepKind::Cwd: {
            // new File(".").getAbsolutePath() without the dot: the working directory.
            wchar_t dir[MAX_PATH * 4] = {0};
            const DWORD n = GetCurrentDirectoryW(MAX_PATH * 4, dir);
            const std::u16string text(dir, dir + (n < MAX_PATH * 4 ? n : 0));
            printLine("cwd " + toUtf8(text));
            Line(&thread, "cwd").text(text).write();
            break;
        }
        case StepKind::SetEvent:
            setEvent(thread, step.line);
            break;
        case StepKind::Return:
            break;
        case StepKind::ReturnTrue:
            result.z = JNI_TRUE;
            break;
        case StepKind::ReturnFalse:
            result.z = JNI_FALSE;
            break;
        case StepKind::Throw: {
            Locked locked;
            thread.pending = newThrowable("java/lang/RuntimeException", step.text,
                                          javaName(method.owner->name) + "." + method.name);
            break;
        }
        case StepKind::Exit:
            // System.exit: the process ends here, nothing after it runs.
            Line(&thread, "exit").number(step.number).write();
            exitThroughVm(&thread, int(step.number));
        case StepKind::Crash:
            // A native crash that no handler of the JVM caught: no hook runs.
            Line(&thread, "crash").number(step.number).write();
            TerminateProcess(GetCurrentProcess(), UINT(step.number));
            break;
        case StepKind::FatalError:
            fatalErrorThroughVm(&thread);
        }
    }
    return result;
}

// A product method: runs the steps the scenario gave it.
jvalue runBehaviour(ThreadState& thread, Method& method, Object*, const std::vector<jvalue>&) {
    if (method.name == JavaInterface::launcherMain.name) setExactProperties(thread);
    return runSteps(thread, method, vm().scenario.behaviour(method.name));
}

// The application's stop method: the steps of "stop".
jvalue runStopMethod(ThreadState& thread, Method& method, Object*, const std::vector<jvalue>&) {
    return runSteps(thread, method, vm().scenario.behaviour("stop"));
}

// System.exit(int): the shutdown hooks, the JVM's exit hook, the end.
jvalue systemExit(ThreadState& thread, Method&, Object*, const std::vector<jvalue>& args) {
    Line(&thread, "exit").number(args.at(0).i).write();
    exitThroughVm(&thread, int(args.at(0).i));
}

jvalue startupPerformed(ThreadState& thread, Method& method, Object* self, const std::vector<jvalue>& args) {
    {
        Locked locked;
        ++vm().startupCalls;
        SetEvent(vm().startupEvent);
    }
    return runBehaviour(thread, method, self, args);
}

MethodBody productBody(const JavaInterface::JavaMethod& m) {
    if (m.kind == JavaInterface::MethodKind::Native) return nullptr;
    if (std::string(m.name) == JavaInterface::startupPerformed.name) return &startupPerformed;
    if (std::string(m.name) == JavaInterface::throwableToString.name) return &throwableToString;
    if (std::string(m.className) == JavaInterface::systemClass) return &systemExit;
    return &runBehaviour;
}

}  // namespace

std::string javaName(const std::string& jniName) {
    std::string out = jniName;
    for (char& c : out)
        if (c == '/') c = '.';
    return out;
}

Class* defineClass(const std::string& name, Class* super) {
    Class*& slot = vm().classes[name];
    if (!slot) {
        slot = new Class;
        slot->name = name;
        slot->super = super;
    }
    return slot;
}

Class* findClass(const std::string& name) {
    auto it = vm().classes.find(name);
    return it == vm().classes.end() ? nullptr : it->second;
}

Method* addMethod(Class* cls, const std::string& name, const std::string& signature, bool isStatic,
                  bool isNative, MethodBody body) {
    Method* m = new Method;
    m->owner = cls;
    m->name = name;
    m->signature = signature;
    m->isStatic = isStatic;
    m->isNative = isNative;
    m->body = body;
    cls->methods.push_back(m);
    vm().methodIds.insert(m);
    return m;
}

Object* newObject(Class* cls) {
    Object* o = new Object;
    o->cls = cls;
    return o;
}

Object* newString(const std::u16string& text) {
    Object* o = newObject(findClass("java/lang/String"));
    o->kind = ObjectKind::String;
    o->text = text;
    return o;
}

Object* newThrowable(const std::string& className, const std::u16string& text, const std::string& thrownAt) {
    Object* o = newObject(findClass(className));
    o->kind = ObjectKind::Throwable;
    o->text = text;
    o->thrownAt = thrownAt;
    return o;
}

jobject newRef(ThreadState& thread, Object* object) {
    if (!object) return nullptr;
    Ref* ref = new Ref;
    ref->object = object;
    ref->owner = &thread;
    vm().refs.insert(ref);
    return reinterpret_cast<jobject>(ref);
}

bool isAssignable(const Class* from, const Class* to) {
    for (const Class* c = from; c; c = c->super)
        if (c == to) return true;
    return false;
}

bool parseSignature(const std::string& signature, std::vector<std::string>& parameters, std::string& result) {
    parameters.clear();
    if (signature.empty() || signature[0] != '(') return false;
    size_t i = 1;
    auto oneType = [&](std::string& out) {
        size_t start = i;
        while (i < signature.size() && signature[i] == '[') ++i;
        if (i >= signature.size()) return false;
        char c = signature[i];
        if (c == 'L') {
            size_t end = signature.find(';', i);
            if (end == std::string::npos || end == i + 1) return false;
            i = end + 1;
        } else if (std::string("ZBCSIJFD").find(c) != std::string::npos) {
            ++i;
        } else {
            return false;
        }
        out = signature.substr(start, i - start);
        return true;
    };
    while (i < signature.size() && signature[i] != ')') {
        std::string type;
        if (!oneType(type)) return false;
        parameters.push_back(type);
    }
    if (i >= signature.size()) return false;
    ++i;
    if (i < signature.size() && signature[i] == 'V') {
        result = "V";
        ++i;
    } else if (!oneType(result)) {
        return false;
    }
    return i == signature.size();
}

void defineClasses() {
    Class* object = defineClass("java/lang/Object", nullptr);
    addMethod(object, "toString", "()Ljava/lang/String;", false, false, &objectToString);
    defineClass("java/lang/Class", object);
    addMethod(defineClass("java/lang/String", object), "toString", "()Ljava/lang/String;", false, false,
              &stringToString);
    Class* throwable = defineClass("java/lang/Throwable", object);
    Class* exception = defineClass("java/lang/Exception", throwable);
    Class* runtime = defineClass("java/lang/RuntimeException", exception);
    Class* indexOut = defineClass("java/lang/IndexOutOfBoundsException", runtime);
    defineClass("java/lang/ArrayIndexOutOfBoundsException", indexOut);
    defineClass("java/lang/ArrayStoreException", runtime);
    defineClass("java/lang/NegativeArraySizeException", runtime);
    Class* error = defineClass("java/lang/Error", throwable);
    Class* linkage = defineClass("java/lang/LinkageError", error);
    defineClass("java/lang/NoClassDefFoundError", linkage);
    defineClass("java/lang/UnsatisfiedLinkError", linkage);
    Class* incompatible = defineClass("java/lang/IncompatibleClassChangeError", linkage);
    defineClass("java/lang/NoSuchMethodError", incompatible);

    const Scenario& scenario = vm().scenario;
    for (const JavaInterface::JavaMethod& m : JavaInterface::allMethods) {
        Class* cls = defineClass(m.className, object);
        if (scenario.isMissing(m.className, m.name)) continue;
        addMethod(cls, m.name, m.signature, m.kind != JavaInterface::MethodKind::Instance,
                  m.kind == JavaInterface::MethodKind::Native, productBody(m));
    }
    if (!scenario.stopClass.empty()) {
        addMethod(defineClass(scenario.stopClass, object), scenario.stopName, scenario.stopSignature, true, false,
                  &runStopMethod);
    }
}

}  // namespace testjvm
