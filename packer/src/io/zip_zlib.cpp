// Reading a zip entry with zlib's inflate: the end record, the central
// directory and the entry's local header read here, the data inflated by zlib.
#include <zlib.h>

#include <cctype>

#include "io/zip_entry.h"

namespace plmpack::detail {

namespace {

constexpr uint32_t kEndSignature = 0x06054b50, kCentralSignature = 0x02014b50, kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22, kCentralSize = 46, kLocalSize = 30, kMaxComment = 0xffff;

uint32_t le(const std::vector<uint8_t>& b, size_t at, size_t size) {
    uint32_t v = 0;
    for (size_t i = 0; i < size; ++i) v |= uint32_t(b[at + i]) << (8 * i);
    return v;
}

bool fits(const std::vector<uint8_t>& b, size_t at, size_t size) { return at <= b.size() && b.size() - at >= size; }

bool sameName(const uint8_t* a, size_t size, const std::string& b) {
    if (size != b.size()) return false;
    for (size_t i = 0; i < size; ++i)
        if (std::tolower(a[i]) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

ZipEntryRead damaged(std::string& error, const std::string& what) {
    error = what;
    return ZipEntryRead::damaged;
}

// Exactly out.size() bytes (one byte of room more, so that longer data shows).
bool inflateRaw(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    const size_t expected = out.size();
    out.resize(expected + 1);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const bool whole = inflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out == expected;
    inflateEnd(&z);
    out.resize(expected);
    return whole;
}

}  // namespace

ZipEntryRead readZipEntryWithZlib(const std::vector<uint8_t>& zip, const std::string& name,
                                  std::vector<uint8_t>& out, std::string& error) {
    // The end record: the last signature that leaves room for its comment.
    if (zip.size() < kEndSize) return damaged(error, "it is not a zip archive (no central directory)");
    size_t end = zip.size() - kEndSize;
    const size_t lowest = zip.size() - kEndSize > kMaxComment ? zip.size() - kEndSize - kMaxComment : 0;
    while (le(zip, end, 4) != kEndSignature || end + kEndSize + le(zip, end + 20, 2) != zip.size()) {
        if (end == lowest) return damaged(error, "it is not a zip archive (no central directory)");
        --end;
    }
    const uint32_t count = le(zip, end + 10, 2), size = le(zip, end + 12, 4), offset = le(zip, end + 16, 4);
    if (count == 0xffff || size == 0xffffffff || offset == 0xffffffff)
        return damaged(error, "it is a ZIP64 archive, which is not read here");
    if (size_t(offset) + size > end) return damaged(error, "its central directory lies outside the file");
    // Offsets count from the archive's start, which bytes in front of it
    // (a self-extracting stub, another archive) move: the directory ends
    // where the end record begins, as the JDK's own reader takes it.
    const size_t base = end - (size_t(offset) + size);

    size_t at = base + offset;
    for (uint32_t i = 0; i < count; ++i) {
        if (!fits(zip, at, kCentralSize) || le(zip, at, 4) != kCentralSignature)
            return damaged(error, "its central directory is damaged");
        const uint32_t nameSize = le(zip, at + 28, 2), extra = le(zip, at + 30, 2), comment = le(zip, at + 32, 2);
        if (!fits(zip, at + kCentralSize, size_t(nameSize) + extra + comment))
            return damaged(error, "its central directory is damaged");
        if (!sameName(zip.data() + at + kCentralSize, nameSize, name)) {
            at += kCentralSize + nameSize + extra + comment;
            continue;
        }
        const uint32_t flags = le(zip, at + 8, 2), method = le(zip, at + 10, 2), crc = le(zip, at + 16, 4);
        const uint32_t packed = le(zip, at + 20, 4), unpacked = le(zip, at + 24, 4), local = le(zip, at + 42, 4);
        if (flags & 1) return damaged(error, name + " is encrypted");
        if (method != 0 && method != 8)
            return damaged(error, name + " uses compression method " + std::to_string(method) +
                                      " (only stored and deflated entries are read)");
        if (unpacked > kMaxZipEntryBytes)
            return damaged(error, name + " claims " + std::to_string(unpacked) + " bytes, more than " +
                                      std::to_string(kMaxZipEntryBytes));
        const size_t header = base + local;
        if (!fits(zip, header, kLocalSize) || le(zip, header, 4) != kLocalSignature)
            return damaged(error, name + "'s local header is damaged");
        const size_t data = header + kLocalSize + le(zip, header + 26, 2) + le(zip, header + 28, 2);
        if (!fits(zip, data, packed)) return damaged(error, name + "'s data lies outside the file");
        std::vector<uint8_t> content(unpacked);
        if (method == 0) {
            if (packed != unpacked) return damaged(error, name + " is stored with two different sizes");
            content.assign(zip.begin() + static_cast<std::ptrdiff_t>(data),
                           zip.begin() + static_cast<std::ptrdiff_t>(data + packed));
        } else if (!inflateRaw(zip.data() + data, packed, content)) {
            return damaged(error, name + " is damaged (its data cannot be inflated)");
        }
        if (crc32(0L, content.data(), static_cast<uInt>(content.size())) != crc)
            return damaged(error, name + " is damaged (its CRC does not match)");
        out = std::move(content);
        return ZipEntryRead::found;
    }
    return ZipEntryRead::missing;
}

#ifdef _WIN32
ZipEntryRead readZipEntry(const std::vector<uint8_t>& zip, const std::string& name, std::vector<uint8_t>& out,
                          std::string& error) {
    return readZipEntryWithZlib(zip, name, out, error);
}
#endif

}  // namespace plmpack::detail
