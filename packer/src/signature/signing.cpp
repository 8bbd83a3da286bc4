#include "signature/signing.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "io/bytes.h"
#include "image/pe_image.h"
#include "signature/signature.h"

namespace plmpack::detail {

namespace {

constexpr uint8_t tagInteger = 0x02, tagBitString = 0x03, tagOctetString = 0x04, tagNull = 0x05,
                  tagOid = 0x06, tagSequence = 0x30, tagSet = 0x31, tagContext0 = 0xA0, tagContext1 = 0xA1,
                  tagContext2 = 0xA2, tagImplicit0 = 0x80, tagBoolean = 0x01;

constexpr char sha256Oid[] = "2.16.840.1.101.3.4.2.1";
constexpr char signedDataOid[] = "1.2.840.113549.1.7.2";
constexpr char contentTypeOid[] = "1.2.840.113549.1.9.3";
constexpr char messageDigestOid[] = "1.2.840.113549.1.9.4";
constexpr char indirectDataOid[] = "1.3.6.1.4.1.311.2.1.4";
constexpr char peImageDataOid[] = "1.3.6.1.4.1.311.2.1.15";
constexpr char statementTypeOid[] = "1.3.6.1.4.1.311.2.1.11";
constexpr char individualSigningOid[] = "1.3.6.1.4.1.311.2.1.21";
constexpr char opusInfoOid[] = "1.3.6.1.4.1.311.2.1.12";
// The RFC 3161 token as an unsigned attribute of the signer.
constexpr char rfc3161TimeStampOid[] = "1.3.6.1.4.1.311.3.3.1";
constexpr char tstInfoOid[] = "1.2.840.113549.1.9.16.1.4";
constexpr char codeSigningOid[] = "1.3.6.1.5.5.7.3.3";
constexpr char anyExtendedKeyUsageOid[] = "2.5.29.37.0";

// WIN_CERTIFICATE revision 2, type PKCS#7.
constexpr uint16_t certificateRevision2 = 0x0200;
constexpr uint16_t certificateTypePkcs7 = 0x0002;
constexpr size_t certificateAlignment = 8;
constexpr size_t directoryEntrySize = 8;
constexpr size_t nonceSize = 8;
constexpr int attemptsPerServer = 2;

using Bytes = std::vector<uint8_t>;

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// DER's SET OF: the elements in the order of their encodings.
Bytes derSetOf(uint8_t tag, std::vector<Bytes> elements) {
    std::sort(elements.begin(), elements.end());
    Bytes value;
    for (const Bytes& e : elements) value.insert(value.end(), e.begin(), e.end());
    return derElement(tag, value);
}

Bytes sha256Algorithm() { return derElement(tagSequence, concat({derOid(sha256Oid), derElement(tagNull, {})})); }

Bytes attribute(const char* oid, const Bytes& value) {
    return derElement(tagSequence, concat({derOid(oid), derElement(tagSet, value)}));
}

// SpcIndirectDataContent: the image digest, named as a PE image's.
Bytes indirectDataContent(const Bytes& imageDigest) {
    // SpcPeImageData: no flags, and the file link every signing tool writes.
    static const char16_t obsolete[] = u"<<<Obsolete>>>";
    Bytes text;
    for (const char16_t* c = obsolete; *c; ++c) {
        text.push_back(static_cast<uint8_t>(*c >> 8));
        text.push_back(static_cast<uint8_t>(*c));
    }
    const Bytes link = derElement(tagContext0, derElement(tagContext2, derElement(tagImplicit0, text)));
    const Bytes imageData = derElement(tagSequence, concat({derElement(tagBitString, {0}), link}));
    const Bytes data = derElement(tagSequence, concat({derOid(peImageDataOid), imageData}));
    const Bytes digestInfo =
        derElement(tagSequence, concat({sha256Algorithm(), derElement(tagOctetString, imageDigest)}));
    return derElement(tagSequence, concat({data, digestInfo}));
}

// The issuer's name and the serial number of a certificate, as DER elements.
bool issuerAndSerial(const Bytes& certificate, Bytes& out) {
    // Certificate { TBSCertificate { [0] version OPTIONAL, serialNumber, signature, issuer, ... } ... }
    DerItem cert, tbs, field, serial, algorithm, issuer;
    DerCursor outer(certificate);
    if (!outer.next(cert, tagSequence) || !DerCursor(cert).next(tbs, tagSequence)) return false;
    DerCursor fields(tbs);
    if (!fields.next(field)) return false;
    if (field.tag == tagContext0 && !fields.next(field)) return false;
    serial = field;
    if (serial.tag != tagInteger || !fields.next(algorithm) || !fields.next(issuer, tagSequence)) return false;
    out = derElement(tagSequence, concat({issuer.bytes(), serial.bytes()}));
    return true;
}

bool sha256Of(const Bytes& data, Bytes& out) {
    static const DigestAlgorithm sha256 = {"SHA-256", sha256Oid};
    return digestRanges(sha256, data, {{0, data.size()}}, out);
}

Bytes randomNonce() {
    std::random_device random;
    Bytes nonce(nonceSize);
    for (uint8_t& b : nonce) b = static_cast<uint8_t>(random());
    nonce[0] = static_cast<uint8_t>((nonce[0] & 0x7F) | 0x01);  // positive, no leading zero byte
    return nonce;
}

// A time stamp over `signatureValue` from the first server that gives one.
bool fetchTimeStamp(const SigningRequest& request, const Bytes& signatureValue, Bytes& token, std::string& error) {
    Bytes imprint;
    if (!sha256Of(signatureValue, imprint)) {
        error = "cannot compute the SHA-256 digest of the signature";
        return false;
    }
    std::string failures;
    for (const std::string& url : request.timestampUrls) {
        for (int attempt = 1; attempt <= attemptsPerServer; ++attempt) {
            if (attempt > 1) std::this_thread::sleep_for(request.retryPause);
            const Bytes nonce = randomNonce();
            Bytes response;
            std::string why;
            if (request.transport(url, timeStampRequest(imprint, nonce), response, why) &&
                timeStampToken(response, imprint, nonce, token, why))
                return true;
            if (attempt == attemptsPerServer) failures += "\n  " + url + ": " + why;
        }
    }
    error = "no time-stamp server gave a time stamp (each was tried " + std::to_string(attemptsPerServer) +
            " times):" + failures;
    return false;
}

// The SignedData of an Authenticode signature over `imageDigest`.
bool signatureMessage(const Bytes& imageDigest, SigningKey& key, const SigningRequest& request, Bytes& out,
                      std::string& error) {
    const Bytes content = indirectDataContent(imageDigest);
    // The signer signs the content's value, without its tag and length.
    DerItem contentItem;
    DerCursor(content).next(contentItem);
    Bytes contentDigest;
    if (!sha256Of(Bytes(contentItem.value(), contentItem.value() + contentItem.length), contentDigest)) {
        error = "cannot compute the SHA-256 digest of the signed content";
        return false;
    }
    const std::vector<Bytes> attributes = {
        attribute(contentTypeOid, derOid(indirectDataOid)),
        attribute(opusInfoOid, derElement(tagSequence, {})),
        attribute(statementTypeOid, derElement(tagSequence, derOid(individualSigningOid))),
        attribute(messageDigestOid, derElement(tagOctetString, contentDigest)),
    };
    Bytes signatureValue;
    if (!key.sign(derSetOf(tagSet, attributes), signatureValue, error)) return false;
    Bytes signerId;
    if (!issuerAndSerial(key.certificate, signerId)) {
        error = "the signing certificate cannot be read (no issuer and serial number)";
        return false;
    }
    Bytes unsignedAttributes;
    if (!request.timestampUrls.empty()) {
        Bytes token;
        if (!fetchTimeStamp(request, signatureValue, token, error)) return false;
        unsignedAttributes = derSetOf(tagContext1, {attribute(rfc3161TimeStampOid, token)});
    }
    const Bytes signatureAlgorithm = derElement(
        tagSequence, concat({derOid(key.signatureOid()), key.nullParameters() ? derElement(tagNull, {}) : Bytes()}));
    const Bytes signerInfo = derElement(
        tagSequence, concat({derElement(tagInteger, {1}), signerId, sha256Algorithm(),
                             derSetOf(tagContext0, attributes), signatureAlgorithm,
                             derElement(tagOctetString, signatureValue), unsignedAttributes}));
    std::vector<Bytes> certificates = key.chain;
    certificates.push_back(key.certificate);
    const Bytes signedData = derElement(
        tagSequence,
        concat({derElement(tagInteger, {1}), derElement(tagSet, sha256Algorithm()),
                derElement(tagSequence, concat({derOid(indirectDataOid), derElement(tagContext0, content)})),
                derSetOf(tagContext0, certificates), derElement(tagSet, signerInfo)}));
    out = derElement(tagSequence, concat({derOid(signedDataOid), derElement(tagContext0, signedData)}));
    return true;
}

}  // namespace

Bytes derElement(uint8_t tag, const Bytes& value) {
    Bytes out{tag};
    const size_t n = value.size();
    if (n < 0x80) {
        out.push_back(static_cast<uint8_t>(n));
    } else {
        Bytes digits;
        for (size_t v = n; v; v >>= 8) digits.insert(digits.begin(), static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(0x80 | digits.size()));
        out.insert(out.end(), digits.begin(), digits.end());
    }
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

Bytes derOid(const std::string& dotted) {
    std::vector<uint64_t> arcs;
    uint64_t arc = 0;
    for (size_t i = 0; i <= dotted.size(); ++i) {
        if (i == dotted.size() || dotted[i] == '.') {
            arcs.push_back(arc);
            arc = 0;
        } else {
            arc = arc * 10 + static_cast<uint64_t>(dotted[i] - '0');
        }
    }
    Bytes value;
    for (size_t i = arcs.size() < 2 ? arcs.size() : 1; i < arcs.size(); ++i) {
        uint64_t v = i == 1 ? arcs[0] * 40 + arcs[1] : arcs[i];
        Bytes base128{static_cast<uint8_t>(v & 0x7F)};
        for (v >>= 7; v; v >>= 7) base128.insert(base128.begin(), static_cast<uint8_t>(0x80 | (v & 0x7F)));
        value.insert(value.end(), base128.begin(), base128.end());
    }
    return derElement(tagOid, value);
}

bool derNext(const uint8_t*& p, const uint8_t* end, DerItem& item) {
    if (p >= end || end - p < 2 || (p[0] & 0x1F) == 0x1F) return false;
    const size_t available = static_cast<size_t>(end - p);
    size_t length = p[1], header = 2;
    if (length & 0x80) {
        const size_t digits = length & 0x7F;
        if (digits == 0 || digits > 4 || available < 2 + digits) return false;
        length = 0;
        for (size_t i = 0; i < digits; ++i) length = length << 8 | p[2 + i];
        header += digits;
    }
    if (length > available - header) return false;
    item.tag = p[0];
    item.header = header;
    item.length = length;
    item.data = p;
    p += header + length;
    return true;
}

Bytes timeStampRequest(const Bytes& imprint, const Bytes& nonce) {
    const Bytes messageImprint = derElement(tagSequence, concat({sha256Algorithm(), derElement(tagOctetString, imprint)}));
    // Version 1, the imprint, the nonce, and the server's certificate in the answer.
    return derElement(tagSequence, concat({derElement(tagInteger, {1}), messageImprint,
                                           derElement(tagInteger, nonce), derElement(tagBoolean, {0xFF})}));
}

bool timeStampToken(const Bytes& response, const Bytes& imprint, const Bytes& nonce, Bytes& token,
                    std::string& error) {
    // TimeStampResp ::= SEQUENCE { status PKIStatusInfo { status INTEGER, ... }, timeStampToken ContentInfo OPTIONAL }
    DerItem resp, status, code, tokenItem;
    DerCursor top(response);
    if (!top.next(resp, tagSequence)) {
        error = "the answer is no time-stamp response";
        return false;
    }
    DerCursor respFields(resp);
    if (!respFields.next(status, tagSequence) || !DerCursor(status).next(code, tagInteger) || code.length != 1) {
        error = "the answer is no time-stamp response";
        return false;
    }
    // 0: granted, 1: granted with modifications.
    if (code.value()[0] > 1) {
        error = "the server refused the request (status " + std::to_string(code.value()[0]) + ")";
        return false;
    }
    if (!respFields.next(tokenItem, tagSequence)) {
        error = "the response carries no time-stamp token";
        return false;
    }
    // ContentInfo { signedData, [0] SignedData { version, digestAlgorithms,
    //   encapContentInfo { tstInfo, [0] OCTET STRING containing TSTInfo }, ... } }
    DerItem type, explicitData, signedData, version, digests, encapsulated, eType, eExplicit, eOctets, info;
    DerCursor contentInfo(tokenItem);
    bool ok = contentInfo.next(type, tagOid) && type.bytes() == derOid(signedDataOid) &&
              contentInfo.next(explicitData, tagContext0) && DerCursor(explicitData).next(signedData, tagSequence);
    DerCursor signedFields(signedData);
    ok = ok && signedFields.next(version) && signedFields.next(digests) && signedFields.next(encapsulated, tagSequence);
    DerCursor encapsulatedFields(encapsulated);
    ok = ok && encapsulatedFields.next(eType, tagOid) && eType.bytes() == derOid(tstInfoOid) &&
         encapsulatedFields.next(eExplicit, tagContext0) && DerCursor(eExplicit).next(eOctets, tagOctetString) &&
         DerCursor(eOctets).next(info, tagSequence);
    // TSTInfo { version, policy, messageImprint, serialNumber, genTime, accuracy?, ordering?, nonce?, ... }
    DerItem infoVersion, policy, infoImprint, serial, genTime, field;
    DerCursor infoFields(info);
    ok = ok && infoFields.next(infoVersion) && infoFields.next(policy) && infoFields.next(infoImprint) &&
         infoFields.next(serial) && infoFields.next(genTime);
    if (!ok) {
        error = "the time-stamp token cannot be read";
        return false;
    }
    const Bytes wanted = derElement(tagSequence, concat({sha256Algorithm(), derElement(tagOctetString, imprint)}));
    // Some servers leave out the algorithm's NULL parameter.
    const Bytes wantedWithoutNull = derElement(
        tagSequence, concat({derElement(tagSequence, derOid(sha256Oid)), derElement(tagOctetString, imprint)}));
    if (infoImprint.bytes() != wanted && infoImprint.bytes() != wantedWithoutNull) {
        error = "the time stamp is for another digest than the one sent";
        return false;
    }
    // The only INTEGER after genTime is the nonce.
    bool nonceFound = false;
    while (infoFields.next(field))
        if (field.tag == tagInteger) nonceFound = field.bytes() == derElement(tagInteger, nonce);
    if (!nonceFound) {
        error = "the time stamp does not answer this request (its nonce differs)";
        return false;
    }
    token = tokenItem.bytes();
    return true;
}

bool checkSigningCertificate(const SigningKey& key, std::time_t now, std::string& error) {
    const auto date = [](std::time_t t) {
        char text[32];
        std::tm tm{};
#ifdef _WIN32
        gmtime_s(&tm, &t);
#else
        gmtime_r(&t, &tm);
#endif
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
        return std::string(text);
    };
    if (now < key.notBefore) {
        error = "the certificate of " + key.subject + " is not valid before " + date(key.notBefore);
        return false;
    }
    if (now > key.notAfter) {
        error = "the certificate of " + key.subject + " expired on " + date(key.notAfter);
        return false;
    }
    if (key.hasExtendedKeyUsage) {
        const auto& u = key.extendedKeyUsages;
        if (std::find(u.begin(), u.end(), codeSigningOid) == u.end() &&
            std::find(u.begin(), u.end(), anyExtendedKeyUsageOid) == u.end()) {
            error = "the certificate of " + key.subject +
                    " is not for code signing (its extended key usage lacks codeSigning, " + codeSigningOid + ")";
            return false;
        }
    }
    return true;
}

bool signImage(Bytes& file, SigningKey& key, const SigningRequest& request, std::string& error) {
    PeImage pe;
    if (!parsePe(file, pe, error)) return false;
    Bytes image = file;
    const size_t entry = pe.dataDirectoryOffset + directoryEntrySize * securityDirectory;
    if (pe.dataDirectoryCount <= static_cast<uint32_t>(securityDirectory) || entry + directoryEntrySize > image.size()) {
        error = "the image has no entry for a certificate table";
        return false;
    }
    uint32_t offset = 0, size = 0;
    if (pe.dataDirectory(file, securityDirectory, offset, size) && (offset || size)) {
        if (!request.replace) {
            error = "the file is already signed: give --replace to sign it again";
            return false;
        }
        if (offset > image.size() || uint64_t(offset) + size != image.size()) {
            error = "the file's signature does not end the file, so it cannot be replaced";
            return false;
        }
        image.resize(offset);
    }
    padTo(image, certificateAlignment);
    set32(image, entry, 0);
    set32(image, entry + 4, 0);
    Bytes digest;
    if (!digestRanges(*digestAlgorithmByOid(sha256Oid), image, imageDigestRanges(pe, image.size()), digest)) {
        error = "cannot compute the SHA-256 digest of the image";
        return false;
    }
    Bytes message;
    if (!signatureMessage(digest, key, request, message, error)) return false;
    const uint64_t tableSize = alignUp(8 + message.size(), certificateAlignment);
    if (image.size() + tableSize > UINT32_MAX) {
        error = "the signed file would be larger than 4 GiB";
        return false;
    }
    const uint32_t tableOffset = static_cast<uint32_t>(image.size());
    put32(image, static_cast<uint32_t>(tableSize));
    put16(image, certificateRevision2);
    put16(image, certificateTypePkcs7);
    image.insert(image.end(), message.begin(), message.end());
    padTo(image, certificateAlignment);
    set32(image, entry, tableOffset);
    set32(image, entry + 4, static_cast<uint32_t>(tableSize));
    set32(image, pe.checksumOffset, peChecksum(image, pe.checksumOffset));
    file.swap(image);
    return true;
}

}  // namespace plmpack::detail
