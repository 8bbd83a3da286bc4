#include "config/launcher_data.h"

#include <cstring>

#include "format/launcher_data_format.h"

namespace {

bool readExact(ByteSource& source, void* target, uint32_t n, BlockFailure failure, BlockError& error) {
    uint32_t got = source.read(target, n);
    if (got == n) return true;
    error.failure = failure;
    error.bytesRead = got;
    error.systemError = source.lastError();
    return false;
}

// Reads a length-prefixed byte run without ever allocating more than the
// source still holds.
bool readCounted(ByteSource& source, std::string& bytes, BlockFailure failure, BlockError& error) {
    int32_t length = 0;
    if (!readInt(source, length, error)) return false;
    if (length < 0 || uint64_t(length) > source.remaining()) {
        error.failure = failure;
        error.bytesRead = 0;
        error.systemError = 0;
        return false;
    }
    bytes.assign(size_t(length), '\0');
    return length == 0 || readExact(source, &bytes[0], uint32_t(length), failure, error);
}

uint32_t littleEndian(const unsigned char* b, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[i];
    return v;
}

}  // namespace

const wchar_t* blockFailureText(BlockFailure failure) {
    switch (failure) {
        case BlockFailure::ReadShort: return L"Internal Error: readShort";
        case BlockFailure::ReadInt: return L"Internal Error: readInt";
        case BlockFailure::ReadLong: return L"Internal Error: readLong";
        case BlockFailure::ReadString: return L"Internal Error: readString";
        case BlockFailure::ReadWString: return L"Internal Error: readWString";
        case BlockFailure::Magic: return L"Internal Error: magic";
        case BlockFailure::None: break;
    }
    return L"";
}

bool readShort(ByteSource& source, int16_t& value, BlockError& error) {
    unsigned char b[2];
    if (!readExact(source, b, 2, BlockFailure::ReadShort, error)) return false;
    value = int16_t(uint16_t(littleEndian(b, 2)));
    return true;
}

bool readInt(ByteSource& source, int32_t& value, BlockError& error) {
    unsigned char b[4];
    if (!readExact(source, b, 4, BlockFailure::ReadInt, error)) return false;
    value = int32_t(littleEndian(b, 4));
    return true;
}

bool readLong(ByteSource& source, int64_t& value, BlockError& error) {
    unsigned char b[8];
    if (!readExact(source, b, 8, BlockFailure::ReadLong, error)) return false;
    value = int64_t(uint64_t(littleEndian(b, 4)) | (uint64_t(littleEndian(b + 4, 4)) << 32));
    return true;
}

bool readString(ByteSource& source, std::string& value, BlockError& error) {
    return readCounted(source, value, BlockFailure::ReadString, error);
}

bool readWString(ByteSource& source, std::wstring& value, BlockError& error) {
    std::string bytes;
    if (!readCounted(source, bytes, BlockFailure::ReadWString, error)) return false;
    value.clear();
    value.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        value.push_back(wchar_t(uint16_t(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8))));
    }
    return true;
}

bool languageSetApplies(const std::string& setCode, const std::string& localeCode) {
    return setCode.size() <= localeCode.size() && localeCode.compare(0, setCode.size(), setCode) == 0;
}

bool parseLauncherBlock(ByteSource& source, LocaleChooser& locale, IdTable<std::string>& config,
                        IdTable<std::wstring>& messages, BlockError& error) {
    int32_t magic = 0;
    if (!readInt(source, magic, error)) return false;
    if (uint32_t(magic) != LauncherData::magic) {
        error.failure = BlockFailure::Magic;
        return false;
    }
    int32_t reserved = 0;
    int64_t blockLength = 0;
    if (!readInt(source, reserved, error) || !readInt(source, reserved, error) ||
        !readLong(source, blockLength, error)) {
        return false;
    }

    int32_t count = 0;
    if (!readInt(source, count, error)) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t id = 0;
        std::string value;
        if (!readInt(source, id, error) || !readString(source, value, error)) return false;
        config[id] = std::move(value);
    }

    if (!readInt(source, count, error)) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t id = 0;
        std::wstring text;
        if (!readInt(source, id, error) || !readWString(source, text, error)) return false;
        messages[id] = std::move(text);
    }

    const std::string localeCode = locale.chooseLocale();

    if (!readInt(source, count, error)) return false;
    for (int32_t set = 0; set < count; ++set) {
        std::string code;
        if (!readString(source, code, error)) return false;
        const bool applies = languageSetApplies(code, localeCode);
        int32_t entries = 0;
        if (!readInt(source, entries, error)) return false;
        for (int32_t i = 0; i < entries; ++i) {
            int32_t id = 0;
            std::wstring text;
            if (!readInt(source, id, error) || !readWString(source, text, error)) return false;
            if (applies) messages[id] = std::move(text);
        }
    }
    return true;
}
