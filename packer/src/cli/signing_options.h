// The options of `plmpack sign` and `plmpack build --sign`, declared once for
// both commands, and what they do with a packed executable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "signature/signing.h"

namespace plmpack::cli {

struct SigningOptions {
    std::string pkcs12, certificate, key;
    std::string passwordEnv, passwordFile;
    std::vector<std::string> timestamps;
    bool replace = false;

    // Declares the options on `command`; `group` names them in its help.
    // `--replace` only where the file may already be signed.
    void declare(CLI::App& command, const std::string& group, bool withReplace);
    bool given() const;
};

// A key ready to sign: the password read (never from the command line), the
// key and its certificates read and the certificate checked. Fails before
// any file is touched.
struct PreparedSigning {
    std::unique_ptr<detail::SigningKey> key;
    detail::SigningRequest request;
};
bool prepareSigning(const SigningOptions& options, PreparedSigning& out, std::string& error);

// Signs a packed executable in memory: refuses a file that is not one (or
// whose signature would hide its block), and checks the result the way
// `verify` does before it is written. `exe` is unchanged on failure.
bool signPackedExecutable(std::vector<uint8_t>& exe, PreparedSigning& signing, std::string& error);

}  // namespace plmpack::cli
