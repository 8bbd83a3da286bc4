// The launcher's log lines written while a capture is alive, without their
// elapsed-time prefixes.
#pragma once
#include <string>
#include <vector>

class LogCapture {
public:
    LogCapture();
    // Without the lines that creating a temporary file name writes (they
    // belong to that module and name a different file each time).
    std::vector<std::string> lines() const;
    std::vector<std::string> allLines() const;

private:
    size_t start_ = 0;
};

// The temporary root the launcher uses in these tests, with a trailing backslash.
std::wstring testTempRoot();
// Its entries other than the log file.
std::vector<std::wstring> strayTempFiles();
