// Rules of the included files that need no system call: the name list of
// the configuration and the copy of one file's content in fixed chunks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Result codes of an extraction.
constexpr int kExtractDone = 0;
constexpr int kExtractReadFailed = 1;   // the content ran short
constexpr int kExtractWriteFailed = 2;

// True when the name has a directory part: the text before its first backslash.
bool includedNameDirectory(const std::string& name, std::string& directory);

class CopySource {
public:
    virtual ~CopySource() = default;
    // Reads up to n bytes; false when the read failed.
    virtual bool read(uint8_t* target, uint32_t n, uint32_t& got) = 0;
    virtual uint32_t lastError() const = 0;
};

class CopyTarget {
public:
    virtual ~CopyTarget() = default;
    // Writes up to n bytes; false when the write failed.
    virtual bool write(const uint8_t* data, uint32_t n, uint32_t& written) = 0;
    virtual uint32_t lastError() const = 0;
};

// Copies length bytes through one buffer of kCopyBufferBytes, undoing the
// scramble when asked; kExtractDone, kExtractReadFailed or kExtractWriteFailed.
int copyData(CopySource& source, CopyTarget& target, int64_t length, bool unscramble);
