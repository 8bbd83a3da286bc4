// The signing key and its certificates read with OpenSSL (every build but Windows').
#include <climits>
#include <cstring>
#include <memory>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "plmpack/io.h"
#include "signature/signature.h"
#include "signature/signing.h"

namespace plmpack::detail {

namespace {

// Makes a free function part of the deleter's type, so the owners below carry no function pointer
// and release their object on every early return. unique_ptr calls it only for a pointer that is
// not null.
template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
// Frees the certificates together with the stack that holds them; sk_X509_free would release the
// stack alone. Freer wants a function of one argument, hence the wrapper.
void freeCertificates(STACK_OF(X509) * s) { sk_X509_pop_free(s, X509_free); }
void freeUsages(EXTENDED_KEY_USAGE* u) { sk_ASN1_OBJECT_pop_free(u, ASN1_OBJECT_free); }
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Certificates = std::unique_ptr<STACK_OF(X509), Freer<STACK_OF(X509), freeCertificates>>;
using Pkcs12 = std::unique_ptr<PKCS12, Freer<PKCS12, PKCS12_free>>;
using SignContext = std::unique_ptr<EVP_MD_CTX, Freer<EVP_MD_CTX, EVP_MD_CTX_free>>;
using Usages = std::unique_ptr<EXTENDED_KEY_USAGE, Freer<EXTENDED_KEY_USAGE, freeUsages>>;

// Reads the newest entry of the thread's OpenSSL error queue, then empties the queue so that a
// later failure is not explained with this reason. An empty queue gives an empty text.
std::string libraryReason() {
    const unsigned long code = ERR_peek_last_error();
    char text[256] = "";
    if (code) ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return text;
}

// With out null, i2d_X509 allocates the buffer itself, so it is copied and then given back with
// OPENSSL_free. A failed encoding leaves the vector empty.
std::vector<uint8_t> der(X509* certificate) {
    unsigned char* out = nullptr;
    const int n = i2d_X509(certificate, &out);
    std::vector<uint8_t> bytes;
    if (n > 0) bytes.assign(out, out + n);
    OPENSSL_free(out);
    return bytes;
}

// The certificate's time is UTC, so timegm converts it; mktime would shift it by the local time
// zone. A missing or unreadable time becomes 0.
std::time_t timeOf(const ASN1_TIME* t) {
    std::tm tm{};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return 0;
    return timegm(&tm);
}

// Owns the private key. The certificate, chain, dates and usages are inherited fields that
// loadSigningKey fills in after construction.
class OpenSslKey : public SigningKey {
public:
    explicit OpenSslKey(Key key) : key_(std::move(key)) {}

    // Takes the data itself, not its digest, since the SHA-256 is computed here. EVP_DigestSign
    // runs twice: with a null buffer it reports the room needed, then it writes the signature.
    bool sign(const std::vector<uint8_t>& data, std::vector<uint8_t>& out, std::string& error) override {
        const SignContext context(EVP_MD_CTX_new());
        size_t size = 0;
        bool ok = context && EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key_.get()) == 1 &&
                  EVP_DigestSign(context.get(), nullptr, &size, data.data(), data.size()) == 1;
        out.resize(size);
        ok = ok && EVP_DigestSign(context.get(), out.data(), &size, data.data(), data.size()) == 1;
        if (!ok) {
            error = "the key cannot sign: " + libraryReason();
            return false;
        }
        // The first size was an upper bound. An ECDSA signature varies in length from one signing
        // to the next, so the unused tail has to go.
        out.resize(size);
        return true;
    }
    // loadSigningKey lets only RSA and EC keys through, so "not EC" means RSA here and in
    // nullParameters. A further key type would need its own case in both.
    const char* signatureOid() const override {
        return EVP_PKEY_base_id(key_.get()) == EVP_PKEY_EC ? "1.2.840.10045.4.3.2" : "1.2.840.113549.1.1.1";
    }
    bool nullParameters() const override { return EVP_PKEY_base_id(key_.get()) != EVP_PKEY_EC; }

private:
    Key key_;
};

// The password to a PEM key's reader, without copying it anywhere.
int passwordCallback(char* buffer, int size, int, void* user) {
    const std::string& password = *static_cast<const std::string*>(user);
    // A password that does not fit is refused with -1, not cut, as a cut one would fail as if it
    // were wrong. The returned length counts, so no terminator is written.
    if (password.size() > static_cast<size_t>(size)) return -1;
    std::memcpy(buffer, password.data(), password.size());
    return static_cast<int>(password.size());
}

// The memory BIO reads straight from bytes and makes no copy. The caller therefore owns the vector
// and must keep it unchanged for as long as the BIO lives.
Bio fileBio(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    if (!readFile(path, bytes, error)) return nullptr;
    // BIO_new_mem_buf takes its length as an int and treats a negative one as "measure up to the
    // terminator", so larger sizes must stop here.
    if (bytes.size() > INT_MAX) {
        error = "'" + path + "' is too large for a certificate file";
        return nullptr;
    }
    return Bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

bool readPkcs12(const SigningCredentials& c, Key& key, Certificate& certificate, Certificates& chain,
                std::string& error) {
    std::vector<uint8_t> bytes;
    const Bio bio = fileBio(c.pkcs12Path, bytes, error);
    if (!bio) return false;
    const Pkcs12 p12(d2i_PKCS12_bio(bio.get(), nullptr));
    if (!p12) {
        ERR_clear_error();
        error = "'" + c.pkcs12Path + "' is no PKCS#12 file";
        return false;
    }
    // Checking the MAC before parsing gives a wrong password a message of its own. A file without
    // a MAC has nothing to check against and goes on to PKCS12_parse.
    if (PKCS12_mac_present(p12.get()) && PKCS12_verify_mac(p12.get(), c.password.data(),
                                                           static_cast<int>(c.password.size())) != 1) {
        ERR_clear_error();
        error = "wrong password for '" + c.pkcs12Path + "'";
        return false;
    }
    EVP_PKEY* k = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* ca = nullptr;
    bool parsed = PKCS12_parse(p12.get(), c.password.c_str(), &k, &cert, &ca) == 1;
    // Only an unsupported algorithm is worth a second try. Any other error stays in the queue,
    // where libraryReason finds it below.
    if (!parsed && ERR_GET_REASON(ERR_peek_last_error()) == ERR_R_UNSUPPORTED) {
        // Files exported by older tools encrypt with RC2 or DES, which only
        // OpenSSL's legacy provider knows; loaded for this file, beside the default one.
        ERR_clear_error();
        // Once a provider is loaded by name, OpenSSL no longer loads the default one by itself, so
        // both are asked for; the retry needs the default's algorithms too.
        if (OSSL_PROVIDER_load(nullptr, "legacy") && OSSL_PROVIDER_load(nullptr, "default"))
            parsed = PKCS12_parse(p12.get(), c.password.c_str(), &k, &cert, &ca) == 1;
    }
    if (!parsed) {
        error = "cannot read '" + c.pkcs12Path + "': " + libraryReason();
        return false;
    }
    // The owners take over before the check, so a key without a certificate, or the reverse, is
    // still freed. The file may hold no further certificates; chain is then null.
    key.reset(k);
    certificate.reset(cert);
    chain.reset(ca);
    if (!key || !certificate) {
        error = "'" + c.pkcs12Path + "' holds no key with its certificate";
        return false;
    }
    return true;
}

// The first certificate in the file counts as the signer's and the others become the chain in file
// order: three blocks give one certificate and a chain of two.
bool readPem(const SigningCredentials& c, Key& key, Certificate& certificate, Certificates& chain,
             std::string& error) {
    std::vector<uint8_t> certBytes, keyBytes;
    const Bio certBio = fileBio(c.certificatePath, certBytes, error);
    if (!certBio) return false;
    chain.reset(sk_X509_new_null());
    // Each call reads on from where the last one stopped and passes over blocks of other kinds.
    for (X509* x; (x = PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr)) != nullptr;) {
        if (!certificate)
            certificate.reset(x);
        else
            sk_X509_push(chain.get(), x);
    }
    // The loop ends on a failed read, even at the plain end of the file, so the queue holds an
    // error that must not be taken for the reason of a later failure.
    ERR_clear_error();
    if (!certificate) {
        error = "'" + c.certificatePath + "' holds no PEM certificate";
        return false;
    }
    // The key may sit in the same file as the certificate: the file is read afresh, and the reader
    // skips blocks that are no private key.
    const Bio keyBio = fileBio(c.keyPath, keyBytes, error);
    if (!keyBio) return false;
    std::string password = c.password;
    key.reset(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, passwordCallback, &password));
    OPENSSL_cleanse(&password[0], password.size());
    if (!key) {
        // The word stands in the header of an encrypted PKCS#8 key and in the Proc-Type line of
        // the older PEM form, so it tells a password problem from a file with no key.
        const bool encrypted = std::string(keyBytes.begin(), keyBytes.end()).find("ENCRYPTED") != std::string::npos;
        ERR_clear_error();
        error = encrypted ? "wrong password for the key '" + c.keyPath + "'"
                          : "'" + c.keyPath + "' holds no PEM private key";
        return false;
    }
    return true;
}

// The subject as verify prints it: "O=Acme, CN=Acme Code Signing".
std::string subjectText(X509* certificate) { return nameText(certificateSubject(der(certificate))); }

}  // namespace

// A PKCS#12 path takes precedence; without one the PEM pair is read. Whatever fails, the result is
// null with error set, and the local owners free what was already read.
std::unique_ptr<SigningKey> loadSigningKey(const SigningCredentials& credentials, std::string& error) {
    ERR_clear_error();
    Key key;
    Certificate certificate;
    Certificates chain;
    if (!(credentials.pkcs12Path.empty() ? readPem(credentials, key, certificate, chain, error)
                                         : readPkcs12(credentials, key, certificate, chain, error)))
        return nullptr;
    if (X509_check_private_key(certificate.get(), key.get()) != 1) {
        ERR_clear_error();
        error = "the key does not belong to the certificate " + subjectText(certificate.get());
        return nullptr;
    }
    // Must be read before the key is moved into the OpenSslKey below, which leaves the local owner
    // empty.
    const int type = EVP_PKEY_base_id(key.get());
    if (type != EVP_PKEY_RSA && type != EVP_PKEY_EC) {
        error = "the key is neither RSA nor EC, which Authenticode signatures use";
        return nullptr;
    }
    auto out = std::make_unique<OpenSslKey>(std::move(key));
    out->certificate = der(certificate.get());
    // The signer's certificate may be repeated among the others, so it is compared by its DER
    // bytes and left out. The chain then holds only the further certificates.
    for (int i = 0; chain && i < sk_X509_num(chain.get()); ++i) {
        std::vector<uint8_t> c = der(sk_X509_value(chain.get(), i));
        if (c != out->certificate) out->chain.push_back(std::move(c));
    }
    out->notBefore = timeOf(X509_get0_notBefore(certificate.get()));
    out->notAfter = timeOf(X509_get0_notAfter(certificate.get()));
    int critical = 0;
    const Usages usages(static_cast<EXTENDED_KEY_USAGE*>(
        X509_get_ext_d2i(certificate.get(), NID_ext_key_usage, &critical, nullptr)));
    // Tells a certificate without the extension from one whose list merely lacks a usage; the
    // empty vector alone would look the same for both.
    out->hasExtendedKeyUsage = usages != nullptr;
    for (int i = 0; usages && i < sk_ASN1_OBJECT_num(usages.get()); ++i) {
        char oid[128];
        // The final 1 asks for the dotted number in place of a name, so the text does not depend
        // on which names OpenSSL knows.
        if (OBJ_obj2txt(oid, sizeof oid, sk_ASN1_OBJECT_value(usages.get(), i), 1) > 0)
            out->extendedKeyUsages.push_back(oid);
    }
    out->subject = subjectText(certificate.get());
    ERR_clear_error();
    return out;
}

}  // namespace plmpack::detail
