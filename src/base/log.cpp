#include "base/log.h"

#include <windows.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/format.h"
#include "base/limits.h"
#include "base/scoped_handle.h"

bool createLogRequested = false;

namespace {

constexpr int kMaxLogNumber = 1000;

// Created by the first line, which the main thread writes before a second
// thread exists (the stub has no thread-safe statics to do it instead).
CRITICAL_SECTION logLock;
bool logLockCreated = false;
bool logInitDone = false;
bool logPathSet = false;
// Never destroyed: the notification listener thread can still write a line
// while the process runs its exit-time destructors.
std::wstring& logFilePath = *new std::wstring;
// Open only while a line is written; never destroyed, as the path.
ScopedHandle& logFile = *new ScopedHandle;
int64_t logStartTime = 0;
std::wstring (*logDirectorySource)() = nullptr;

bool fileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The log is UTF-8 text with CR LF line ends, as a text-mode stream writes it.
void writeText(const std::wstring& text) {
    if (!logFile.valid()) return;
    std::wstring crlf;
    crlf.reserve(text.size() + 8);
    for (wchar_t c : text) {
        if (c == L'\n') crlf.push_back(L'\r');
        crlf.push_back(c);
    }
    const std::string utf8 = toCodePage(crlf, CP_UTF8);
    if (utf8.empty()) return;
    DWORD written = 0;
    WriteFile(logFile.get(), utf8.data(), DWORD(utf8.size()), &written, nullptr);
}

void writeByteOrderMark(HANDLE file) {
    static const unsigned char bom[] = {0xEF, 0xBB, 0xBF};
    DWORD written = 0;
    WriteFile(file, bom, sizeof bom, &written, nullptr);
}

HANDLE createLogFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) writeByteOrderMark(file);
    return file;
}

HANDLE appendLogFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    // A file that the first attempt could not create starts with its mark here.
    LARGE_INTEGER size;
    if (GetFileSizeEx(file, &size) && size.QuadPart == 0) writeByteOrderMark(file);
    return file;
}

bool environmentSaysYes(const char* name) {
    std::vector<char> value(kPathChars);
    DWORD n = GetEnvironmentVariableA(name, value.data(), DWORD(value.size()));
    return n > 0 && n < value.size() && std::string(value.data(), n) == "yes";
}

// The date in the C library's classic form, with its own line feed.
std::wstring classicLocalTime() {
    static const wchar_t* const days[] = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};
    static const wchar_t* const months[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                            L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
    SYSTEMTIME t;
    GetLocalTime(&t);
    const wchar_t* day = days[t.wDayOfWeek % 7];
    const wchar_t* month = months[(t.wMonth + 11) % 12];
    wchar_t dd[4] = {wchar_t(t.wDay >= 10 ? L'0' + t.wDay / 10 : L' '), wchar_t(L'0' + t.wDay % 10), 0, 0};
    auto two = [](int v, wchar_t* out) {
        out[0] = wchar_t(L'0' + v / 10 % 10);
        out[1] = wchar_t(L'0' + v % 10);
    };
    wchar_t hh[3] = {0}, mm[3] = {0}, ss[3] = {0};
    two(t.wHour, hh);
    two(t.wMinute, mm);
    two(t.wSecond, ss);
    std::wstring out = std::wstring(day) + L" " + month + L" " + dd + L" " + hh + L":" + mm + L":" + ss + L" " +
                       formatW(8, L"%d", int(t.wYear)) + L"\n";
    return out;
}

void decideLog() {
    logInitDone = true;
    if (!createLogRequested && !environmentSaysYes("PLUMA_LOG") && !environmentSaysYes("TARNWHEEL_LOG")) return;
    std::wstring dir = logDirectorySource ? logDirectorySource() : std::wstring();
    if (dir.empty()) {
        dir = L"c:\\";
    } else if (dir.back() != L'\\' && dir.back() != L'/') {
        dir += L'\\';
    }
    std::wstring path;
    for (int n = 1;; ++n) {
        path = formatW(kPathChars - 1, L"%stwl_nlog_%d.log", dir.c_str(), n);
        if (n >= kMaxLogNumber || !fileExists(path)) break;
    }
    logFilePath = path;
    logPathSet = true;
    logFile.reset(createLogFile(logFilePath));
    if (!logFile.valid()) {
        logFilePath = L"c:\\twl_nlog";
        logFile.reset(createLogFile(logFilePath));
        if (!logFile.valid()) return;
    }
    std::vector<wchar_t> module(kPathChars);
    DWORD n = GetModuleFileNameW(nullptr, module.data(), DWORD(module.size()));
    std::wstring exe(module.data(), n < module.size() ? n : 0);
    std::string date;
    for (wchar_t c : classicLocalTime()) date.push_back(char(c));
    writeText(formatW(kLogLineChars, L"Started executable %s at %S\n", exe.c_str(), date.c_str()));
    FlushFileBuffers(logFile.get());
    logStartTime = currentTimeMillis();
}

// Enters the lock and makes sure the file is open for the caller's line.
void openLog() {
    if (!logLockCreated) {
        InitializeCriticalSection(&logLock);
        logLockCreated = true;
    }
    EnterCriticalSection(&logLock);
    if (logPathSet && !logFile.valid()) logFile.reset(appendLogFile(logFilePath));
    if (!logInitDone) decideLog();
}

void writeLogPrefix() {
    // Milliseconds since the log started, in 32-bit arithmetic that wraps,
    // so the difference is right even when the low 32 bits wrapped meanwhile.
    int32_t d = int32_t(uint32_t(uint64_t(currentTimeMillis())) - uint32_t(uint64_t(logStartTime)));
    writeText(formatW(64, L"[%d:%d] ", int(d / 1000), int(d % 1000)));
}

void writeLine(bool error, const wchar_t* format, va_list args) {
    openLog();
    if (logFile.valid()) {
        writeLogPrefix();
        if (error) writeText(L"ERROR: ");
        writeText(vformatW(kLogLineChars, format, args));
        writeText(L"\n");
        logFile.reset();
    }
    LeaveCriticalSection(&logLock);
}

}  // namespace

void setLogDirectorySource(std::wstring (*directory)()) { logDirectorySource = directory; }

void logLine(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    writeLine(false, format, args);
    va_end(args);
}

void logError(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    writeLine(true, format, args);
    va_end(args);
}

const wchar_t* getLogFilePath() { return logPathSet ? logFilePath.c_str() : nullptr; }

int64_t currentTimeMillis() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return int64_t(((uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime) / 10000);
}
