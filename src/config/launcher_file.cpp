#include "config/launcher_file.h"

#include <string>

#include "base/config_store.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/scoped_handle.h"
#include "config/locale.h"
#include "config/locale_code.h"
#include "files/paths.h"
#include "format/config_keys.h"
#include "format/launcher_data_format.h"
#include "format/product.h"

uint32_t includedFilesPosition = 0;

FileByteSource::FileByteSource(HANDLE file) : file_(file) {}

uint32_t FileByteSource::read(void* target, uint32_t n) {
    DWORD got = 0;
    if (!ReadFile(file_, target, n, &got, nullptr)) {
        lastError_ = GetLastError();
        return 0;
    }
    lastError_ = 0;
    return got;
}

uint64_t FileByteSource::remaining() const {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file_, &size)) return 0;
    uint64_t pos = position();
    return uint64_t(size.QuadPart) > pos ? uint64_t(size.QuadPart) - pos : 0;
}

uint32_t FileByteSource::position() const { return SetFilePointer(file_, 0, nullptr, FILE_CURRENT); }

void FileByteSource::seek(uint32_t position) {
    // Positions are 32-bit: everything the launcher reads lies in the first 2 GiB.
    LONG high = 0;
    SetFilePointer(file_, LONG(position), &high, FILE_BEGIN);
}

void failBlockRead(const BlockError& error) {
    switch (error.failure) {
        case BlockFailure::ReadShort:
        case BlockFailure::ReadLong:
            logLine(L"error %d\n", int(error.systemError));
            break;
        case BlockFailure::ReadInt:
            logLine(L"error %d %d\n", int(error.systemError), int(error.bytesRead));
            break;
        default:
            break;
    }
    fatalError(blockFailureText(error.failure));
}

HANDLE openLauncherFile() {
    const std::wstring& path = getLauncherPathW();
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        logError(L"Could not open %p %d %s", static_cast<void*>(file), int(GetLastError()), path.c_str());
        fatalError(L"Error opening media file.");
    }
    return file;
}

void seekLauncherData(HANDLE file) {
    FileByteSource source(file);
    BlockError error;
    int32_t h = 0;
    int16_t n = 0, s = 0;
    source.seek(LauncherData::peHeaderOffsetField);
    if (!readInt(source, h, error)) failBlockRead(error);
    source.seek(uint32_t(h) + LauncherData::sectionCountOffset);
    if (!readShort(source, n, error)) failBlockRead(error);
    logLine(L"number of sections: %d", int(n));
    source.seek(uint32_t(h) + LauncherData::optionalHeaderSizeOffset);
    if (!readShort(source, s, error)) failBlockRead(error);
    logLine(L"size of optional headers: %d", int(s));
    uint32_t entry = LauncherData::lastSectionEntryOffset(uint32_t(h), uint32_t(uint16_t(s)), uint32_t(uint16_t(n)));
    logLine(L"resSectionTableStart: %d", int(entry));
    int32_t rawSize = 0, rawOffset = 0;
    source.seek(entry + LauncherData::rawDataSizeOffset);
    if (!readInt(source, rawSize, error)) failBlockRead(error);
    source.seek(entry + LauncherData::rawDataPointerOffset);
    if (!readInt(source, rawOffset, error)) failBlockRead(error);
    logLine(L"rawDataSize: %d, rawDataOffset: %d", int(rawSize), int(rawOffset));
    source.seek(uint32_t(rawOffset) + uint32_t(rawSize));
}

namespace {

class ArgumentLocale : public LocaleChooser {
public:
    explicit ArgumentLocale(const TokenList& arguments) : arguments_(arguments) {}
    std::string chooseLocale() override {
        std::string code = determineLocale(arguments_);
        setLocaleParts(code);
        return code;
    }

private:
    const TokenList& arguments_;
};

}  // namespace

void loadLauncherData(const TokenList& arguments) {
    ScopedHandle file(openLauncherFile());
    seekLauncherData(file.get());
    FileByteSource source(file.get());
    ArgumentLocale locale(arguments);
    BlockError error;
    if (!parseLauncherBlock(source, locale, configValues, messageTexts, error)) failBlockRead(error);
    includedFilesPosition = source.position();
    file.reset();
    int appType = getConfigInt(ConfigKey::app_type);
    if (appType != AppType::gui && appType != AppType::dialogsOnly) disableDialogs();
}
