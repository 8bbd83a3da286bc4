// The console of another process, seen from a test: typing into it, reading
// its screen and raising Ctrl+C in it, as a user at that console would.
#pragma once
#include <string>

class ConsoleSession {
public:
    // Leaves the test's own console (if any) and attaches to the process's.
    explicit ConsoleSession(unsigned long processId);
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

    bool attached() const { return attached_; }
    // Key presses for the text; '\n' is the Enter key.
    bool type(const std::wstring& text) const;
    // The screen from its first line to the cursor's, trailing blanks cut,
    // lines ended by '\n'.
    std::wstring screen() const;
    // Polls the screen until it holds the text; false after timeoutMs.
    bool waitForScreen(const std::wstring& text, unsigned long timeoutMs) const;
    // Ctrl+C for every process of the console; this test process ignores it.
    bool sendCtrlC() const;

private:
    bool attached_ = false;
    void* input_ = nullptr;
    void* output_ = nullptr;
};
