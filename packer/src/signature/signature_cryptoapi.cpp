// The signature's digest read with the system's CryptoAPI (Windows builds:
// Debian has no OpenSSL for mingw).
#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <memory>

#include "plmpack/io.h"
#include "signature/cryptoapi_owners.h"
#include "signature/signature.h"

namespace plmpack::detail {

namespace {

using namespace cryptoapi;

// SpcIndirectDataContent: what an Authenticode signature signs.
constexpr char indirectDataOid[] = "1.3.6.1.4.1.311.2.1.4";

class Hash {
public:
    Hash(HCRYPTPROV provider, ALG_ID algorithm) {
        if (provider) CryptCreateHash(provider, algorithm, 0, 0, &handle_);
    }
    ~Hash() {
        if (handle_) CryptDestroyHash(handle_);
    }
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;
    HCRYPTHASH get() const { return handle_; }

private:
    HCRYPTHASH handle_ = 0;
};

struct HashAlgorithm {
    const char* oid;
    ALG_ID id;
};
const HashAlgorithm hashAlgorithms[] = {
    {"1.3.14.3.2.26", CALG_SHA1},
    {"2.16.840.1.101.3.4.2.1", CALG_SHA_256},
    {"2.16.840.1.101.3.4.2.2", CALG_SHA_384},
    {"2.16.840.1.101.3.4.2.3", CALG_SHA_512},
};

bool messageParam(HCRYPTMSG message, DWORD param, std::vector<uint8_t>& out) {
    DWORD size = 0;
    if (!CryptMsgGetParam(message, param, 0, nullptr, &size)) return false;
    out.resize(size);
    if (!CryptMsgGetParam(message, param, 0, out.data(), &size)) return false;
    out.resize(size);
    return true;
}

// Decodes `der` as `type` into memory the caller frees.
template <class T>
std::unique_ptr<T, LocalFreer> decode(LPCSTR type, const BYTE* der, DWORD size) {
    void* result = nullptr;
    DWORD resultSize = 0;
    if (!CryptDecodeObjectEx(encodings, type, der, size, CRYPT_DECODE_ALLOC_FLAG, nullptr, &result, &resultSize))
        return nullptr;
    return std::unique_ptr<T, LocalFreer>(static_cast<T*>(result));
}

// SpcIndirectDataContent ::= SEQUENCE { data, messageDigest DigestInfo }
// DigestInfo ::= SEQUENCE { AlgorithmIdentifier, OCTET STRING }
// AlgorithmIdentifier ::= SEQUENCE { OBJECT IDENTIFIER, parameters }
// (read field by field: not every CryptoAPI decodes AlgorithmIdentifier alone)
bool readDigest(const std::vector<uint8_t>& content, SignedImageDigest& out) {
    const auto fields = decode<CRYPT_SEQUENCE_OF_ANY>(X509_SEQUENCE_OF_ANY, content.data(),
                                                      static_cast<DWORD>(content.size()));
    if (!fields || fields->cValue != 2) return false;
    const auto info = decode<CRYPT_SEQUENCE_OF_ANY>(X509_SEQUENCE_OF_ANY, fields->rgValue[1].pbData,
                                                    fields->rgValue[1].cbData);
    if (!info || info->cValue != 2) return false;
    const auto algorithm = decode<CRYPT_SEQUENCE_OF_ANY>(X509_SEQUENCE_OF_ANY, info->rgValue[0].pbData,
                                                         info->rgValue[0].cbData);
    if (!algorithm || algorithm->cValue < 1) return false;
    const auto oid = decode<LPSTR>(X509_OBJECT_IDENTIFIER, algorithm->rgValue[0].pbData, algorithm->rgValue[0].cbData);
    const auto digest = decode<CRYPT_DATA_BLOB>(X509_OCTET_STRING, info->rgValue[1].pbData, info->rgValue[1].cbData);
    if (!oid || !*oid || !digest) return false;
    out.algorithmOid = *oid;
    out.digest.assign(digest->pbData, digest->pbData + digest->cbData);
    return true;
}

void readName(const CERT_NAME_BLOB& blob, std::vector<NameAttribute>& out) {
    const auto name = decode<CERT_NAME_INFO>(X509_NAME, blob.pbData, blob.cbData);
    for (DWORD i = 0; name && i < name->cRDN; ++i) {
        for (DWORD j = 0; j < name->rgRDN[i].cRDNAttr; ++j) {
            const CERT_RDN_ATTR& a = name->rgRDN[i].rgRDNAttr[j];
            const DWORD n = CertRDNValueToStrW(a.dwValueType, const_cast<CERT_RDN_VALUE_BLOB*>(&a.Value), nullptr, 0);
            std::wstring wide(n, L'\0');
            if (n > 0) CertRDNValueToStrW(a.dwValueType, const_cast<CERT_RDN_VALUE_BLOB*>(&a.Value), &wide[0], n);
            if (!wide.empty() && wide.back() == L'\0') wide.pop_back();
            std::string utf8;
            utf16ToUtf8(std::u16string(wide.begin(), wide.end()), utf8);
            out.push_back({a.pszObjId ? a.pszObjId : "", utf8});
        }
    }
}

// The signer's signature over the content, checked with the signer's
// certificate from the signature itself (no trust); that certificate's
// bytes and names go to `out`.
bool signerSignatureVerifies(HCRYPTMSG message, HCERTSTORE store, SignedImageDigest& out) {
    std::vector<uint8_t> signer;
    if (!messageParam(message, CMSG_SIGNER_CERT_INFO_PARAM, signer)) return false;
    const Certificate certificate(CertGetSubjectCertificateFromStore(
        store, encodings, reinterpret_cast<CERT_INFO*>(signer.data())));
    if (!certificate || !CryptMsgControl(message, 0, CMSG_CTRL_VERIFY_SIGNATURE, certificate->pCertInfo))
        return false;
    out.signerCertificate.assign(certificate->pbCertEncoded,
                                 certificate->pbCertEncoded + certificate->cbCertEncoded);
    readName(certificate->pCertInfo->Subject, out.signerSubject);
    readName(certificate->pCertInfo->Issuer, out.signerIssuer);
    return true;
}

}  // namespace

bool readSignedImageDigest(const uint8_t* der, size_t size, SignedImageDigest& out, SignatureFailure& failure) {
    CRYPT_DATA_BLOB blob{static_cast<DWORD>(size), const_cast<BYTE*>(der)};
    DWORD encoding = 0, contentType = 0, formatType = 0;
    HCERTSTORE rawStore = nullptr;
    HCRYPTMSG rawMessage = nullptr;
    const bool read = size <= MAXDWORD &&
                      CryptQueryObject(CERT_QUERY_OBJECT_BLOB, &blob, CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED,
                                       CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &contentType, &formatType,
                                       &rawStore, &rawMessage, nullptr);
    const Store store(rawStore);
    const Message message(rawMessage);
    if (!read || !message) {
        failure = SignatureFailure::unreadable;
        return false;
    }
    std::vector<uint8_t> innerType, content;
    SignedImageDigest result;
    if (!messageParam(message.get(), CMSG_INNER_CONTENT_TYPE_PARAM, innerType) ||
        std::string(innerType.begin(), std::find(innerType.begin(), innerType.end(), 0)) != indirectDataOid) {
        failure = SignatureFailure::notAuthenticode;
        return false;
    }
    if (!messageParam(message.get(), CMSG_CONTENT_PARAM, content) || !readDigest(content, result)) {
        failure = SignatureFailure::noDigest;
        return false;
    }
    if (!signerSignatureVerifies(message.get(), store.get(), result)) {
        failure = SignatureFailure::signerMismatch;
        return false;
    }
    out = std::move(result);
    return true;
}

std::vector<NameAttribute> certificateSubject(const std::vector<uint8_t>& certificate) {
    const Certificate c(certificate.size() <= MAXDWORD
                            ? CertCreateCertificateContext(encodings, certificate.data(),
                                                           static_cast<DWORD>(certificate.size()))
                            : nullptr);
    std::vector<NameAttribute> out;
    if (c) readName(c->pCertInfo->Subject, out);
    return out;
}

bool digestRanges(const DigestAlgorithm& algorithm, const std::vector<uint8_t>& file,
                  const std::vector<ByteRange>& ranges, std::vector<uint8_t>& out) {
    ALG_ID id = 0;
    for (const HashAlgorithm& a : hashAlgorithms)
        if (std::string(a.oid) == algorithm.oid) id = a.id;
    Provider provider;
    provider.acquireVerifyContext();
    const Hash hash(provider.get(), id);
    bool ok = id != 0 && hash.get() != 0;
    for (const ByteRange& r : ranges) {
        ok = ok && r.begin <= r.end && r.end <= file.size();
        for (uint64_t at = r.begin; ok && at < r.end;) {
            const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(r.end - at, 1u << 30));
            ok = CryptHashData(hash.get(), file.data() + at, chunk, 0) != FALSE;
            at += chunk;
        }
    }
    DWORD size = 0, sizeSize = sizeof size;
    ok = ok && CryptGetHashParam(hash.get(), HP_HASHSIZE, reinterpret_cast<BYTE*>(&size), &sizeSize, 0);
    std::vector<uint8_t> digest(size);
    ok = ok && CryptGetHashParam(hash.get(), HP_HASHVAL, digest.data(), &size, 0);
    if (!ok) return false;
    digest.resize(size);
    out.swap(digest);
    return true;
}

}  // namespace plmpack::detail
