// The transcript: one UTF-8 line per event, each written with a single
// WriteFile so that a line is on disk even when the process ends right after.
#include <cstdio>

#include "text.h"
#include "vm.h"

namespace testjvm {

constexpr UINT kStopExitCode = 99;

Vm& vm() {
    static Vm instance;
    return instance;
}

CRITICAL_SECTION& vmLock() {
    struct Lock {
        CRITICAL_SECTION section;
        Lock() { InitializeCriticalSection(&section); }
    };
    static Lock lock;
    return lock.section;
}

namespace {

void writeAll(HANDLE handle, const std::string& bytes) {
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return;
    DWORD written = 0;
    WriteFile(handle, bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

}  // namespace

Line::Line(const ThreadState* thread, const std::string& event) {
    text_ = thread ? thread->tag : std::string("-");
    text_ += " " + event;
}

Line::Line(const std::string& threadTag, const std::string& event) { text_ = threadTag + " " + event; }

Line& Line::word(const std::string& w) {
    text_ += " " + w;
    return *this;
}

Line& Line::text(const std::u16string& s) {
    text_ += " " + quote(s);
    return *this;
}

Line& Line::text(const std::string& utf8) {
    text_ += " " + quote(utf8);
    return *this;
}

Line& Line::number(long long n) { return word(std::to_string(n)); }

Line& Line::boolean(bool b) { return word(b ? "true" : "false"); }

Line& Line::object(Object* o) {
    if (!o) return word("null");
    switch (o->kind) {
    case ObjectKind::String:
        return text(o->text);
    case ObjectKind::Array:
        word("[");
        for (Object* element : o->elements) object(element);
        return word("]");
    case ObjectKind::ClassMirror:
        return word("class:" + o->mirrored->name);
    default:
        return word("object:" + o->cls->name);
    }
}

Line& Line::value(char type, const jvalue& v) {
    switch (type) {
    case 'Z': return boolean(v.z != JNI_FALSE);
    case 'B': return number(v.b);
    case 'C': return number(v.c);
    case 'S': return number(v.s);
    case 'I': return number(v.i);
    case 'J': return number(v.j);
    case 'F': return word(std::to_string(v.f));
    case 'D': return word(std::to_string(v.d));
    default: {
        Ref* ref = reinterpret_cast<Ref*>(v.l);
        return object(ref ? ref->object : nullptr);
    }
    }
}

void Line::write() {
    Locked locked;
    writeAll(vm().transcript, text_ + "\n");
}

void stop(const std::string& message) {
    {
        Locked locked;
        writeAll(GetStdHandle(STD_ERROR_HANDLE), "testjvm: " + message + "\n");
        Line(currentThread(), "stop").text(message).write();
    }
    ExitProcess(kStopExitCode);
}

}  // namespace testjvm
