/*
 * Turns the signing options of the command line into a loaded, checked key and uses it to sign a
 * packed executable in memory. SigningOptions binds its fields to a CLI11 command; after the
 * parse, prepareSigning tests their combination and fills a PreparedSigning, which
 * signPackedExecutable then needs. Failures come back as false with a text in error. The
 * executable itself is neither read from disk nor written here; the caller does both.
 */
#include "cli/signing_options.h"

#include <cstdlib>
#include <ctime>

#include "plmpack/examine.h"
#include "plmpack/io.h"

namespace plmpack::cli {

namespace {

// The first line of a password file, without its line end.
bool readPasswordFile(const std::string& path, std::string& password, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes, error)) return false;
    password.assign(bytes.begin(), bytes.end());
    // Either character ends the line, so files with Windows and Unix line ends give the same
    // password: "abc\r\nxyz" becomes "abc". Blanks are kept, and an empty first line gives an
    // empty password.
    const size_t end = password.find_first_of("\r\n");
    if (end != std::string::npos) password.resize(end);
    return true;
}

}  // namespace

void SigningOptions::declare(CLI::App& command, const std::string& group, bool withReplace) {
    command.add_option("--pkcs12", pkcs12, "PKCS#12 file (.p12, .pfx) with the key and its certificate chain")
        ->group(group);
    command.add_option("--cert", certificate, "PEM certificate (the signer first, then its chain); with --key")
        ->group(group);
    command.add_option("--key", key, "PEM private key of --cert")->group(group);
    command.add_option("--password-env", passwordEnv,
                       "Environment variable that holds the password of the PKCS#12 file or the key")
        ->group(group);
    command.add_option("--password-file", passwordFile, "File whose first line is that password")->group(group);
    // A vector option of CLI11 takes all the values that follow it. Limiting it to one per use
    // keeps the executable in "--timestamp URL app.exe" from being read as a second server.
    command.add_option("--timestamp", timestamps,
                       "RFC 3161 time-stamp server (http://); may be given more than once: tried in order, "
                       "each with one retry")
        ->allow_extra_args(false)
        ->group(group);
    if (withReplace)
        command.add_flag("--replace", replace, "Replace a signature the file already has")->group(group);
}

// Tells build whether a signing option was used without --sign. A new option has to be added here
// as well, or it would be ignored silently.
bool SigningOptions::given() const {
    return !pkcs12.empty() || !certificate.empty() || !key.empty() || !passwordEnv.empty() ||
           !passwordFile.empty() || !timestamps.empty() || replace;
}

bool prepareSigning(const SigningOptions& options, PreparedSigning& out, std::string& error) {
    detail::SigningCredentials credentials;
    // Equal sides mean that both kinds of key were given or neither: --pkcs12 with --key is true
    // == true, no option at all is false == false. Both are refused.
    if (!options.pkcs12.empty() == (!options.certificate.empty() || !options.key.empty())) {
        error = "give either --pkcs12 FILE or --cert FILE with --key FILE";
        return false;
    }
    if (options.pkcs12.empty() && (options.certificate.empty() || options.key.empty())) {
        // One of the pair is present after the test above, so an empty certificate means that
        // --key was given alone.
        error = options.certificate.empty() ? "--key needs --cert" : "--cert needs --key";
        return false;
    }
    if (!options.passwordEnv.empty() && !options.passwordFile.empty()) {
        error = "give --password-env or --password-file, not both";
        return false;
    }
    if (!options.passwordEnv.empty()) {
        const char* value = std::getenv(options.passwordEnv.c_str());
        // A variable that is not set is an error, but one set to an empty text is accepted as an
        // empty password.
        if (!value) {
            error = "the password variable " + options.passwordEnv + " is not set";
            return false;
        }
        credentials.password = value;
    } else if (!options.passwordFile.empty() &&
               !readPasswordFile(options.passwordFile, credentials.password, error)) {
        return false;
    }
    credentials.pkcs12Path = options.pkcs12;
    credentials.certificatePath = options.certificate;
    credentials.keyPath = options.key;
    // The result is tested only after the password has been overwritten, so this happens on
    // failure too. The volatile writes keep the compiler from dropping them as stores to a string
    // about to be destroyed.
    out.key = detail::loadSigningKey(credentials, error);
    // The password is not needed any more.
    for (char& c : credentials.password) *static_cast<volatile char*>(&c) = 0;
    // The certificate is checked against the current time. When this check fails, out.key is
    // already filled, so callers must go by the return value.
    if (!out.key || !detail::checkSigningCertificate(*out.key, std::time(nullptr), error)) return false;
    out.request.timestampUrls = options.timestamps;
    out.request.replace = options.replace;
    return true;
}

bool signPackedExecutable(std::vector<uint8_t>& exe, PreparedSigning& signing, std::string& error) {
    Inspection inspection;
    if (!inspectExecutable(exe, inspection, error)) {
        error = "not a packed launcher executable: " + error;
        return false;
    }
    if (inspection.layout.signature && !signing.request.replace) {
        error = "the file is already signed: give --replace to sign it again";
        return false;
    }
    // Signing works on a copy, so a failure in signing or in the check after it leaves the
    // caller's bytes as they were.
    std::vector<uint8_t> signedExe = exe;
    if (!detail::signImage(signedExe, *signing.key, signing.request, error)) return false;
    // What is written must pass verify: the block, the included files and the new signature.
    Inspection check;
    SignatureCheck signature;
    std::string why;
    // verifyInspection also accepts a file without a signature, so the test for an empty signer
    // list is what proves that one was added.
    if (!inspectExecutable(signedExe, check, why) || !verifyInspection(signedExe, check, why, &signature) ||
        signature.signers.empty()) {
        error = "the signed file does not verify: " + why;
        return false;
    }
    exe.swap(signedExe);
    return true;
}

}  // namespace plmpack::cli
