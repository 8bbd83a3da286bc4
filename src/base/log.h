// Diagnostic log: off unless requested; then every line is appended to the
// log file and the file is closed again, so each line is on disk when the
// call returns.
#pragma once
#include <cstdint>

extern bool createLogRequested;  // set by the log option of the command line

void logLine(const wchar_t* format, ...);
void logError(const wchar_t* format, ...);
// The log file's path, or null when no log is written.
const wchar_t* getLogFilePath();
// Wall-clock milliseconds since 1601 (the file-time epoch).
int64_t currentTimeMillis();
