// The launcher's own executable file: opening it and reading the data block
// appended to it.
#pragma once
#include <windows.h>

#include <cstdint>

#include "base/command_line.h"
#include "config/launcher_data.h"

// File position right after the data block, where the included files begin.
extern uint32_t includedFilesPosition;

// Opens the launcher file for reading; ends the launcher when it cannot.
HANDLE openLauncherFile();
// Leaves the file position at the first byte of the data block.
void seekLauncherData(HANDLE file);
void loadLauncherData(const TokenList& arguments);

// A byte source over an open file handle.
class FileByteSource : public ByteSource {
public:
    explicit FileByteSource(HANDLE file);
    uint32_t read(void* target, uint32_t n) override;
    uint64_t remaining() const override;
    uint32_t lastError() const override { return lastError_; }
    uint32_t position() const;
    void seek(uint32_t position);

private:
    HANDLE file_;
    uint32_t lastError_ = 0;
};

// Ends the launcher with the log line and fatal text of a failed read.
[[noreturn]] void failBlockRead(const BlockError& error);
