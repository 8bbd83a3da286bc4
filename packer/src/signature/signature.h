// Checking an Authenticode signature against the image it signs: the image
// digest recomputed the way signing tools compute it, compared with the
// digest the PKCS#7 signature carries. Whether the signer is trusted is not
// checked. Not part of the library API.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/pe_image.h"

namespace plmpack::detail {

struct DigestAlgorithm {
    const char* name;  // as the user reads it: "SHA-256"
    const char* oid;
};
// The digests a signature may use; nullptr for an unknown OID.
const DigestAlgorithm* digestAlgorithmByOid(const std::string& oid);

// [begin, end) file ranges the image digest covers: everything before the
// certificate table except the checksum field and the certificate table's
// directory entry.
struct ByteRange {
    uint64_t begin, end;
};
std::vector<ByteRange> imageDigestRanges(const PeImage& pe, uint64_t certificateOffset);

// What a signature (one WIN_CERTIFICATE's PKCS#7 SignedData) says about the
// image, read by the system's cryptography library.
// One attribute of a certificate's name: its OID and its value in UTF-8.
struct NameAttribute {
    std::string oid;
    std::string value;
};
struct SignedImageDigest {
    std::string algorithmOid;
    std::vector<uint8_t> digest;
    // The signer's certificate (DER) and its names, as the certificate orders them.
    std::vector<uint8_t> signerCertificate;
    std::vector<NameAttribute> signerSubject;
    std::vector<NameAttribute> signerIssuer;
};
// "C=DE, O=Acme, CN=Acme Code Signing": each attribute with its short name
// (or its OID), in the certificate's order; both builds print the same.
std::string nameText(const std::vector<NameAttribute>& name);
// The subject of a certificate (DER); empty when it cannot be read.
std::vector<NameAttribute> certificateSubject(const std::vector<uint8_t>& certificate);
// Lower-case hex of the SHA-256 digest of the certificate; empty when the
// library cannot compute it.
std::string certificateSha256(const std::vector<uint8_t>& certificate);

// Who signed one signature.
struct SignerText {
    std::string subject, issuer, sha256;
};
// Why a signature could not be read; both libraries report the same cases,
// so that both builds give the same verdicts.
enum class SignatureFailure { unreadable, notAuthenticode, noDigest, signerMismatch };
// Reads the signature and checks that its signer's signature covers the
// digest it carries (with the certificate inside it, without any trust).
bool readSignedImageDigest(const uint8_t* der, size_t size, SignedImageDigest& out, SignatureFailure& failure);
// The digest of the ranges of `file`; false when the library cannot compute it.
bool digestRanges(const DigestAlgorithm& algorithm, const std::vector<uint8_t>& file,
                  const std::vector<ByteRange>& ranges, std::vector<uint8_t>& out);

// The checks of one signature: its digest is the image's. `algorithmName`
// gets the digest's name.
bool checkImageSignature(const std::vector<uint8_t>& file, const PeImage& pe, uint64_t certificateOffset,
                         const uint8_t* der, size_t size, std::string& algorithmName, SignerText& signer,
                         std::string& error);

}  // namespace plmpack::detail
