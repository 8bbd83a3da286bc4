// The signature's digest read with OpenSSL (every build but Windows').
#include <climits>
#include <memory>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include "signature/signature.h"

namespace plmpack::detail {

namespace {

template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
void freeTypes(STACK_OF(ASN1_TYPE) * s) { sk_ASN1_TYPE_pop_free(s, ASN1_TYPE_free); }
using Pkcs7 = std::unique_ptr<PKCS7, Freer<PKCS7, PKCS7_free>>;
using Sequence = std::unique_ptr<STACK_OF(ASN1_TYPE), Freer<STACK_OF(ASN1_TYPE), freeTypes>>;
using DigestInfo = std::unique_ptr<X509_SIG, Freer<X509_SIG, X509_SIG_free>>;
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using Object = std::unique_ptr<ASN1_OBJECT, Freer<ASN1_OBJECT, ASN1_OBJECT_free>>;
using HashContext = std::unique_ptr<EVP_MD_CTX, Freer<EVP_MD_CTX, EVP_MD_CTX_free>>;

// SpcIndirectDataContent: what an Authenticode signature signs.
constexpr char indirectDataOid[] = "1.3.6.1.4.1.311.2.1.4";

std::string oidText(const ASN1_OBJECT* object) {
    char text[128];
    const int n = OBJ_obj2txt(text, sizeof text, object, 1);
    return n > 0 && static_cast<size_t>(n) < sizeof text ? std::string(text, static_cast<size_t>(n)) : "";
}

void readName(const X509_NAME* name, std::vector<NameAttribute>& out) {
    for (int i = 0; name && i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        unsigned char* utf8 = nullptr;
        const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry));
        out.push_back({oidText(X509_NAME_ENTRY_get_object(entry)),
                       n >= 0 && utf8 ? std::string(reinterpret_cast<char*>(utf8), static_cast<size_t>(n)) : ""});
        OPENSSL_free(utf8);
    }
}

// The certificate of the (first) signer, whose signature verify just checked.
void readSigner(PKCS7* p7, SignedImageDigest& out) {
    STACK_OF(X509)* signers = PKCS7_get0_signers(p7, nullptr, 0);
    X509* certificate = signers && sk_X509_num(signers) > 0 ? sk_X509_value(signers, 0) : nullptr;
    if (certificate) {
        unsigned char* der = nullptr;
        const int n = i2d_X509(certificate, &der);
        if (n > 0) out.signerCertificate.assign(der, der + n);
        OPENSSL_free(der);
        readName(X509_get_subject_name(certificate), out.signerSubject);
        readName(X509_get_issuer_name(certificate), out.signerIssuer);
    }
    sk_X509_free(signers);
    ERR_clear_error();
}

bool readDigest(const PKCS7* p7, const ASN1_STRING*& content, SignedImageDigest& out, SignatureFailure& failure) {
    const PKCS7* inner = p7->d.sign->contents;
    if (!inner || oidText(inner->type) != indirectDataOid || !inner->d.other ||
        inner->d.other->type != V_ASN1_SEQUENCE) {
        failure = SignatureFailure::notAuthenticode;
        return false;
    }
    // SpcIndirectDataContent ::= SEQUENCE { data, messageDigest DigestInfo }
    content = inner->d.other->value.sequence;
    const unsigned char* p = content->data;
    const Sequence fields(d2i_ASN1_SEQUENCE_ANY(nullptr, &p, content->length));
    const ASN1_TYPE* digestField = fields && sk_ASN1_TYPE_num(fields.get()) == 2 ? sk_ASN1_TYPE_value(fields.get(), 1)
                                                                                : nullptr;
    DigestInfo info;
    if (digestField && digestField->type == V_ASN1_SEQUENCE) {
        const unsigned char* q = digestField->value.sequence->data;
        info.reset(d2i_X509_SIG(nullptr, &q, digestField->value.sequence->length));
    }
    if (!info) {
        failure = SignatureFailure::noDigest;
        return false;
    }
    const X509_ALGOR* algorithm = nullptr;
    const ASN1_OCTET_STRING* digest = nullptr;
    X509_SIG_get0(info.get(), &algorithm, &digest);
    const ASN1_OBJECT* algorithmOid = nullptr;
    X509_ALGOR_get0(&algorithmOid, nullptr, nullptr, algorithm);
    out.algorithmOid = oidText(algorithmOid);
    out.digest.assign(digest->data, digest->data + digest->length);
    return true;
}

}  // namespace

bool readSignedImageDigest(const uint8_t* der, size_t size, SignedImageDigest& out, SignatureFailure& failure) {
    ERR_clear_error();
    const unsigned char* p = der;
    const Pkcs7 p7(size <= LONG_MAX ? d2i_PKCS7(nullptr, &p, static_cast<long>(size)) : nullptr);
    if (!p7 || !PKCS7_type_is_signed(p7.get()) || !p7->d.sign) {
        failure = SignatureFailure::unreadable;
        return false;
    }
    const ASN1_STRING* content = nullptr;
    SignedImageDigest result;
    if (!readDigest(p7.get(), content, result, failure)) return false;
    // The signer signed the content's value, without its tag and length.
    long length = 0;
    int tag = 0, type = 0;
    const unsigned char* value = content->data;
    const int flags = ASN1_get_object(&value, &length, &tag, &type, content->length);
    // Behind a filter: PKCS7_verify copies a memory BIO it is given, and
    // loses the copy when the signature cannot be read.
    Bio signedBytes((flags & 0x80) ? nullptr : BIO_new(BIO_f_null()));
    BIO* bytes = signedBytes ? BIO_new_mem_buf(value, static_cast<int>(length)) : nullptr;
    if (bytes) BIO_push(signedBytes.get(), bytes);
    if (!bytes ||
        PKCS7_verify(p7.get(), nullptr, nullptr, signedBytes.get(), nullptr, PKCS7_NOVERIFY) != 1) {
        ERR_clear_error();
        failure = SignatureFailure::signerMismatch;
        return false;
    }
    readSigner(p7.get(), result);
    out = std::move(result);
    return true;
}

std::vector<NameAttribute> certificateSubject(const std::vector<uint8_t>& certificate) {
    const unsigned char* p = certificate.data();
    X509* x = certificate.size() <= LONG_MAX ? d2i_X509(nullptr, &p, static_cast<long>(certificate.size())) : nullptr;
    std::vector<NameAttribute> out;
    if (x) readName(X509_get_subject_name(x), out);
    X509_free(x);
    ERR_clear_error();
    return out;
}

bool digestRanges(const DigestAlgorithm& algorithm, const std::vector<uint8_t>& file,
                  const std::vector<ByteRange>& ranges, std::vector<uint8_t>& out) {
    const Object oid(OBJ_txt2obj(algorithm.oid, 1));
    const EVP_MD* md = oid ? EVP_get_digestbyobj(oid.get()) : nullptr;
    const HashContext context(EVP_MD_CTX_new());
    bool ok = md && context && EVP_DigestInit_ex(context.get(), md, nullptr) == 1;
    for (const ByteRange& r : ranges)
        ok = ok && r.begin <= r.end && r.end <= file.size() &&
             EVP_DigestUpdate(context.get(), file.data() + r.begin, static_cast<size_t>(r.end - r.begin)) == 1;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    ok = ok && EVP_DigestFinal_ex(context.get(), digest, &length) == 1;
    if (!ok) {
        ERR_clear_error();
        return false;
    }
    out.assign(digest, digest + length);
    return true;
}

}  // namespace plmpack::detail
