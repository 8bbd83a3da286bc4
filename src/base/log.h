// Diagnostic log: off unless requested; then every line is appended to the
// log file and the file is closed again, so each line is on disk when the
// call returns.
//
// The log lines are a contract: the end-to-end tests read them, so a text
// changes only together with the tests that read it (src/README.md).
#pragma once
#include <cstdint>
#include <string>

extern bool createLogRequested;  // set by the log option of the command line

// Where the log file goes: the directory the function returns when the first
// line is written (the temporary root). The log cannot look it up itself, as
// the temporary-root search logs through it; without a source it writes to c:\.
void setLogDirectorySource(std::wstring (*directory)());

void logLine(const wchar_t* format, ...);
void logError(const wchar_t* format, ...);
// The log file's path, or null when no log is written.
const wchar_t* getLogFilePath();
// Wall-clock milliseconds since 1601 (the file-time epoch).
int64_t currentTimeMillis();
