// Stand-in for a Java runtime's java.exe (and javaw.exe) in tests. What it
// does comes from the sidecar file "testruntime.cfg" beside it:
//   stderr=TEXT   a line written to standard error (CR LF after it); repeatable, in order
//   exit=N        the exit code (default 0)
//   hang=1        never end after writing (the caller must terminate it)
// Without a sidecar it prints the first line of a current runtime. Every run
// first appends "PID COMMANDLINE" as one line to "testruntime.runs" beside
// it, so that tests can count the runs and find the process.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/owned_handle.h"

namespace {

const char kDefaultFirstLine[] = "openjdk version \"17.0.15\" 2025-04-15";

std::wstring ownDirectory() {
    std::vector<wchar_t> buffer(32768);
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    std::wstring path(buffer.data(), n < buffer.size() ? n : 0);
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

bool readFile(const std::wstring& path, std::string& text) {
    OwnedHandle file{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file.valid()) return false;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    return true;
}

void appendLine(const std::wstring& path, const std::string& line) {
    OwnedHandle file{CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file.valid()) return;
    std::string text = line + "\r\n";
    DWORD written = 0;
    WriteFile(file.get(), text.data(), DWORD(text.size()), &written, nullptr);
}

void writeError(const std::string& line) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    std::string text = line + "\r\n";
    DWORD written = 0;
    WriteFile(error, text.data(), DWORD(text.size()), &written, nullptr);
}

}  // namespace

int main() {
    const std::wstring dir = ownDirectory();
    appendLine(dir + L"testruntime.runs", std::to_string(GetCurrentProcessId()) + " " + GetCommandLineA());

    std::vector<std::string> lines;
    int exitCode = 0;
    bool hang = false;
    std::string config;
    if (readFile(dir + L"testruntime.cfg", config)) {
        size_t start = 0;
        while (start < config.size()) {
            size_t end = config.find('\n', start);
            if (end == std::string::npos) end = config.size();
            std::string line = config.substr(start, end - start);
            start = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            if (key == "stderr") lines.push_back(value);
            if (key == "exit") exitCode = atoi(value.c_str());
            if (key == "hang") hang = value == "1";
        }
    } else {
        lines.push_back(kDefaultFirstLine);
    }
    for (const std::string& line : lines) writeError(line);
    if (hang) {
        for (;;) Sleep(INFINITE);
    }
    return exitCode;
}
