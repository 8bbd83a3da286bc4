// Signing an executable image: the Authenticode signature built over the
// digest verify recomputes, signed with a certificate's key, with an RFC 3161
// time stamp from a time-stamp server. The message is encoded here, the same
// in both builds; the system's cryptography library reads the key and
// certificates and makes the signature value (signing_openssl.cpp,
// signing_cryptoapi.cpp). Not part of the library API.
#pragma once

#include <cstdint>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plmpack::detail {

// Where the signing key comes from. The password is read by the caller (from
// an environment variable or a file) and is never part of a message.
struct SigningCredentials {
    std::string pkcs12Path;                // a PKCS#12 file, or:
    std::string certificatePath, keyPath;  // PEM: the certificate (chain) and its key
    std::string password;
};

// A key that signs, with its certificate and the other certificates that
// came with it (the chain, in the file's order).
class SigningKey {
public:
    virtual ~SigningKey() = default;
    // The signature value over `data` with SHA-256 (PKCS#1 v1.5 for RSA).
    virtual bool sign(const std::vector<uint8_t>& data, std::vector<uint8_t>& out, std::string& error) = 0;
    // The OID of the signature algorithm, as a SignerInfo names it.
    virtual const char* signatureOid() const = 0;
    // Whether the SignerInfo's algorithm carries an explicit NULL parameter.
    virtual bool nullParameters() const = 0;

    std::vector<uint8_t> certificate;                // DER
    std::vector<std::vector<uint8_t>> chain;         // DER, without `certificate`
    // What the certificate says about its use, for the checks before signing.
    std::time_t notBefore = 0, notAfter = 0;
    bool hasExtendedKeyUsage = false;
    std::vector<std::string> extendedKeyUsages;      // OIDs
    std::string subject;                             // for messages
};

// Reads the key and certificates (library specific); the error says what is
// wrong in the user's terms: a wrong password, a key that does not belong to
// the certificate, a file that is no certificate.
std::unique_ptr<SigningKey> loadSigningKey(const SigningCredentials& credentials, std::string& error);

// Refuses a certificate that is outside its validity at `now` or whose
// extended key usage does not allow code signing.
bool checkSigningCertificate(const SigningKey& key, std::time_t now, std::string& error);

// Posts an RFC 3161 request to a time-stamp server and returns the body of
// its answer; the seam the tests replace.
using TimeStampTransport = std::function<bool(const std::string& url, const std::vector<uint8_t>& request,
                                              std::vector<uint8_t>& response, std::string& error)>;
// The plain HTTP client: http:// addresses only, bounded in time and size.
bool postTimeStampRequest(const std::string& url, const std::vector<uint8_t>& request,
                          std::vector<uint8_t>& response, std::string& error);

struct SigningRequest {
    // Time-stamp servers, tried in order, each with one retry; none: no time stamp.
    std::vector<std::string> timestampUrls;
    // Replace a signature the file already has instead of refusing it.
    bool replace = false;
    TimeStampTransport transport = postTimeStampRequest;
    std::chrono::milliseconds retryPause{1000};
};

// Signs the executable image in `file` (in memory): an existing certificate
// table is removed (only with `replace`), the file padded to 8 bytes, the
// signature appended as its certificate table and the checksum set. On
// failure `file` is unchanged.
bool signImage(std::vector<uint8_t>& file, SigningKey& key, const SigningRequest& request, std::string& error);

// ---- DER, shared by the encoder and its tests ----

// One element: tag, length and the value.
std::vector<uint8_t> derElement(uint8_t tag, const std::vector<uint8_t>& value);
std::vector<uint8_t> derOid(const std::string& dotted);
// A cursor over DER elements in [at, end).
struct DerItem {
    uint8_t tag = 0;
    size_t header = 0, length = 0;  // the whole element is header + length bytes
    const uint8_t* data = nullptr;  // the element, from its tag
    const uint8_t* value() const { return data + header; }
    std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(data, data + header + length); }
};
// Reads the next element of [p, end), advances p; false when none fits.
bool derNext(const uint8_t*& p, const uint8_t* end, DerItem& item);
// The elements of a buffer or inside one element, one after the other.
class DerCursor {
public:
    explicit DerCursor(const std::vector<uint8_t>& bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}
    explicit DerCursor(const DerItem& item) : p_(item.value()), end_(item.value() + item.length) {}
    // The next element; false (and `ok()` false from then on) when there is
    // none or its tag is not `tag` (0: any tag).
    bool next(DerItem& item, uint8_t tag = 0) {
        ok_ = ok_ && derNext(p_, end_, item) && (tag == 0 || item.tag == tag);
        return ok_;
    }
    bool ok() const { return ok_; }

private:
    const uint8_t* p_;
    const uint8_t* end_;
    bool ok_ = true;
};

// The RFC 3161 request for the SHA-256 digest of `signatureValue`, with the
// nonce; and the time-stamp token of a response, checked to be granted for
// that digest and nonce.
std::vector<uint8_t> timeStampRequest(const std::vector<uint8_t>& imprint, const std::vector<uint8_t>& nonce);
bool timeStampToken(const std::vector<uint8_t>& response, const std::vector<uint8_t>& imprint,
                    const std::vector<uint8_t>& nonce, std::vector<uint8_t>& token, std::string& error);

}  // namespace plmpack::detail
