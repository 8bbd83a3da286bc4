// Reading the launcher data block: primitive readers over a byte source and
// the block walk itself. No system calls here, so the same code runs in host
// tests and fuzzers; the launcher backs the source with its own file.
#pragma once
#include <cstdint>
#include <string>

#include "base/id_table.h"

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to n bytes at the current position; returns how many were read.
    virtual uint32_t read(void* target, uint32_t n) = 0;
    // Bytes left behind the current position (bounds every allocation).
    virtual uint64_t remaining() const = 0;
    // The system error of the last failed read, 0 when there is none.
    virtual uint32_t lastError() const { return 0; }
};

// Which reader failed; each has its own fatal text.
enum class BlockFailure { None, ReadShort, ReadInt, ReadLong, ReadString, ReadWString, Magic };

struct BlockError {
    BlockFailure failure = BlockFailure::None;
    uint32_t bytesRead = 0;    // of the failing primitive read
    uint32_t systemError = 0;
};

const wchar_t* blockFailureText(BlockFailure failure);

bool readShort(ByteSource& source, int16_t& value, BlockError& error);
bool readInt(ByteSource& source, int32_t& value, BlockError& error);
bool readLong(ByteSource& source, int64_t& value, BlockError& error);
bool readString(ByteSource& source, std::string& value, BlockError& error);
// An odd byte length drops the last byte: only whole code units become text.
bool readWString(ByteSource& source, std::wstring& value, BlockError& error);

// Chooses the locale code once the message section has been read.
class LocaleChooser {
public:
    virtual ~LocaleChooser() = default;
    virtual std::string chooseLocale() = 0;
};

// True when a language set's code applies to the locale: the code is a
// byte-wise, case-sensitive prefix of the locale code.
bool languageSetApplies(const std::string& setCode, const std::string& localeCode);

// Reads the block from the source's current position (the magic first).
// Configuration and messages go into the tables, later duplicates winning;
// language sets that apply override messages in file order.
bool parseLauncherBlock(ByteSource& source, LocaleChooser& locale, IdTable<std::string>& config,
                        IdTable<std::wstring>& messages, BlockError& error);
