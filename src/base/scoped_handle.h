// Owns a handle of the system and closes it when it goes out of scope, so
// that no early return leaks one: kernel handles, find handles, registry
// keys, service manager handles and event sources alike. Null and
// INVALID_HANDLE_VALUE both mean "none".
#pragma once
#include <windows.h>

template <typename T, void (*Close)(T)>
class Scoped {
public:
    Scoped() = default;
    explicit Scoped(T handle) : handle_(handle) {}
    ~Scoped() { reset(); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;
    Scoped(Scoped&& other) noexcept : handle_(other.release()) {}
    Scoped& operator=(Scoped&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    T get() const { return handle_; }
    // Where a call fills in the handle: the one held so far is closed first.
    T* receive() {
        reset();
        return &handle_;
    }
    bool valid() const { return handle_ != nullptr && handle_ != reinterpret_cast<T>(INVALID_HANDLE_VALUE); }
    void reset(T handle = nullptr) {
        if (valid()) Close(handle_);
        handle_ = handle;
    }
    T release() {
        T handle = handle_;
        handle_ = nullptr;
        return handle;
    }

private:
    T handle_ = nullptr;
};

// The closing calls, as functions of this program: an imported function's
// address is no constant that a template could take.
namespace scoped_close {
inline void kernelHandle(HANDLE handle) { CloseHandle(handle); }
inline void findHandle(HANDLE handle) { FindClose(handle); }
inline void registryKey(HKEY key) { RegCloseKey(key); }
inline void serviceHandle(SC_HANDLE handle) { CloseServiceHandle(handle); }
inline void eventSource(HANDLE handle) { DeregisterEventSource(handle); }
}  // namespace scoped_close

using ScopedHandle = Scoped<HANDLE, scoped_close::kernelHandle>;
using ScopedFind = Scoped<HANDLE, scoped_close::findHandle>;
using ScopedKey = Scoped<HKEY, scoped_close::registryKey>;
using ScopedService = Scoped<SC_HANDLE, scoped_close::serviceHandle>;
using ScopedEventSource = Scoped<HANDLE, scoped_close::eventSource>;
