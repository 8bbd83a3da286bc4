// Reading a zip entry with minizip, from memory through its I/O callbacks.
#include <minizip/unzip.h>

#include <cstring>

#include "io/zip_entry.h"

namespace plmpack::detail {

namespace {

struct Memory {
    const std::vector<uint8_t>* bytes;
    ZPOS64_T position = 0;
};

voidpf ZCALLBACK memoryOpen(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK memoryRead(voidpf, voidpf stream, void* buffer, uLong size) {
    Memory& m = *static_cast<Memory*>(stream);
    const ZPOS64_T left = m.position < m.bytes->size() ? m.bytes->size() - m.position : 0;
    const uLong n = static_cast<uLong>(size < left ? size : left);
    if (n) std::memcpy(buffer, m.bytes->data() + m.position, n);
    m.position += n;
    return n;
}

uLong ZCALLBACK memoryWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK memoryTell(voidpf, voidpf stream) { return static_cast<Memory*>(stream)->position; }

long ZCALLBACK memorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    Memory& m = *static_cast<Memory*>(stream);
    const ZPOS64_T size = m.bytes->size();
    ZPOS64_T base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = m.position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END) base = size;
    if (offset > size || base > size - offset) return -1;
    m.position = base + offset;
    return 0;
}

int ZCALLBACK memoryClose(voidpf, voidpf) { return 0; }

int ZCALLBACK memoryError(voidpf, voidpf) { return 0; }

struct Archive {
    unzFile file;
    ~Archive() {
        if (file) unzClose(file);
    }
};

}  // namespace

ZipEntryRead readZipEntryWithMinizip(const std::vector<uint8_t>& zip, const std::string& name,
                                     std::vector<uint8_t>& out, std::string& error) {
    Memory memory{&zip};
    zlib_filefunc64_def functions{memoryOpen, memoryRead, memoryWrite, memoryTell,
                                  memorySeek, memoryClose, memoryError, &memory};
    Archive archive{unzOpen2_64("memory", &functions)};
    if (!archive.file) {
        error = "it is not a zip archive (no central directory)";
        return ZipEntryRead::damaged;
    }
    const int located = unzLocateFile(archive.file, name.c_str(), 2);
    if (located == UNZ_END_OF_LIST_OF_FILE) return ZipEntryRead::missing;
    unz_file_info64 info{};
    if (located != UNZ_OK ||
        unzGetCurrentFileInfo64(archive.file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        error = "its central directory is damaged";
        return ZipEntryRead::damaged;
    }
    if (info.uncompressed_size > kMaxZipEntryBytes) {
        error = name + " claims " + std::to_string(info.uncompressed_size) + " bytes, more than " +
                std::to_string(kMaxZipEntryBytes);
        return ZipEntryRead::damaged;
    }
    if (unzOpenCurrentFile(archive.file) != UNZ_OK) {
        error = name + " cannot be opened (an unknown compression method or a damaged entry header)";
        return ZipEntryRead::damaged;
    }
    std::vector<uint8_t> content(static_cast<size_t>(info.uncompressed_size));
    const int read = content.empty() ? 0 : unzReadCurrentFile(archive.file, content.data(),
                                                               static_cast<unsigned>(content.size()));
    uint8_t extra = 0;
    const int more = read < 0 ? 0 : unzReadCurrentFile(archive.file, &extra, 1);
    const int closed = unzCloseCurrentFile(archive.file);
    if (read != static_cast<int>(content.size()) || more != 0 || closed != UNZ_OK) {
        error = name + " is damaged (" + (closed == UNZ_CRCERROR ? std::string("its CRC does not match")
                                                                  : std::string("its data cannot be inflated")) +
                ")";
        return ZipEntryRead::damaged;
    }
    out = std::move(content);
    return ZipEntryRead::found;
}

ZipEntryRead readZipEntry(const std::vector<uint8_t>& zip, const std::string& name, std::vector<uint8_t>& out,
                          std::string& error) {
    return readZipEntryWithMinizip(zip, name, out, error);
}

}  // namespace plmpack::detail
