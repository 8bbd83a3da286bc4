// plmpack command line: build a launcher from a TOML file and a stub, print
// what a built launcher carries, check that it is complete, or sign it.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#endif

#include "block/structured_values.h"
#include "cli/signing_options.h"
#include "plmpack/build.h"
#include "plmpack/examine.h"
#include "plmpack/io.h"
#include "plmpack/toml.h"

namespace {

// Callers write return fail(...), so the message and the exit status 1 stay together. It goes to
// stderr because the stdout of dump is TOML that may be redirected to a file.
int fail(const std::string& message) {
    std::fprintf(stderr, "plmpack: %s\n", message.c_str());
    return 1;
}

// A thumbprint as the user wrote it (any case, with colons or blanks, as
// tools print it) in the form verify prints; empty when it is no SHA-256 hex.
std::string thumbprintText(const std::string& text) {
    // The result is compared with the signers' thumbprints by plain string equality, so separators
    // are dropped and letters lowered here: "AB:cd 01" becomes "abcd01" before the length is
    // tested.
    std::string out;
    for (char c : text) {
        if (c == ':' || c == ' ') continue;
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return "";
        out += c;
    }
    // A SHA-256 value is 32 bytes, hence 64 digits. A 40-digit SHA-1 thumbprint therefore gives an
    // empty result, just as a stray letter does.
    return out.size() == 64 ? out : "";
}

bool isCommand(const CLI::App& app, const std::string& word) {
    // The filter that accepts everything is needed: without one, CLI11 returns the subcommands
    // found by parsing, and this runs before the parse.
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
        if (command->check_name(word)) return true;
    return false;
}

// A first word that names no command: CLI11 would only say a subcommand is
// required. Name the nearest command, if one is a slip away, and list them.
int unknownCommand(const CLI::App& app, const std::string& word) {
    std::vector<std::string> names;
    std::string list;
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        names.push_back(command->get_name());
        // Lists the first line of each description, since that of build goes on with a sample
        // configuration. Without a line break find returns npos, and substr then keeps the whole
        // text.
        list += "\n  " + names.back() + "  " + command->get_description().substr(0, command->get_description().find('\n'));
    }
    std::string message = "unknown command '" + word + "'";
    const std::string nearest = plmpack::detail::nearestName(word, names);
    if (!nearest.empty()) message += "; did you mean '" + nearest + "'?";
    return fail(message + "\ncommands:" + list);
}

// The folder of this program: the stubs and runtime/ lie beside it in dist/.
std::string packerDir() {
    std::error_code ec;
#ifdef _WIN32
    // 32768 wide characters hold the longest path the Windows API handles, so a single call does
    // and no loop with a growing buffer is needed.
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    // GetModuleFileNameW returns 0 on failure, but the full buffer size when it had to cut the
    // path, so both ends are tested.
    if (n == 0 || n >= path.size()) return "";
    // Cuts off the unused NUL characters, which would otherwise become part of the path.
    path.resize(n);
    return std::filesystem::path(path).parent_path().u8string();
#else
    // The link leads to the running program whatever the current folder is. With the error_code
    // overload a failure gives an empty folder name instead of an exception.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().u8string();
#endif
}

// `verify` of a complete executable: the signature asked for, and what it found.
int reportVerified(const std::string& exePath, const plmpack::Inspection& inspection,
                   const plmpack::SignatureCheck& signature, bool requireSignature, const std::string& signerSha256) {
    const auto& l = inspection.layout;
    const std::string signedText =
        l.signature ? "signed: the " + signature.digestAlgorithm +
                          " image digest matches the signature (whether its certificate is trusted is not checked)"
                    : "not signed";
    // Naming a signer implies that a signature is required, so --signer-sha256 alone also refuses
    // an unsigned file.
    if (!l.signature && (requireSignature || !signerSha256.empty()))
        return fail(exePath + ": not signed, but a signature is required");
    if (!signerSha256.empty()) {
        // A malformed thumbprint leaves this empty. It then matches no signer, so the check fails,
        // and the message shows the text as the user typed it.
        const std::string wanted = thumbprintText(signerSha256);
        bool found = false;
        // One matching signer is enough: a file with two signatures passes if either certificate
        // has the wanted thumbprint.
        for (const auto& s : signature.signers) found = found || (!wanted.empty() && s.sha256 == wanted);
        if (!found) {
            // There is a first element here: the caller has verified the file, and a certificate
            // table that passes verifyInspection yields at least one signer.
            const auto& first = signature.signers.front();
            return fail(exePath + ": signed by " + first.subject + " (certificate SHA-256 " + first.sha256 +
                        "), not by the certificate with SHA-256 " + (wanted.empty() ? signerSha256 : wanted));
        }
    }
    std::printf("%s: ok: data block of %llu bytes at offset %lu, %zu included files ending at %llu, %s\n",
                exePath.c_str(), static_cast<unsigned long long>(l.blockSize),
                static_cast<unsigned long>(l.blockOffset), inspection.config.includedFiles.size(),
                static_cast<unsigned long long>(l.includedFilesEnd), signedText.c_str());
    for (const auto& s : signature.signers) {
        std::printf("  signer: %s\n  issuer: %s\n  certificate SHA-256: %s\n", s.subject.c_str(),
                    s.issuer.c_str(), s.sha256.c_str());
    }
    // printf only fills a buffer, so a full disk or closed pipe may show up no earlier than the
    // flush. Testing it keeps the command from returning 0 for output that was lost.
    return std::fflush(stdout) == 0 ? 0 : fail("cannot write to standard output");
}

// `sign`: the executable signed in place.
int signCommand(const std::string& exePath, const plmpack::cli::SigningOptions& signing) {
    std::string error;
    plmpack::cli::PreparedSigning prepared;
    std::vector<uint8_t> exe;
    // The order matters: a wrong password or certificate ends the command before the executable is
    // read, and the file is written back only after signPackedExecutable has checked the signed
    // image in memory.
    if (!plmpack::cli::prepareSigning(signing, prepared, error)) return fail(error);
    if (!plmpack::readFile(exePath, exe, error)) return fail(error);
    if (!plmpack::cli::signPackedExecutable(exe, prepared, error)) return fail(exePath + ": " + error);
    if (!plmpack::writeFile(exePath, exe, error)) return fail(error);
    std::printf("plmpack: signed %s as %s%s\n", exePath.c_str(), prepared.key->subject.c_str(),
                signing.timestamps.empty() ? " (no time stamp)" : ", time-stamped");
    return std::fflush(stdout) == 0 ? 0 : fail("cannot write to standard output");
}

// Declares the commands, parses, then dispatches. CLI11 keeps references to the variables given to
// add_option and writes to them during the parse, so they must stay alive in this function until
// it is done.
int run(int argc, char** argv) {
    CLI::App app{"Writes the launcher data block into a launcher stub, or reads it back."};
    app.set_version_flag("--version", "plmpack " PLMPACK_VERSION);
    app.require_subcommand(1);

    // dump, verify and sign share exePath. That works because require_subcommand(1) admits exactly
    // one command per run.
    std::string configPath, stubPath, outPath, exePath, extractDir;
    CLI::App* build = app.add_subcommand(
        "build", "Build a launcher executable; the shortest configuration:\n"
                 "  [application]\n  main_class = \"com.acme.Main\"\n  class_path = [\"acme.jar\"]\n"
                 "(every key: docs/packer.md)");
    build->add_option("config", configPath, "Configuration file (TOML)")->required();
    build->add_option("--stub", stubPath,
                      std::string("Launcher stub executable (default: ") + plmpack::guiStubName +
                          " or, for kind \"console\", " + plmpack::consoleStubName + ", beside plmpack)");
    build->add_option("-o,--output", outPath, "Executable to write")->required();
    std::vector<std::string> classPathDirs;
    build->add_option("--class-path-dir", classPathDirs,
                      "Put every jar of this folder (in name order) at the end of class_path, named relative "
                      "to the executable's folder; may be given more than once");
    std::vector<std::string> classPathJars, embeddedJars, versionDefaults;
    build->add_option("--class-path-jar", classPathJars,
                      "Put this jar at the end of class_path (after those of --class-path-dir), named relative "
                      "to the executable's folder; may be given more than once, the order is kept");
    build->add_option("--embed-jar", embeddedJars,
                      "Carry this jar inside the executable (after those of embedded_jars); may be given more "
                      "than once, the order is kept; without main_class the first one names the main class");
    build->add_option("--version-default", versionDefaults,
                      "KEY=VALUE: a [resources.version] text (file_version, company, description, copyright, "
                      "product_name) for when the configuration gives none; may be given more than once");
    bool signBuild = false;
    build->add_flag("--sign", signBuild, "Sign the executable before it is written (the options of sign)");
    plmpack::cli::SigningOptions buildSigning;
    // No --replace for build: its executable is newly made and cannot have an earlier signature to
    // replace.
    buildSigning.declare(*build, "Signing (with --sign)", false);

    CLI::App* dump = app.add_subcommand(
        "dump", "Print the configuration of a launcher as TOML, and what else it carries as comments");
    dump->add_option("exe", exePath, "Built launcher executable")->required();
    dump->add_option("--extract", extractDir, "Also write the included files below this folder");

    CLI::App* verify = app.add_subcommand(
        "verify", "Check that the data block and the included files are complete (and the signature, if any)");
    verify->add_option("exe", exePath, "Built launcher executable")->required();
    bool requireSignature = false;
    std::string signerSha256;
    verify->add_flag("--require-signature", requireSignature, "Fail for a file that is not signed");
    verify->add_option("--signer-sha256", signerSha256,
                       "Fail unless a signature's certificate has this SHA-256 thumbprint (hex; colons and "
                       "blanks are ignored)");

    CLI::App* sign = app.add_subcommand(
        "sign", "Sign a built launcher (Authenticode, SHA-256) in place, with a time stamp if a server is given");
    sign->add_option("exe", exePath, "Built launcher executable")->required();
    plmpack::cli::SigningOptions signing;
    signing.declare(*sign, "Options", true);

    // Must come before the parse, which would report a missing subcommand instead. Words that
    // begin with '-' are left to CLI11, so --help and --version still work.
    if (argc > 1 && argv[1][0] != '-' && !isCommand(app, argv[1])) return unknownCommand(app, argv[1]);
    // The macro catches CLI11's parse exceptions and returns from run with their exit code; --help
    // and --version leave this way too.
    CLI11_PARSE(app, argc, argv);

    std::string error;
    if (sign->parsed()) return signCommand(exePath, signing);
    if (build->parsed()) {
        std::vector<std::string> notes, warnings;
        std::string summary;
        // Filled by position, so the values must follow the field order of BuildOptions. The build
        // reports through the three pointers, whose targets must outlive the call of
        // buildFromFiles.
        plmpack::BuildOptions options{stubPath, packerDir(), classPathDirs, classPathJars, embeddedJars, versionDefaults,
                                      &notes, &warnings, &summary, {}};
        plmpack::cli::PreparedSigning prepared;
        // Without this test, build with --key but no --sign would write an unsigned executable and
        // say nothing about the ignored option.
        if (!signBuild && buildSigning.given()) return fail("the signing options need --sign");
        if (signBuild) {
            // Done before the build, so that unusable signing options fail before any output is
            // made.
            if (!plmpack::cli::prepareSigning(buildSigning, prepared, error)) return fail(error);
            // The callback holds prepared by reference; both live in this block, which
            // buildFromFiles does not outlast. Its false return and text in why report a signing
            // failure to the build.
            options.finish = [&prepared](std::vector<uint8_t>& exe, std::string& why) {
                return plmpack::cli::signPackedExecutable(exe, prepared, why);
            };
        }
        if (!plmpack::buildFromFiles(configPath, outPath, options, error)) return fail(error);
        // Warnings go to stderr under the name of the configuration file, notes and the summary to
        // stdout.
        for (const std::string& warning : warnings)
            std::fprintf(stderr, "plmpack: %s: warning: %s\n", configPath.c_str(), warning.c_str());
        for (const std::string& note : notes) std::printf("plmpack: %s\n", note.c_str());
        std::printf("plmpack: wrote %s%s\n", summary.c_str(),
                    !signBuild ? "" : buildSigning.timestamps.empty() ? "; signed (no time stamp)" : "; signed, time-stamped");
        return std::fflush(stdout) == 0 ? 0 : fail("cannot write to standard output");
    }
    std::vector<uint8_t> exe;
    plmpack::Inspection inspection;
    if (!plmpack::readFile(exePath, exe, error)) return fail(error);
    if (!plmpack::inspectExecutable(exe, inspection, error)) return fail(exePath + ": " + error);
    plmpack::SignatureCheck signature;
    // The result is kept rather than acted on at once, because the two commands differ: verify
    // fails for an incomplete file, while dump still prints what could be read.
    const bool complete = plmpack::verifyInspection(exe, inspection, error, &signature);
    if (verify->parsed()) {
        if (!complete) return fail(exePath + ": " + error);
        return reportVerified(exePath, inspection, signature, requireSignature, signerSha256);
    }
    // Extraction comes before any printing, so if it fails stdout stays empty and the exit status
    // is 1.
    if (!extractDir.empty() && !plmpack::extractIncludedFiles(inspection.config, extractDir, error))
        return fail(error);
    std::string text = plmpack::configToToml(inspection.config) + plmpack::describeExecutable(inspection);
    // The reason is added as a TOML comment, so the dump can still be read as a configuration. An
    // incomplete file does not change the exit status of dump.
    if (!complete) text += "# warning: " + error + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : fail("cannot write to standard output");
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Take the arguments as UTF-16 and hand them on as UTF-8, the encoding
    // every path of the library uses; and keep "\n" in the dump as it is.
    _setmode(_fileno(stdout), _O_BINARY);
    int count = 0;
    // The full command line includes the program name, so count and the array have the same
    // meaning as argc and argv in run.
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide) {
        std::vector<std::string> args;
        for (int i = 0; i < count; ++i) {
            // With length -1 the terminating NUL is converted and counted too: "ä.jar" gives n =
            // 7, six bytes of UTF-8 and the NUL, which the resize below removes. If the conversion
            // fails, an empty string keeps the later arguments in their places.
            const int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
            std::string s(n > 0 ? static_cast<size_t>(n) : 1, '\0');
            if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, &s[0], n, nullptr, nullptr);
            s.resize(s.size() - 1);
            args.push_back(s);
        }
        LocalFree(wide);
        // Collected in a second pass, once args has its final size: a growing vector moves its
        // strings, and pointers taken earlier would dangle.
        std::vector<char*> pointers;
        for (auto& a : args) pointers.push_back(&a[0]);
        // C guarantees that argv[argc] is null; the added element keeps that for run and is not
        // part of count.
        pointers.push_back(nullptr);
        return run(count, pointers.data());
    }
#endif
    // Used on other systems, and on Windows when the command line could not be split.
    return run(argc, argv);
}
