// One entry of a zip archive (a jar) held in memory, and the main class its
// manifest names. Two back ends read the archive: minizip on Linux, zlib's
// inflate behind a central-directory reader on Windows (Debian builds no
// minizip for mingw); the host builds both, so that tests and fuzzers reach
// the Windows one natively too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plmpack::detail {

// A manifest larger than this is not a manifest.
constexpr size_t kMaxZipEntryBytes = 1 << 20;

enum class ZipEntryRead { found, missing, damaged };

// The entry `name` of `zip`, its name compared without case (as Java finds
// META-INF/MANIFEST.MF); on `damaged` `error` says what does not fit, and
// `out` is left as it was unless the entry is found. The packer's reader:
// minizip on Linux, zlib on Windows.
ZipEntryRead readZipEntry(const std::vector<uint8_t>& zip, const std::string& name, std::vector<uint8_t>& out,
                          std::string& error);
ZipEntryRead readZipEntryWithZlib(const std::vector<uint8_t>& zip, const std::string& name,
                                  std::vector<uint8_t>& out, std::string& error);
#ifndef _WIN32
ZipEntryRead readZipEntryWithMinizip(const std::vector<uint8_t>& zip, const std::string& name,
                                     std::vector<uint8_t>& out, std::string& error);
#endif

// The value of Main-Class in the main section of a manifest (before its
// first empty line, continuation lines joined); empty when it has none.
std::string manifestMainClass(const std::vector<uint8_t>& manifest);

}  // namespace plmpack::detail
