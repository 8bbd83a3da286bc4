#include "support/console_session.h"

#include <windows.h>

#include <vector>

namespace {

// The test process stays alive whatever reaches the console it is attached to.
BOOL WINAPI ignoreControlEvent(DWORD) { return TRUE; }

HANDLE openConsoleFile(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
}

}  // namespace

ConsoleSession::ConsoleSession(unsigned long processId) {
    SetConsoleCtrlHandler(ignoreControlEvent, TRUE);
    FreeConsole();
    // The console's first process may still be creating it.
    for (int attempt = 0; attempt < 100 && !attached_; ++attempt) {
        attached_ = AttachConsole(processId) != FALSE;
        if (!attached_) Sleep(50);
    }
    if (!attached_) return;
    HANDLE in = openConsoleFile(L"CONIN$");
    HANDLE out = openConsoleFile(L"CONOUT$");
    input_ = in == INVALID_HANDLE_VALUE ? nullptr : in;
    output_ = out == INVALID_HANDLE_VALUE ? nullptr : out;
    attached_ = input_ && output_;
}

ConsoleSession::~ConsoleSession() {
    if (input_) CloseHandle(static_cast<HANDLE>(input_));
    if (output_) CloseHandle(static_cast<HANDLE>(output_));
    FreeConsole();
    // Events already on their way may still arrive: the handler stays.
}

bool ConsoleSession::type(const std::wstring& text) const {
    if (!attached_) return false;
    std::vector<INPUT_RECORD> records;
    for (wchar_t c : text) {
        const bool enter = c == L'\n';
        for (BOOL down : {TRUE, FALSE}) {
            INPUT_RECORD record = {};
            record.EventType = KEY_EVENT;
            record.Event.KeyEvent.bKeyDown = down;
            record.Event.KeyEvent.wRepeatCount = 1;
            record.Event.KeyEvent.wVirtualKeyCode = enter ? VK_RETURN : 0;
            record.Event.KeyEvent.uChar.UnicodeChar = enter ? L'\r' : c;
            records.push_back(record);
        }
    }
    DWORD written = 0;
    return WriteConsoleInputW(static_cast<HANDLE>(input_), records.data(), DWORD(records.size()), &written) &&
           written == records.size();
}

std::wstring ConsoleSession::screen() const {
    std::wstring text;
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    if (!attached_ || !GetConsoleScreenBufferInfo(static_cast<HANDLE>(output_), &info)) return text;
    std::vector<wchar_t> line(size_t(info.dwSize.X));
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        DWORD got = 0;
        ReadConsoleOutputCharacterW(static_cast<HANDLE>(output_), line.data(), DWORD(line.size()), COORD{0, y}, &got);
        std::wstring row(line.data(), got);
        row.erase(row.find_last_not_of(L' ') + 1);
        text += row + L"\n";
    }
    return text;
}

bool ConsoleSession::waitForScreen(const std::wstring& text, unsigned long timeoutMs) const {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (screen().find(text) != std::wstring::npos) return true;
        if (GetTickCount64() >= deadline) return false;
        Sleep(50);
    }
}

bool ConsoleSession::sendCtrlC() const { return attached_ && GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0); }
