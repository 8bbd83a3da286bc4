#include "signature/signature.h"

#include <algorithm>

namespace plmpack::detail {

namespace {

const DigestAlgorithm digestAlgorithms[] = {
    {"SHA-1", "1.3.14.3.2.26"},
    {"SHA-256", "2.16.840.1.101.3.4.2.1"},
    {"SHA-384", "2.16.840.1.101.3.4.2.2"},
    {"SHA-512", "2.16.840.1.101.3.4.2.3"},
};

const char* failureText(SignatureFailure failure) {
    switch (failure) {
        case SignatureFailure::unreadable: return "the signature is no PKCS#7 SignedData that can be read";
        case SignatureFailure::notAuthenticode:
            return "the signature does not sign an executable image (it holds no Authenticode content)";
        case SignatureFailure::noDigest: return "the signature's Authenticode content has no readable image digest";
        case SignatureFailure::signerMismatch: break;
    }
    return "the signature does not match the digest it carries: the signature was changed after signing";
}

constexpr size_t checksumSize = 4;
constexpr size_t directoryEntrySize = 8;

}  // namespace

const DigestAlgorithm* digestAlgorithmByOid(const std::string& oid) {
    for (const DigestAlgorithm& a : digestAlgorithms)
        if (oid == a.oid) return &a;
    return nullptr;
}

std::vector<ByteRange> imageDigestRanges(const PeImage& pe, uint64_t certificateOffset) {
    // One run from the start to the certificate table: for sections that
    // follow each other without gaps, as linkers and this packer lay them
    // out, this is the headers, the sections in file order and the data after
    // them; a gap, if any, is covered as well.
    const uint64_t entry = pe.dataDirectoryOffset + directoryEntrySize * securityDirectory;
    return {{0, pe.checksumOffset},
            {pe.checksumOffset + checksumSize, entry},
            {entry + directoryEntrySize, certificateOffset}};
}

std::string nameText(const std::vector<NameAttribute>& name) {
    struct ShortName {
        const char* oid;
        const char* name;
    };
    static const ShortName shortNames[] = {
        {"2.5.4.3", "CN"},  {"2.5.4.6", "C"},   {"2.5.4.7", "L"},
        {"2.5.4.8", "ST"},  {"2.5.4.10", "O"},  {"2.5.4.11", "OU"},
        {"2.5.4.5", "serialNumber"}, {"1.2.840.113549.1.9.1", "emailAddress"},
        {"0.9.2342.19200300.100.1.25", "DC"},
    };
    std::string out;
    for (const NameAttribute& a : name) {
        std::string label = a.oid;
        for (const ShortName& s : shortNames)
            if (a.oid == s.oid) label = s.name;
        if (!out.empty()) out += ", ";
        out += label + "=" + a.value;
    }
    return out;
}

std::string certificateSha256(const std::vector<uint8_t>& certificate) {
    static const DigestAlgorithm sha256 = {"SHA-256", "2.16.840.1.101.3.4.2.1"};
    std::vector<uint8_t> digest;
    if (certificate.empty() || !digestRanges(sha256, certificate, {{0, certificate.size()}}, digest)) return "";
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

bool checkImageSignature(const std::vector<uint8_t>& file, const PeImage& pe, uint64_t certificateOffset,
                         const uint8_t* der, size_t size, std::string& algorithmName, SignerText& signer,
                         std::string& error) {
    SignedImageDigest signedDigest;
    SignatureFailure failure;
    if (!readSignedImageDigest(der, size, signedDigest, failure)) {
        error = failureText(failure);
        return false;
    }
    const DigestAlgorithm* algorithm = digestAlgorithmByOid(signedDigest.algorithmOid);
    if (!algorithm) {
        error = "the signature uses the digest algorithm " + signedDigest.algorithmOid +
                ", which verify does not know";
        return false;
    }
    std::vector<uint8_t> digest;
    if (!digestRanges(*algorithm, file, imageDigestRanges(pe, certificateOffset), digest)) {
        error = std::string("cannot compute the ") + algorithm->name + " digest of the image";
        return false;
    }
    if (digest != signedDigest.digest) {
        error = std::string("the image digest (") + algorithm->name +
                ") does not match the one in the signature: the file was changed after signing";
        return false;
    }
    algorithmName = algorithm->name;
    signer.subject = nameText(signedDigest.signerSubject);
    signer.issuer = nameText(signedDigest.signerIssuer);
    signer.sha256 = certificateSha256(signedDigest.signerCertificate);
    return true;
}

}  // namespace plmpack::detail
