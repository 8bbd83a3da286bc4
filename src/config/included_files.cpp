#include "config/included_files.h"

#include <algorithm>
#include <cstring>

#include "base/limits.h"
#include "base/log.h"
#include "format/launcher_data_format.h"

bool includedNameDirectory(const std::string& name, std::string& directory) {
    size_t slash = name.find('\\');
    if (slash == std::string::npos) return false;
    directory = name.substr(0, slash);
    return true;
}

namespace {

bool isReservedPart(const std::string& part) {
    if (part.empty()) return false;
    if (part.back() == '.' || part.back() == ' ') return true;
    // A device keeps its meaning behind any extension and before trailing blanks.
    std::string base = part.substr(0, part.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : devices) {
        if (base == device) return true;
    }
    if (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0) return false;
    // COM0 to COM9, and COM with a superscript one, two or three (in UTF-8).
    const std::string number = base.substr(3);
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace

bool isReservedIncludedName(const std::string& name) {
    size_t start = 0;
    for (size_t end; (end = name.find('\\', start)) != std::string::npos; start = end + 1) {
        if (isReservedPart(name.substr(start, end - start))) return true;
    }
    return isReservedPart(name.substr(start));
}

namespace {

// Eight bytes at a time: byte by byte, the unscrambling alone took as long as
// reading and writing the data.
void unscrambleBytes(uint8_t* data, size_t size) {
    const uint64_t key = 0x0101010101010101ull * LauncherData::scrambleKey;
    size_t i = 0;
    for (; i + sizeof key <= size; i += sizeof key) {
        uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        word ^= key;
        std::memcpy(data + i, &word, sizeof word);
    }
    for (; i < size; ++i) data[i] ^= LauncherData::scrambleKey;
}

}  // namespace

int copyData(CopySource& source, CopyTarget& target, int64_t length, bool unscramble) {
    std::vector<uint8_t> buffer(kCopyBufferBytes);
    int64_t copied = 0;
    uint32_t lastRead = 0;
    uint32_t readError = 0;
    while (copied < length) {
        const uint32_t want = uint32_t(std::min<int64_t>(length - copied, int64_t(buffer.size())));
        uint32_t got = 0;
        const bool ok = source.read(buffer.data(), want, got);
        got = std::min(got, want);
        lastRead = got;
        readError = ok ? 0 : source.lastError();
        if (!ok || got == 0) break;
        if (unscramble) unscrambleBytes(buffer.data(), got);
        uint32_t done = 0;
        while (done < got) {
            uint32_t written = 0;
            // A write that reports no progress would repeat forever: it counts as failed.
            if (!target.write(buffer.data() + done, got - done, written) || written == 0) {
                logError(L"WriteFile failed %d %d", int(got - done), int(target.lastError()));
                return kExtractWriteFailed;
            }
            done += std::min(written, got - done);
        }
        copied += got;
    }
    if (copied == length) return kExtractDone;
    logError(L"ReadFile failed %d %d %I64d", int(lastRead), int(readError), static_cast<long long>(copied));
    return kExtractReadFailed;
}
