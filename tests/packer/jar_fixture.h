// Small zip archives built in memory for the packer's jar tests: stored or
// deflated entries (zlib), each with its CRC, a central directory and an end
// record, as jar tools write them.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Builds whole zip archives as byte vectors, with no file on disk. makeJar passes a manifest and a
// fixed class entry to makeZip, which writes each entry's local header, name and data into one
// buffer and gathers its directory record in a second. The second buffer goes behind the last
// entry, and the end record closes the archive. All header numbers pass through put, so they share
// one byte order.
struct ZipEntry {
    std::string name;
    std::string content;
    bool deflated = true;
};

// Writes the low `size` bytes of v, lowest first as zip wants them: put(b, 0x04034b50, 4) appends
// 50 4b 03 04, which begins with "PK".
inline void put(std::vector<uint8_t>& b, uint32_t v, int size) {
    for (int i = 0; i < size; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline std::vector<uint8_t> deflateRaw(const std::string& text) {
    z_stream z{};
    // Negative window bits make zlib write bare deflate data without its own header and checksum,
    // the form that zip method 8 holds.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest size one pass can need, so a single deflate call with
    // Z_FINISH ends the stream; the vector is then cut to total_out.
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(text.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::vector<uint8_t> makeZip(const std::vector<ZipEntry>& entries) {
    std::vector<uint8_t> zip, central;
    for (const ZipEntry& e : entries) {
        const std::vector<uint8_t> data =
            e.deflated ? deflateRaw(e.content) : std::vector<uint8_t>(e.content.begin(), e.content.end());
        const uint32_t crc = crc32(0L, reinterpret_cast<const Bytef*>(e.content.data()),
                                   static_cast<uInt>(e.content.size()));
        // Taken before the header is written, so the directory record points at the header's first
        // byte. A first entry "a.txt" stored with one byte takes 30 + 5 + 1 bytes, and the second
        // offset is 36.
        const uint32_t offset = static_cast<uint32_t>(zip.size());
        const uint32_t method = e.deflated ? 8 : 0;
        put(zip, 0x04034b50, 4);
        put(zip, 20, 2);
        put(zip, 0, 2);
        put(zip, method, 2);
        put(zip, 0, 4);  // time and date
        put(zip, crc, 4);
        put(zip, static_cast<uint32_t>(data.size()), 4);
        put(zip, static_cast<uint32_t>(e.content.size()), 4);
        put(zip, static_cast<uint32_t>(e.name.size()), 2);
        // With no extra field the data starts 30 + name length bytes after the offset;
        // jar_test.cpp counts on this when it damages a content byte.
        put(zip, 0, 2);
        zip.insert(zip.end(), e.name.begin(), e.name.end());
        zip.insert(zip.end(), data.begin(), data.end());

        put(central, 0x02014b50, 4);
        put(central, 20, 2);
        put(central, 20, 2);
        put(central, 0, 2);
        put(central, method, 2);
        put(central, 0, 4);
        put(central, crc, 4);
        put(central, static_cast<uint32_t>(data.size()), 4);
        put(central, static_cast<uint32_t>(e.content.size()), 4);
        put(central, static_cast<uint32_t>(e.name.size()), 2);
        put(central, 0, 2);  // extra
        put(central, 0, 2);  // comment
        put(central, 0, 2);  // disk
        put(central, 0, 2);  // internal attributes
        put(central, 0, 4);  // external attributes
        put(central, offset, 4);
        central.insert(central.end(), e.name.begin(), e.name.end());
    }
    const uint32_t centralOffset = static_cast<uint32_t>(zip.size());
    zip.insert(zip.end(), central.begin(), central.end());
    put(zip, 0x06054b50, 4);
    put(zip, 0, 2);
    put(zip, 0, 2);
    put(zip, static_cast<uint32_t>(entries.size()), 2);
    put(zip, static_cast<uint32_t>(entries.size()), 2);
    put(zip, static_cast<uint32_t>(central.size()), 4);
    put(zip, centralOffset, 4);
    // An empty archive comment makes the end record exactly 22 bytes and the last thing in the
    // file, which jar_test.cpp uses to find its signature.
    put(zip, 0, 2);
    return zip;
}

// A jar whose manifest has these lines (CR LF after each), with a class entry beside it.
inline std::vector<uint8_t> makeJar(const std::string& manifest) {
    return makeZip({{"META-INF/MANIFEST.MF", manifest}, {"com/acme/Main.class", std::string("\xca\xfe\xba\xbe", 4)}});
}

}  // namespace testsupport
