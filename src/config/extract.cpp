#include "config/extract.h"

#include "base/config_store.h"
#include "base/elevation.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/process_state.h"
#include "base/scoped_handle.h"
#include "base/text.h"
#include "config/extraction_cache.h"
#include "config/launcher_file.h"
#include "files/paths.h"
#include "files/temp_dir.h"
#include "format/config_keys.h"
#include "format/internal_errors.h"
#include "format/message_ids.h"

uint32_t unextractedPosition = 0;

namespace {

class HandleSource : public CopySource {
public:
    explicit HandleSource(HANDLE file) : file_(file) {}
    bool read(uint8_t* target, uint32_t n, uint32_t& got) override {
        DWORD count = 0;
        BOOL ok = ReadFile(file_, target, n, &count, nullptr);
        error_ = ok ? 0 : GetLastError();
        got = count;
        return ok != 0;
    }
    uint32_t lastError() const override { return error_; }

private:
    HANDLE file_;
    uint32_t error_ = 0;
};

// Takes a skipped file's content without keeping it.
class DiscardTarget : public CopyTarget {
public:
    bool write(const uint8_t*, uint32_t n, uint32_t& written) override {
        written = n;
        return true;
    }
    uint32_t lastError() const override { return 0; }
};

class HandleTarget : public CopyTarget {
public:
    explicit HandleTarget(HANDLE file) : file_(file) {}
    bool write(const uint8_t* data, uint32_t n, uint32_t& written) override {
        DWORD count = 0;
        BOOL ok = WriteFile(file_, data, n, &count, nullptr);
        error_ = ok ? 0 : GetLastError();
        written = count;
        return ok != 0;
    }
    uint32_t lastError() const override { return error_; }

private:
    HANDLE file_;
    uint32_t error_ = 0;
};

}  // namespace

int copyFileData(HANDLE source, HANDLE target, int64_t length, bool unscramble) {
    HandleSource from(source);
    HandleTarget to(target);
    return copyData(from, to, length, unscramble);
}

namespace {
int64_t readRecordLength(HANDLE launcherFile) {
    FileByteSource source(launcherFile);
    BlockError error;
    int64_t length = 0;
    if (!readLong(source, length, error)) failBlockRead(error);
    return length;
}

int writeRecordContent(HANDLE launcherFile, int64_t length, const std::string& path) {
    logLine(L"extracting %S (size: %I64d)", path.c_str(), static_cast<long long>(length));
    if (length <= 0) return kExtractDone;
    ScopedHandle output(
        CreateFileW(longPathFormW(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!output.valid()) fatalMessage(MessageId::internal_error, InternalError::included_file_not_created);
    // The output is closed on every return, so that clean-up at exit can delete a partial file.
    const int code = copyFileData(launcherFile, output.get(), length, true);
    if (launcherTempDirIsCache) stampCachedFile(output.get());
    return code;
}

// One record into the cache folder: kept when the cached file is still the
// one extracted, else written under a temporary name and moved into place.
int cacheRecord(HANDLE launcherFile, const std::string& path, int& written) {
    const int64_t length = readRecordLength(launcherFile);
    if (cachedFileValid(path, length)) {
        FileByteSource source(launcherFile);
        if (length > 0) source.seek(uint32_t(source.position() + uint64_t(length)));
        return kExtractDone;
    }
    const std::string part = cachePartPath(path);
    const int code = writeRecordContent(launcherFile, length, part);
    if (code != kExtractDone) {
        DeleteFileW(longPathFormW(part).c_str());
        return code;
    }
    ++written;
    return length <= 0 || commitCachedFile(part, path) ? kExtractDone : kExtractCacheFailed;
}
}  // namespace

int extractIncludedFile(HANDLE launcherFile, const std::string& path) {
    return writeRecordContent(launcherFile, readRecordLength(launcherFile), path);
}

// Reads past one record, so that the next name finds its own record.
int skipIncludedFile(HANDLE launcherFile) {
    FileByteSource source(launcherFile);
    BlockError error;
    int64_t length = 0;
    if (!readLong(source, length, error)) failBlockRead(error);
    if (length <= 0) return kExtractDone;
    HandleSource from(launcherFile);
    DiscardTarget to;
    return copyData(from, to, length, false);
}

int extractRecords(HANDLE launcherFile, int count, const std::string& names) {
    int handled = 0, written = 0;
    for (const std::string& name : splitList(names)) {
        if (handled >= count) break;
        ++handled;
        // Written by that name, the file would go to a device, or to another name.
        if (isReservedIncludedName(name)) {
            logError(L"skipping included file %S: reserved name", name.c_str());
            const int code = skipIncludedFile(launcherFile);
            if (code != kExtractDone) return code;
            continue;
        }
        std::string directory;
        if (includedNameDirectory(name, directory)) {
            const std::string dirPath = joinPath(launcherTempDir, directory.c_str());
            logLine(L"creating directory %S", dirPath.c_str());
            if (!CreateDirectoryW(longPathFormW(dirPath).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
                logError(L"failed to create directory %S", dirPath.c_str());
            }
        }
        const std::string path = joinPath(launcherTempDir, name.c_str());
        const int code = launcherTempDirIsCache ? cacheRecord(launcherFile, path, written)
                                                : extractIncludedFile(launcherFile, path);
        if (code != kExtractDone) {
            logError(L"Failed to extract %S", path.c_str());
            return code;
        }
    }
    unextractedPosition = FileByteSource(launcherFile).position();
    if (launcherTempDirIsCache) closeExtractionCache(written, handled);
    return kExtractDone;
}

int extractIncludedFiles(bool create) {
    logLine(L"extracting files");
    const int count = getConfigInt(ConfigKey::included_file_count);
    logLine(L"Included files: %d", count);
    if (count == 0) {
        if (create) launcherTempDir.clear();
        return kExtractDone;
    }
    const std::string names = dupConfigString(ConfigKey::included_file_names);
    // An elevated run extracts into its own private folder: the user's other
    // processes can change what the per-user cache holds.
    bool cache = create && getConfigInt(ConfigKey::extraction) == Extraction::cache &&
                 !skipPerUserSource("the extraction cache") && openExtractionCache();
    for (;;) {
        if (create && !cache) createLauncherTempDir();
        ScopedHandle file(openLauncherFile());
        FileByteSource(file.get()).seek(includedFilesPosition);
        const int code = extractRecords(file.get(), count, names);
        if (code == kExtractDone) break;
        if (!cache) return code;
        // Whatever failed in the cache, this run still gets its files: in a directory of its own.
        abandonExtractionCache();
        cache = false;
    }
    logLine(L"extracting files done");
    return kExtractDone;
}
