// Owners of the CryptoAPI objects that reading and making a signature both
// hold (Windows builds), so that no early return leaks one.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <memory>

namespace plmpack::detail::cryptoapi {

constexpr DWORD encodings = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

struct MessageCloser {
    void operator()(void* m) const { CryptMsgClose(m); }
};
struct StoreCloser {
    void operator()(void* s) const { CertCloseStore(s, 0); }
};
struct CertificateFreer {
    void operator()(const CERT_CONTEXT* c) const { CertFreeCertificateContext(c); }
};
struct LocalFreer {
    void operator()(void* p) const { LocalFree(p); }
};
using Message = std::unique_ptr<void, MessageCloser>;
using Store = std::unique_ptr<void, StoreCloser>;
using Certificate = std::unique_ptr<const CERT_CONTEXT, CertificateFreer>;

// A provider context: taken over from a caller, or acquired through put().
class Provider {
public:
    explicit Provider(HCRYPTPROV handle = 0) : handle_(handle) {}
    ~Provider() {
        if (handle_) CryptReleaseContext(handle_, 0);
    }
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;
    HCRYPTPROV get() const { return handle_; }
    HCRYPTPROV* put() { return &handle_; }

    // A context without keys that hashes SHA-256, whatever provider a key came in.
    bool acquireVerifyContext() {
        return CryptAcquireContextW(&handle_, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) != FALSE;
    }

private:
    HCRYPTPROV handle_ = 0;
};

}  // namespace plmpack::detail::cryptoapi
