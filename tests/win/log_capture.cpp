#include "log_capture.h"

#include <windows.h>

#include "base/log.h"
#include "support/install_dir.h"

namespace {
std::string logFileText() {
    const wchar_t* path = getLogFilePath();
    if (path == nullptr) return std::string();
    std::vector<uint8_t> bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}
}  // namespace

LogCapture::LogCapture() : start_(logFileText().size()) {}

std::vector<std::string> LogCapture::allLines() const {
    std::vector<std::string> lines = splitLogLines(logFileText().substr(start_));
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::vector<std::string> LogCapture::lines() const {
    std::vector<std::string> lines;
    for (const std::string& line : allLines()) {
        if (line.rfind("tempPath is ", 0) != 0 && line.rfind("tempFile is ", 0) != 0) lines.push_back(line);
    }
    return lines;
}

std::wstring testTempRoot() {
    wchar_t buffer[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"TMP", buffer, MAX_PATH);
    std::wstring root(buffer, n < MAX_PATH ? n : 0);
    if (!root.empty() && root.back() != L'\\') root += L'\\';
    return root;
}

std::vector<std::wstring> strayTempFiles() {
    std::vector<std::wstring> names;
    for (const std::wstring& name : directoryEntries(testTempRoot())) {
        if (name.rfind(L"twl_nlog_", 0) != 0) names.push_back(name);
    }
    return names;
}
