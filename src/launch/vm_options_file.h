// VM options files: the file named after the executable with ".vmoptions"
// beside it, files pulled in with "-include-options", and the handling of
// one option line (which can also set a class-path slot).
#pragma once
#include <cstdio>
#include <string>
#include <utility>

#include "base/command_line.h"
#include "launch/vm_option_lines.h"

// An open options file and the name it was opened with; closed when dropped.
class VmOptionsFile {
public:
    VmOptionsFile() = default;
    VmOptionsFile(FILE* handle, std::wstring path) : handle_(handle), path_(std::move(path)) {}
    VmOptionsFile(VmOptionsFile&& other) noexcept;
    VmOptionsFile& operator=(VmOptionsFile&& other) noexcept;
    VmOptionsFile(const VmOptionsFile&) = delete;
    VmOptionsFile& operator=(const VmOptionsFile&) = delete;
    ~VmOptionsFile();

    FILE* handle() const { return handle_; }
    const std::wstring& path() const { return path_; }

private:
    FILE* handle_ = nullptr;
    std::wstring path_;
};

// Tries the executable path without ".exe", then the whole path, each with
// ".vmoptions" added; the result holds no handle when neither opens.
VmOptionsFile openVmOptionsFileFor(const std::wstring& exePath);
// Both names for the long launcher path, then both for the module file name.
VmOptionsFile openDefaultVmOptionsFile();

// Reads every line of the file into options and closes it. baseFile (null
// for none) decides where relative include names are looked up. A file that
// is already being read further up an include chain is not read again.
void readVmOptionsFile(const std::wstring* baseFile, VmOptionsFile file, VmOptionSet& options);
void addVmOptionLine(const std::wstring* baseFile, const std::wstring& line, VmOptionSet& options);
// Configured tokens: "-include-options" and the token after it form one line.
void addVmOptionTokens(const TokenList& tokens, VmOptionSet& options);
