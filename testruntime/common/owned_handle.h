// Owns a kernel handle and closes it when it goes out of scope, so that no
// early return of a test runtime leaks one. The test runtimes see only the
// launcher's format/ headers, hence this small owner of their own.
#pragma once
#include <windows.h>

class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    ~OwnedHandle() { close(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    HANDLE get() const { return handle_; }
    // Null and INVALID_HANDLE_VALUE both mean "none", as the calls return either.
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    // For a caller whose next step needs the handle closed already.
    void close() {
        if (valid()) CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_;
};
