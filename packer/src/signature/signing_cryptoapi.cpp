// The signing key and its certificates read with the system's CryptoAPI
// (Windows builds). RSA keys only; the signature is made by the AES provider,
// which knows SHA-256 whatever provider the key came in.
#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <memory>

#include "plmpack/io.h"
#include "signature/cryptoapi_owners.h"
#include "signature/signature.h"
#include "signature/signing.h"

namespace plmpack::detail {

namespace {

using namespace cryptoapi;

class KeyHandle {
public:
    ~KeyHandle() {
        if (handle_) CryptDestroyKey(handle_);
    }
    HCRYPTKEY get() const { return handle_; }
    HCRYPTKEY* put() {
        if (handle_) CryptDestroyKey(handle_);
        handle_ = 0;
        return &handle_;
    }

private:
    HCRYPTKEY handle_ = 0;
};

class Hash {
public:
    explicit Hash(HCRYPTPROV provider) { CryptCreateHash(provider, CALG_SHA_256, 0, 0, &handle_); }
    ~Hash() {
        if (handle_) CryptDestroyHash(handle_);
    }
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;
    HCRYPTHASH get() const { return handle_; }

private:
    HCRYPTHASH handle_ = 0;
};

std::string systemError(DWORD code) { return "error " + std::to_string(code); }

bool exportKey(HCRYPTKEY key, DWORD type, std::vector<uint8_t>& out) {
    DWORD size = 0;
    if (!CryptExportKey(key, 0, type, 0, nullptr, &size)) return false;
    out.resize(size);
    if (!CryptExportKey(key, 0, type, 0, out.data(), &size)) return false;
    out.resize(size);
    return true;
}

// The key as a PRIVATEKEYBLOB in a provider of this program's own, which
// lives only as long as the key (nothing is stored in the user's profile).
class CryptoApiKey : public SigningKey {
public:
    bool import(const std::vector<uint8_t>& privateBlob, std::string& error) {
        if (privateBlob.size() >= sizeof(BLOBHEADER))
            keyKind_ = reinterpret_cast<const BLOBHEADER*>(privateBlob.data())->aiKeyAlg == CALG_RSA_SIGN ? AT_SIGNATURE
                                                                                                     : AT_KEYEXCHANGE;
        if (!provider_.acquireVerifyContext() ||
            !CryptImportKey(provider_.get(), privateBlob.data(), static_cast<DWORD>(privateBlob.size()), 0, 0,
                            key_.put())) {
            error = "the key cannot be read (" + systemError(GetLastError()) + ")";
            return false;
        }
        return true;
    }
    // The key's public half equals the certificate's.
    bool matches(const CERT_CONTEXT* certificate) const {
        KeyHandle certificateKey;
        std::vector<uint8_t> mine, theirs;
        return CryptImportPublicKeyInfo(provider_.get(), encodings, &certificate->pCertInfo->SubjectPublicKeyInfo,
                                        certificateKey.put()) &&
               exportKey(key_.get(), PUBLICKEYBLOB, mine) && exportKey(certificateKey.get(), PUBLICKEYBLOB, theirs) &&
               mine.size() > sizeof(BLOBHEADER) && theirs.size() > sizeof(BLOBHEADER) &&
               std::equal(mine.begin() + sizeof(BLOBHEADER), mine.end(), theirs.begin() + sizeof(BLOBHEADER),
                          theirs.end());
    }
    bool sign(const std::vector<uint8_t>& data, std::vector<uint8_t>& out, std::string& error) override {
        const Hash hash(provider_.get());
        DWORD size = 0;
        bool ok = hash.get() && CryptHashData(hash.get(), data.data(), static_cast<DWORD>(data.size()), 0) &&
                  CryptSignHashW(hash.get(), keyKind_, nullptr, 0, nullptr, &size);
        out.resize(size);
        ok = ok && CryptSignHashW(hash.get(), keyKind_, nullptr, 0, out.data(), &size);
        if (!ok) {
            error = "the key cannot sign (" + systemError(GetLastError()) + ")";
            return false;
        }
        // CryptoAPI gives the signature value little-endian.
        out.resize(size);
        std::reverse(out.begin(), out.end());
        return true;
    }
    const char* signatureOid() const override { return "1.2.840.113549.1.1.1"; }
    bool nullParameters() const override { return true; }

private:
    Provider provider_;
    KeyHandle key_;
    DWORD keyKind_ = AT_KEYEXCHANGE;
};

std::time_t timeOf(const FILETIME& t) {
    const uint64_t ticks = uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime;
    constexpr uint64_t unixEpoch = 116444736000000000ull;  // 1970-01-01 in 100 ns since 1601
    return ticks < unixEpoch ? 0 : static_cast<std::time_t>((ticks - unixEpoch) / 10000000ull);
}

std::vector<uint8_t> der(const CERT_CONTEXT* c) {
    return std::vector<uint8_t>(c->pbCertEncoded, c->pbCertEncoded + c->cbCertEncoded);
}

// What the signing checks read from the certificate.
void describe(const CERT_CONTEXT* c, SigningKey& key) {
    key.certificate = der(c);
    key.notBefore = timeOf(c->pCertInfo->NotBefore);
    key.notAfter = timeOf(c->pCertInfo->NotAfter);
    key.subject = nameText(certificateSubject(key.certificate));
    const CERT_EXTENSION* extension =
        CertFindExtension(szOID_ENHANCED_KEY_USAGE, c->pCertInfo->cExtension, c->pCertInfo->rgExtension);
    key.hasExtendedKeyUsage = extension != nullptr;
    void* decoded = nullptr;
    DWORD size = 0;
    if (extension && CryptDecodeObjectEx(encodings, X509_ENHANCED_KEY_USAGE, extension->Value.pbData,
                                         extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &decoded, &size)) {
        const std::unique_ptr<void, LocalFreer> owned(decoded);
        const auto* usage = static_cast<const CERT_ENHKEY_USAGE*>(decoded);
        for (DWORD i = 0; i < usage->cUsageIdentifier; ++i) key.extendedKeyUsages.push_back(usage->rgpszUsageIdentifier[i]);
    }
}

std::unique_ptr<SigningKey> readPkcs12(const SigningCredentials& c, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!readFile(c.pkcs12Path, bytes, error)) return nullptr;
    CRYPT_DATA_BLOB blob{static_cast<DWORD>(bytes.size()), bytes.data()};
    if (bytes.size() > MAXDWORD || !PFXIsPFXBlob(&blob)) {
        error = "'" + c.pkcs12Path + "' is no PKCS#12 file";
        return nullptr;
    }
    std::u16string password16 = u16(c.password);
    std::wstring password(password16.begin(), password16.end());
    SecureZeroMemory(&password16[0], password16.size() * sizeof(char16_t));
    // Exportable, to hand the key to a provider that knows SHA-256; not
    // persisted, where the system knows that flag.
    HCERTSTORE raw = PFXImportCertStore(&blob, password.c_str(), CRYPT_EXPORTABLE | PKCS12_NO_PERSIST_KEY);
    if (!raw) raw = PFXImportCertStore(&blob, password.c_str(), CRYPT_EXPORTABLE);
    const DWORD failure = GetLastError();
    SecureZeroMemory(&password[0], password.size() * sizeof(wchar_t));
    const Store store(raw);
    if (!store) {
        // The file is a PKCS#12 one, so what fails is its password; some
        // systems report no reason at all.
        error = "wrong password for '" + c.pkcs12Path + "'" +
                (failure == ERROR_INVALID_PASSWORD || failure == 0 ? "" : " (or a damaged file: " + systemError(failure) + ")");
        return nullptr;
    }
    auto key = std::make_unique<CryptoApiKey>();
    Certificate signer;
    std::vector<std::vector<uint8_t>> others;
    // The signer is the certificate that has the key.
    for (const CERT_CONTEXT* c2 = nullptr; (c2 = CertEnumCertificatesInStore(store.get(), c2)) != nullptr;) {
        DWORD size = 0;
        if (!signer && (CertGetCertificateContextProperty(c2, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size) ||
                        CertGetCertificateContextProperty(c2, CERT_KEY_CONTEXT_PROP_ID, nullptr, &size)))
            signer.reset(CertDuplicateCertificateContext(c2));
        else
            others.push_back(der(c2));
    }
    if (!signer) {
        error = "'" + c.pkcs12Path + "' holds no key with its certificate";
        return nullptr;
    }
    HCRYPTPROV_OR_NCRYPT_KEY_HANDLE handle = 0;
    DWORD keyKind = 0;
    BOOL mustFree = FALSE;
    if (!CryptAcquireCertificatePrivateKey(signer.get(), CRYPT_ACQUIRE_SILENT_FLAG, nullptr, &handle, &keyKind,
                                           &mustFree)) {
        // A key that was not persisted is held in the certificate's key
        // context, which not every system's acquire call looks at.
        CERT_KEY_CONTEXT context{};
        DWORD size = sizeof context;
        if (CertGetCertificateContextProperty(signer.get(), CERT_KEY_CONTEXT_PROP_ID, &context, &size)) {
            handle = context.hCryptProv;
            keyKind = context.dwKeySpec;
        }
    }
    if (!handle || keyKind == CERT_NCRYPT_KEY_SPEC) {
        error = "the key in '" + c.pkcs12Path + "' cannot be used (" + systemError(GetLastError()) +
                "): the Windows packer signs with RSA keys";
        return nullptr;
    }
    Provider source(mustFree ? handle : 0);
    KeyHandle sourceKey;
    std::vector<uint8_t> privateBlob;
    bool exported = false;
    for (DWORD kind : {keyKind, DWORD(AT_KEYEXCHANGE), DWORD(AT_SIGNATURE)})
        exported = exported || (CryptGetUserKey(handle, kind, sourceKey.put()) &&
                                exportKey(sourceKey.get(), PRIVATEKEYBLOB, privateBlob));
    // The imported key's container, where the system kept one.
    std::vector<uint8_t> info;
    DWORD infoSize = 0;
    if (CertGetCertificateContextProperty(signer.get(), CERT_KEY_PROV_INFO_PROP_ID, nullptr, &infoSize)) {
        info.resize(infoSize);
        CertGetCertificateContextProperty(signer.get(), CERT_KEY_PROV_INFO_PROP_ID, info.data(), &infoSize);
    }
    if (!exported || !key->import(privateBlob, error)) {
        if (error.empty()) error = "the key in '" + c.pkcs12Path + "' cannot be read (" + systemError(GetLastError()) + ")";
        return nullptr;
    }
    SecureZeroMemory(privateBlob.data(), privateBlob.size());
    if (!info.empty()) {
        const auto* p = reinterpret_cast<const CRYPT_KEY_PROV_INFO*>(info.data());
        HCRYPTPROV gone = 0;
        if (p->pwszContainerName && !(p->dwFlags & CRYPT_MACHINE_KEYSET))
            CryptAcquireContextW(&gone, p->pwszContainerName, p->pwszProvName, p->dwProvType, CRYPT_DELETEKEYSET);
    }
    describe(signer.get(), *key);
    for (auto& o : others)
        if (o != key->certificate) key->chain.push_back(std::move(o));
    return key;
}

// The DER of each PEM block labelled `label` in `text`.
std::vector<std::vector<uint8_t>> pemBlocks(const std::string& text, const std::string& label) {
    std::vector<std::vector<uint8_t>> out;
    const std::string begin = "-----BEGIN " + label + "-----", end = "-----END " + label + "-----";
    for (size_t at = text.find(begin); at != std::string::npos; at = text.find(begin, at)) {
        const size_t stop = text.find(end, at);
        if (stop == std::string::npos) break;
        const std::string block = text.substr(at, stop + end.size() - at);
        DWORD size = 0;
        if (CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                                 &size, nullptr, nullptr)) {
            std::vector<uint8_t> bytes(size);
            if (CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER,
                                     bytes.data(), &size, nullptr, nullptr)) {
                bytes.resize(size);
                out.push_back(std::move(bytes));
            }
        }
        at = stop;
    }
    return out;
}

// PrivateKeyInfo ::= SEQUENCE { version, algorithm, privateKey OCTET STRING }: the RSAPrivateKey.
bool rsaKeyOfPkcs8(const std::vector<uint8_t>& pkcs8, std::vector<uint8_t>& out) {
    DerItem info, version, algorithm, algorithmOid, key;
    DerCursor outer(pkcs8);
    if (!outer.next(info, 0x30)) return false;
    DerCursor fields(info);
    if (!fields.next(version) || !fields.next(algorithm, 0x30) || !fields.next(key, 0x04) ||
        !DerCursor(algorithm).next(algorithmOid) || algorithmOid.bytes() != derOid("1.2.840.113549.1.1.1"))
        return false;
    out.assign(key.value(), key.value() + key.length);
    return true;
}

std::unique_ptr<SigningKey> readPem(const SigningCredentials& c, std::string& error) {
    std::vector<uint8_t> certBytes, keyBytes;
    if (!readFile(c.certificatePath, certBytes, error) || !readFile(c.keyPath, keyBytes, error)) return nullptr;
    const auto certificates = pemBlocks(std::string(certBytes.begin(), certBytes.end()), "CERTIFICATE");
    const Certificate signer(certificates.empty() || certificates[0].size() > MAXDWORD
                                 ? nullptr
                                 : CertCreateCertificateContext(encodings, certificates[0].data(),
                                                                static_cast<DWORD>(certificates[0].size())));
    if (!signer) {
        error = "'" + c.certificatePath + "' holds no PEM certificate";
        return nullptr;
    }
    const std::string keyText(keyBytes.begin(), keyBytes.end());
    std::vector<uint8_t> rsa;
    const auto pkcs8 = pemBlocks(keyText, "PRIVATE KEY");
    const auto pkcs1 = pemBlocks(keyText, "RSA PRIVATE KEY");
    if (!pkcs8.empty()) {
        if (!rsaKeyOfPkcs8(pkcs8[0], rsa)) {
            error = "the key '" + c.keyPath + "' is no RSA key: the Windows packer signs with RSA keys";
            return nullptr;
        }
    } else if (!pkcs1.empty()) {
        rsa = pkcs1[0];
    } else {
        error = keyText.find("ENCRYPTED") != std::string::npos
                    ? "the key '" + c.keyPath + "' is encrypted, which the Windows packer does not read in PEM: "
                      "use a PKCS#12 file"
                    : "'" + c.keyPath + "' holds no PEM private key";
        return nullptr;
    }
    void* blob = nullptr;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(encodings, PKCS_RSA_PRIVATE_KEY, rsa.data(), static_cast<DWORD>(rsa.size()),
                             CRYPT_DECODE_ALLOC_FLAG, nullptr, &blob, &size)) {
        error = "the key '" + c.keyPath + "' cannot be read (" + systemError(GetLastError()) + ")";
        return nullptr;
    }
    const std::unique_ptr<void, LocalFreer> owned(blob);
    auto key = std::make_unique<CryptoApiKey>();
    const std::vector<uint8_t> privateBlob(static_cast<uint8_t*>(blob), static_cast<uint8_t*>(blob) + size);
    SecureZeroMemory(blob, size);
    if (!key->import(privateBlob, error)) return nullptr;
    if (!key->matches(signer.get())) {
        error = "the key does not belong to the certificate " + nameText(certificateSubject(der(signer.get())));
        return nullptr;
    }
    describe(signer.get(), *key);
    for (size_t i = 1; i < certificates.size(); ++i) key->chain.push_back(certificates[i]);
    return key;
}

}  // namespace

std::unique_ptr<SigningKey> loadSigningKey(const SigningCredentials& credentials, std::string& error) {
    return credentials.pkcs12Path.empty() ? readPem(credentials, error) : readPkcs12(credentials, error);
}

}  // namespace plmpack::detail
