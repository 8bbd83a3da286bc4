// What a packed executable carries, its checks (`plmpack verify`) and its description (`plmpack dump`).
// No function here throws; every failure is reported through a bool result and an error text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plmpack/block.h"
#include "plmpack/image.h"

namespace plmpack {

// ---- Inspection ----

// Where the parts of a packed executable lie.
struct ExecutableLayout {
    uint32_t blockOffset = 0;       // the end of the image
    uint64_t blockSize = 0;
    uint64_t includedFilesEnd = 0;  // first byte after the last included file
    uint64_t fileSize = 0;
    bool signature = false;         // the signature entry of the headers is set
    uint32_t certificateOffset = 0;
    uint32_t certificateSize = 0;
};

struct Inspection {
    LauncherConfig config;           // the block and the included files
    std::vector<Resource> resources;
    ExecutableLayout layout;
};

// Reads everything a packed executable carries; fails when the block or the
// included files cannot be read, or the resource directory is damaged.
bool inspectExecutable(const std::vector<uint8_t>& exe, Inspection& out, std::string& error);
// What verifyInspection found out about a signature.
struct SignatureCheck {
    std::string digestAlgorithm;  // "SHA-256", "SHA-1", ...; empty: the file is not signed
    // Who signed, one entry per signature in the certificate table: the
    // certificate's subject and issuer ("C=DE, O=Acme, CN=Acme") and the
    // lower-case hex SHA-256 digest of the certificate (its thumbprint).
    struct Signer {
        std::string subject, issuer, sha256;
    };
    std::vector<Signer> signers;
};

// The checks of `plmpack verify` beyond inspectExecutable: included names the
// launcher can write, and a signature (if any) that ends the file and whose
// image digest is the file's: recomputed the way signing tools do, it must
// equal the digest the signature carries, whose own signature must verify
// with the certificate inside it. Whether that certificate is trusted is not
// checked.
bool verifyInspection(const std::vector<uint8_t>& exe, const Inspection& inspection,
                      std::string& error, SignatureCheck* signature = nullptr);
// Layout and resources as TOML comment lines, for `plmpack dump`.
std::string describeExecutable(const Inspection& inspection);

}  // namespace plmpack
