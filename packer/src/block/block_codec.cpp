#include <cstring>
#include <limits>

#include "format/config_keys.h"
#include "format/launcher_data_format.h"
#include "block/included_names.h"
#include "image/pe_image.h"
#include "plmpack/block.h"

namespace plmpack {

using detail::get16;
using detail::get32;
using detail::Reader;

namespace {

void putI32(std::vector<uint8_t>& out, int32_t v) { detail::put32(out, static_cast<uint32_t>(v)); }
void putLength(std::vector<uint8_t>& out, size_t n) {
    putI32(out, static_cast<int32_t>(n));
}

void putNarrow(std::vector<uint8_t>& out, const std::string& s) {
    putLength(out, s.size());
    out.insert(out.end(), s.begin(), s.end());
}

void putUtf16(std::vector<uint8_t>& out, const std::u16string& s) {
    putLength(out, s.size() * 2);
    for (char16_t c : s) detail::put16(out, c);
}

void putMessages(std::vector<uint8_t>& out, const MessageList& messages) {
    putLength(out, messages.size());
    for (const auto& m : messages) {
        putI32(out, m.first);
        putUtf16(out, m.second);
    }
}

// Reads a count and checks that `count` items of at least `minItemSize`
// bytes can fit, so that a garbage count cannot drive allocation.
bool readCount(Reader& r, const char* what, size_t minItemSize, int32_t& count, std::string& error) {
    if (!r.i32(count)) {
        error = std::string("data block ends before the ") + what + " count";
        return false;
    }
    if (count < 0 || static_cast<uint64_t>(count) * minItemSize > r.remaining()) {
        error = std::string("data block has an impossible ") + what + " count " +
                std::to_string(count);
        return false;
    }
    return true;
}

bool readLength(Reader& r, const std::string& what, int32_t& len, std::string& error) {
    if (!r.i32(len)) {
        error = "data block ends inside " + what;
        return false;
    }
    if (len < 0 || static_cast<uint64_t>(len) > r.remaining()) {
        error = "data block has an impossible length " + std::to_string(len) + " in " + what;
        return false;
    }
    return true;
}

bool readMessages(Reader& r, const std::string& where, MessageList& out, std::string& error) {
    int32_t count;
    if (!readCount(r, where.c_str(), 8, count, error)) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t id, len;
        if (!r.i32(id)) {
            error = "data block ends inside " + where;
            return false;
        }
        const std::string what = where + " " + std::to_string(id);
        if (!readLength(r, what, len, error)) return false;
        if (len % 2 != 0) {
            error = "odd UTF-16 byte length " + std::to_string(len) + " in " + what;
            return false;
        }
        const uint8_t* p = r.bytes(static_cast<size_t>(len));
        std::u16string text;
        text.reserve(static_cast<size_t>(len) / 2);
        for (int32_t k = 0; k < len; k += 2) text.push_back(static_cast<char16_t>(get16(p + k)));
        out.emplace_back(id, std::move(text));
    }
    return true;
}

bool parseCount(const std::string& s, uint64_t& value) {
    if (s.empty() || s.size() > 18) return false;
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

std::vector<std::string> splitNames(const std::string& s) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t semi = s.find(';', start);
        parts.push_back(s.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (semi == std::string::npos) return parts;
        start = semi + 1;
    }
}

}  // namespace

std::vector<uint8_t> encodeBlock(const LauncherConfig& config) {
    std::vector<uint8_t> out;
    detail::put32(out, LauncherData::magic);
    putI32(out, 0);
    putI32(out, 0);
    detail::put64(out, 0);  // length, patched below
    putLength(out, config.entries.size());
    for (const auto& e : config.entries) {
        putI32(out, e.first);
        putNarrow(out, e.second);
    }
    putMessages(out, config.messages);
    putLength(out, config.languageSets.size());
    for (const auto& set : config.languageSets) {
        putNarrow(out, set.code);
        putMessages(out, set.messages);
    }
    const int64_t length = static_cast<int64_t>(out.size() - 12);
    detail::set64(out, 12, static_cast<uint64_t>(length));
    return out;
}

std::vector<uint8_t> encodeIncludedFiles(const std::vector<IncludedFile>& files) {
    std::vector<uint8_t> out;
    for (const auto& f : files) {
        detail::put64(out, f.content.size());
        for (uint8_t b : f.content) out.push_back(b ^ LauncherData::scrambleKey);
    }
    return out;
}

std::string includedFilesHash(const std::vector<IncludedFile>& files) {
    const std::string names = detail::joinIncludedNames(files);
    std::vector<uint8_t> bytes(names.begin(), names.end());
    bytes.push_back(0);
    const std::vector<uint8_t> region = encodeIncludedFiles(files);
    bytes.insert(bytes.end(), region.begin(), region.end());
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : sha256(bytes)) {
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    return hex;
}

bool findBlockOffset(const std::vector<uint8_t>& image, uint32_t& offset, std::string& error) {
    using namespace LauncherData;
    const uint64_t size = image.size();
    if (size < peHeaderOffsetField + 4 || image[0] != 'M' || image[1] != 'Z') {
        error = "not an executable: no MZ header";
        return false;
    }
    const uint64_t h = get32(image.data() + peHeaderOffsetField);
    if (h + optionalHeaderSizeOffset + 2 > size) {
        error = "PE header offset " + std::to_string(h) + " lies past the end of the file";
        return false;
    }
    if (std::memcmp(image.data() + h, "PE\0\0", 4) != 0) {
        error = "not an executable: no PE signature at offset " + std::to_string(h);
        return false;
    }
    const uint64_t n = get16(image.data() + h + sectionCountOffset);
    const uint64_t s = get16(image.data() + h + optionalHeaderSizeOffset);
    if (n == 0) {
        error = "executable has no sections";
        return false;
    }
    const uint64_t e = h + s + sectionEntrySize * n - 16;  // same as lastSectionEntryOffset, in 64 bits
    if (e + rawDataPointerOffset + 4 > size) {
        error = "section table (" + std::to_string(n) + " entries) runs past the end of the file";
        return false;
    }
    const uint64_t rawSize = get32(image.data() + e + rawDataSizeOffset);
    const uint64_t rawPointer = get32(image.data() + e + rawDataPointerOffset);
    if (rawSize + rawPointer > std::numeric_limits<uint32_t>::max()) {
        error = "last section ends past 4 GiB";
        return false;
    }
    offset = static_cast<uint32_t>(rawSize + rawPointer);
    return true;
}

bool appendAfterImage(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& tail,
                      std::vector<uint8_t>& out, std::string& error) {
    uint32_t offset;
    if (!findBlockOffset(stub, offset, error)) return false;
    if (offset > stub.size() && offset - stub.size() > detail::maxImagePadding) {
        error = "stub image claims to end at offset " + std::to_string(offset) +
                ", far past its size " + std::to_string(stub.size());
        return false;
    }
    std::vector<uint8_t> result;
    result.reserve(static_cast<size_t>(offset) + tail.size());
    result.insert(result.end(), stub.begin(), stub.begin() + std::min<size_t>(offset, stub.size()));
    result.resize(offset, 0);
    result.insert(result.end(), tail.begin(), tail.end());
    out.swap(result);
    return true;
}

bool buildExecutable(const std::vector<uint8_t>& stub, const LauncherConfig& config,
                     std::vector<uint8_t>& out, std::string& error) {
    if (!config.includedFiles.empty()) {
        // The launcher finds the files only through these two keys.
        const std::string names = detail::joinIncludedNames(config.includedFiles);
        const std::string* count = config.get(ConfigKey::included_file_count);
        const std::string* list = config.get(ConfigKey::included_file_names);
        if (!count || *count != std::to_string(config.includedFiles.size()) || !list ||
            *list != names) {
            error = "keys 2002/2003 do not describe the included files (add them with addIncludedFile)";
            return false;
        }
    }
    std::vector<uint8_t> image;
    if (!config.resources.empty()) {
        detail::PeImage pe;
        std::vector<Resource> resources;
        if (!detail::parsePe(stub, pe, error)) return false;
        if (!readResources(stub, resources, error)) {
            error = "resources of the stub: " + error;
            return false;
        }
        if (!applyResourceSettings(config.resources, pe.machine, resources, error) ||
            !writeResources(stub, resources, image, error))
            return false;
    }
    std::vector<uint8_t> tail = encodeBlock(config);
    const std::vector<uint8_t> files = encodeIncludedFiles(config.includedFiles);
    tail.insert(tail.end(), files.begin(), files.end());
    std::vector<uint8_t> result;
    if (!appendAfterImage(config.resources.empty() ? stub : image, tail, result, error)) return false;
    // Headers a minimal image may lack are left alone; the block rule needs none of them.
    detail::PeImage pe;
    std::string ignored;
    if (detail::parsePe(result, pe, ignored)) {
        // A signature of the stub was cut off with its data; its entry would
        // only make the result look damaged.
        uint32_t offset = 0, size = 0;
        if (pe.dataDirectory(result, detail::securityDirectory, offset, size) && (offset || size)) {
            detail::set32(result, pe.dataDirectoryOffset + 8 * detail::securityDirectory, 0);
            detail::set32(result, pe.dataDirectoryOffset + 8 * detail::securityDirectory + 4, 0);
        }
        detail::set32(result, pe.checksumOffset, detail::peChecksum(result, pe.checksumOffset));
    }
    out.swap(result);
    return true;
}

bool decodeBlock(const uint8_t* data, size_t size, LauncherConfig& out, size_t& blockSize,
                 std::string& error) {
    LauncherConfig config;
    if (size < 20) {
        error = "file ends before the data block header";
        return false;
    }
    if (get32(data) != LauncherData::magic) {
        error = "no launcher data block (magic number missing)";
        return false;
    }
    Reader header(data, size, 12);
    int64_t length;
    header.i64(length);
    if (length < 20 || static_cast<uint64_t>(length) > size - 12) {
        error = "data block length " + std::to_string(length) + " does not fit the file";
        return false;
    }
    const size_t end = 12 + static_cast<size_t>(length);
    Reader r(data, end, 20);

    int32_t count;
    if (!readCount(r, "configuration", 8, count, error)) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t key, len;
        if (!r.i32(key)) {
            error = "data block ends inside the configuration entries";
            return false;
        }
        const std::string what = "configuration key " + std::to_string(key);
        if (!readLength(r, what, len, error)) return false;
        const uint8_t* p = r.bytes(static_cast<size_t>(len));
        config.entries.emplace_back(key, std::string(reinterpret_cast<const char*>(p), len));
    }
    if (!readMessages(r, "message", config.messages, error)) return false;
    if (!readCount(r, "language set", 8, count, error)) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t len;
        const std::string what = "language set " + std::to_string(i + 1);
        if (!readLength(r, what + " code", len, error)) return false;
        LanguageSet set;
        set.code.assign(reinterpret_cast<const char*>(r.bytes(static_cast<size_t>(len))), len);
        if (!readMessages(r, what + " message", set.messages, error)) return false;
        config.languageSets.push_back(std::move(set));
    }
    if (r.remaining() != 0) {
        error = "data block length says " + std::to_string(r.remaining()) +
                " more bytes than its contents use";
        return false;
    }
    blockSize = end;
    out = std::move(config);
    return true;
}

bool decodeExecutable(const std::vector<uint8_t>& exe, LauncherConfig& out, std::string& error) {
    uint32_t offset;
    if (!findBlockOffset(exe, offset, error)) return false;
    if (offset >= exe.size()) {
        error = "no launcher data block: the file ends with its image";
        return false;
    }
    LauncherConfig config;
    size_t blockSize;
    if (!decodeBlock(exe.data() + offset, exe.size() - offset, config, blockSize, error))
        return false;

    const std::string* countText = config.get(ConfigKey::included_file_count);
    if (countText) {
        uint64_t count;
        if (!parseCount(*countText, count)) {
            error = "included file count '" + *countText + "' is not a number";
            return false;
        }
        if (count > 0) {
            const std::string* namesText = config.get(ConfigKey::included_file_names);
            const std::vector<std::string> names =
                namesText ? splitNames(*namesText) : std::vector<std::string>();
            if (names.size() != count) {
                error = "included file count " + *countText + " does not match the " +
                        std::to_string(names.size()) + " names of key 2003";
                return false;
            }
            Reader r(exe.data(), exe.size(), static_cast<size_t>(offset) + blockSize);
            for (const auto& name : names) {
                int64_t len;
                if (!r.i64(len) || len < 0 || static_cast<uint64_t>(len) > r.remaining()) {
                    error = "included file '" + name + "' is cut off";
                    return false;
                }
                const uint8_t* p = r.bytes(static_cast<size_t>(len));
                IncludedFile file{name, std::vector<uint8_t>(p, p + len)};
                for (auto& b : file.content) b ^= LauncherData::scrambleKey;
                config.includedFiles.push_back(std::move(file));
            }
        }
    }
    out = std::move(config);
    return true;
}

}  // namespace plmpack
