// Feeds arbitrary bytes to both jar readers (zlib's inflate behind the
// packer's own reader of the archive's directory, and minizip) as a jar
// whose manifest is wanted: each must fail cleanly, and when both find the
// manifest they must read the same bytes; the manifest's Main-Class is read
// from whatever was found.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/zip_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using plmpack::detail::ZipEntryRead;
    const std::vector<uint8_t> jar(data, data + size);
    std::vector<uint8_t> byZlib, byMinizip;
    std::string error;
    const ZipEntryRead zlib = plmpack::detail::readZipEntryWithZlib(jar, "META-INF/MANIFEST.MF", byZlib, error);
    const ZipEntryRead minizip =
        plmpack::detail::readZipEntryWithMinizip(jar, "META-INF/MANIFEST.MF", byMinizip, error);
    if (zlib == ZipEntryRead::found && minizip == ZipEntryRead::found && byZlib != byMinizip) __builtin_trap();
    if (byZlib.size() > plmpack::detail::kMaxZipEntryBytes) __builtin_trap();
    (void)plmpack::detail::manifestMainClass(byZlib);
    (void)plmpack::detail::manifestMainClass(jar);
    return 0;
}
