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
constexpr int kExtractCacheFailed = 3;  // a cached file could not take its place

// True when the name has a directory part: the text before its first backslash.
bool includedNameDirectory(const std::string& name, std::string& directory);
// True when a part of the name (between backslashes) is one that Windows
// does not keep as a file: a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1
// to LPT9, in any case, with or without an extension), or one ending in a
// dot or a blank, which the platform drops. Such a file is not extracted.
bool isReservedIncludedName(const std::string& name);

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
