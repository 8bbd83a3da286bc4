// The log for host builds of the pure logic: lines are formatted and kept in
// memory so tests can look at them.
#include <cstdarg>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/log.h"
#include "support/host_log.h"

bool createLogRequested = false;

namespace {
std::vector<std::wstring> lines;
}

void logLine(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    lines.push_back(vformatW(6000, format, args));
    va_end(args);
}

void logError(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    lines.push_back(L"ERROR: " + vformatW(6000, format, args));
    va_end(args);
}

const wchar_t* getLogFilePath() { return nullptr; }
int64_t currentTimeMillis() { return 0; }

std::vector<std::wstring>& hostLogLines() { return lines; }
