// Signing without a real key or server: which time-stamp answers are taken,
// the order and retry of the servers, and what the image looks like after
// signing or after a refusal. The signatures themselves are checked by a
// signing tool in signing_test.sh.
#include <gtest/gtest.h>

#include "image/pe_image.h"
#include "io/bytes.h"
#include "signature/signature.h"
#include "signature/signing.h"
#include "test_support.h"

using namespace plmpack::detail;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes seq(std::initializer_list<Bytes> parts) { return derElement(0x30, cat(parts)); }
Bytes integer(Bytes v) { return derElement(0x02, v); }
Bytes octets(Bytes v) { return derElement(0x04, v); }
Bytes sha256Id() { return seq({derOid("2.16.840.1.101.3.4.2.1"), derElement(0x05, {})}); }

// A TimeStampResp as a server writes it, with the parts a test changes.
struct Answer {
    int status = 0;
    Bytes imprint;
    Bytes nonce;
    bool withToken = true;
};
Bytes response(const Answer& a) {
    const Bytes info = seq({integer({1}), derOid("1.2.3.4.1"), seq({sha256Id(), octets(a.imprint)}), integer({7}),
                            derElement(0x18, {'2', '0', '2', '7'}), seq({integer({1})}), integer(a.nonce)});
    const Bytes encapsulated =
        seq({derOid("1.2.840.113549.1.9.16.1.4"), derElement(0xA0, octets(info))});
    const Bytes token = seq({derOid("1.2.840.113549.1.7.2"),
                             derElement(0xA0, seq({integer({3}), derElement(0x31, sha256Id()), encapsulated}))});
    return seq({seq({integer({static_cast<uint8_t>(a.status)})}), a.withToken ? token : Bytes()});
}

// The imprint and nonce of a request, read back.
void requestParts(const Bytes& request, Bytes& imprint, Bytes& nonce) {
    DerItem all, version, messageImprint, nonceItem, algorithm, digest;
    ASSERT_TRUE(DerCursor(request).next(all));
    DerCursor fields(all);
    ASSERT_TRUE(fields.next(version) && fields.next(messageImprint) && fields.next(nonceItem));
    DerCursor imprintFields(messageImprint);
    ASSERT_TRUE(imprintFields.next(algorithm) && imprintFields.next(digest));
    EXPECT_EQ(algorithm.bytes(), sha256Id());
    imprint.assign(digest.value(), digest.value() + digest.length);
    nonce.assign(nonceItem.value(), nonceItem.value() + nonceItem.length);
}

TEST(TimeStampToken, TakesOnlyAGrantedAnswerToThisRequest) {
    const Bytes imprint(32, 0xAB), nonce = {0x11, 0x22, 0x33};
    struct Case {
        const char* name;
        Answer answer;
        const char* error;  // nullptr: taken
    };
    const Case cases[] = {
        {"granted", {0, imprint, nonce}, nullptr},
        {"granted with modifications", {1, imprint, nonce}, nullptr},
        {"rejected", {2, imprint, nonce}, "the server refused the request (status 2)"},
        {"waiting", {3, imprint, nonce}, "the server refused the request (status 3)"},
        {"no token", {0, imprint, nonce, false}, "the response carries no time-stamp token"},
        {"another digest", {0, Bytes(32, 0xAC), nonce}, "the time stamp is for another digest than the one sent"},
        {"another nonce", {0, imprint, {0x11, 0x22, 0x34}}, "the time stamp does not answer this request"},
    };
    for (const Case& c : cases) {
        Bytes token;
        std::string error;
        const bool taken = timeStampToken(response(c.answer), imprint, nonce, token, error);
        EXPECT_EQ(taken, c.error == nullptr) << c.name << ": " << error;
        if (c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        } else {
            // The token is the ContentInfo that follows the status, as sent.
            const Bytes r = response(c.answer);
            DerItem all, status, tokenItem;
            ASSERT_TRUE(DerCursor(r).next(all));
            DerCursor fields(all);
            ASSERT_TRUE(fields.next(status) && fields.next(tokenItem));
            EXPECT_EQ(token, tokenItem.bytes()) << c.name;
        }
    }
    for (const Bytes& junk : {Bytes(), Bytes{0x30, 0x80}, Bytes{'<', 'h', 't', 'm', 'l', '>'}, Bytes{0x30, 0x00}}) {
        Bytes token;
        std::string error;
        EXPECT_FALSE(timeStampToken(junk, imprint, nonce, token, error)) << junk.size();
        EXPECT_EQ(error, "the answer is no time-stamp response");
    }
}

TEST(DerOid, EncodesArcsInBase128) {
    EXPECT_EQ(derOid("1.2.840.113549.1.7.2"), (Bytes{0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02}));
    EXPECT_EQ(derOid("1.3.6.1.4.1.311.3.3.1"), (Bytes{0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x03, 0x03, 0x01}));
    EXPECT_EQ(derOid("2.5.29.37.0"), (Bytes{0x06, 0x04, 0x55, 0x1D, 0x25, 0x00}));
}

// A key that "signs" with a fixed value: enough for the layout and the flow.
class FakeKey : public SigningKey {
public:
    FakeKey() {
        // A certificate reduced to what the SignerInfo reads: serial and issuer.
        certificate = seq({seq({derElement(0xA0, integer({2})), integer({0x05}), seq({derOid("1.2.840.113549.1.1.11")}),
                                seq({derElement(0x31, seq({derOid("2.5.4.3"), derElement(0x0C, {'C', 'A'})}))})})});
    }
    bool sign(const Bytes&, Bytes& out, std::string&) override {
        out.assign(256, 0x5A);
        return true;
    }
    const char* signatureOid() const override { return "1.2.840.113549.1.1.1"; }
    bool nullParameters() const override { return true; }
};

// A transport that answers from a script: one entry a call, "" answers right.
struct ScriptedServers {
    std::vector<std::string> failures;  // per call: empty to grant, otherwise the error
    std::vector<std::string> calls;
    TimeStampTransport transport() {
        return [this](const std::string& url, const Bytes& request, Bytes& out, std::string& error) {
            const size_t n = calls.size();
            calls.push_back(url);
            if (n < failures.size() && !failures[n].empty()) {
                error = failures[n];
                return false;
            }
            Bytes imprint, nonce;
            requestParts(request, imprint, nonce);
            out = response({0, imprint, nonce});
            return true;
        };
    }
};

TEST(SignImage, TriesTheServersInOrderEachWithOneRetry) {
    struct Case {
        const char* name;
        std::vector<std::string> failures;
        std::vector<std::string> calls;
        bool signs;
    };
    const std::vector<std::string> two = {"http://a/", "http://b/"};
    const Case cases[] = {
        {"the first answers", {}, {"http://a/"}, true},
        {"the first answers on its retry", {"busy"}, {"http://a/", "http://a/"}, true},
        {"the second answers", {"down", "down"}, {"http://a/", "http://a/", "http://b/"}, true},
        {"none answers", {"down", "down", "down", "down"}, {"http://a/", "http://a/", "http://b/", "http://b/"}, false},
    };
    for (const Case& c : cases) {
        ScriptedServers servers{c.failures, {}};
        SigningRequest request;
        request.timestampUrls = two;
        request.transport = servers.transport();
        request.retryPause = std::chrono::milliseconds(0);
        FakeKey key;
        Bytes file = testsupport::launcherLikeStub();
        const Bytes before = file;
        std::string error;
        EXPECT_EQ(signImage(file, key, request, error), c.signs) << c.name << ": " << error;
        EXPECT_EQ(servers.calls, c.calls) << c.name;
        if (!c.signs) {
            EXPECT_EQ(file, before) << c.name;
            EXPECT_NE(error.find("http://b/: down"), std::string::npos) << error;
        }
    }
}

TEST(SignImage, AppendsAnAlignedCertificateTableThatEndsTheFile) {
    FakeKey key;
    SigningRequest request;
    // An odd length: the table must start on the next 8-byte boundary.
    Bytes file = testsupport::launcherLikeStub();
    file.insert(file.end(), {1, 2, 3});
    const Bytes unsignedFile = file;
    std::string error;
    ASSERT_TRUE(signImage(file, key, request, error)) << error;
    PeImage pe;
    ASSERT_TRUE(parsePe(file, pe, error)) << error;
    uint32_t offset = 0, size = 0;
    ASSERT_TRUE(pe.dataDirectory(file, securityDirectory, offset, size));
    EXPECT_EQ(offset, alignUp(unsignedFile.size(), 8));
    EXPECT_EQ(uint64_t(offset) + size, file.size());
    EXPECT_EQ(size % 8, 0u);
    EXPECT_EQ(get32(file.data() + offset), size);                  // WIN_CERTIFICATE length
    EXPECT_EQ(get16(file.data() + offset + 4), 0x0200);            // revision 2
    EXPECT_EQ(get16(file.data() + offset + 6), 0x0002);            // PKCS#7
    EXPECT_EQ(get32(file.data() + pe.checksumOffset), peChecksum(file, pe.checksumOffset));
    // Everything before the table is the unsigned file, padded; only the
    // checksum and the table's directory entry differ.
    EXPECT_TRUE(std::equal(unsignedFile.begin() + pe.checksumOffset + 4,
                           unsignedFile.begin() + pe.dataDirectoryOffset + 8 * securityDirectory,
                           file.begin() + pe.checksumOffset + 4));
    EXPECT_TRUE(std::equal(unsignedFile.begin() + pe.dataDirectoryOffset + 8 * securityDirectory + 8,
                           unsignedFile.end(), file.begin() + pe.dataDirectoryOffset + 8 * securityDirectory + 8));

    // Signed again: refused without replace, and with it the old table goes.
    const Bytes signedOnce = file;
    EXPECT_FALSE(signImage(file, key, request, error));
    EXPECT_EQ(error, "the file is already signed: give --replace to sign it again");
    EXPECT_EQ(file, signedOnce);
    request.replace = true;
    ASSERT_TRUE(signImage(file, key, request, error)) << error;
    EXPECT_EQ(file, signedOnce);  // the same key and no time stamp: the same bytes
}

}  // namespace
