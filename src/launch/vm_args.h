// The VM options the JVM is created with, in their fixed order, the class
// path option, and the native library directories put in front of PATH.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/limits.h"
#include "launch/vm_option_lines.h"

// PATH with the native library directories in front is composed in this many
// bytes, terminator included; a longer PATH is cut.
constexpr size_t kNativePathBytes = 48000;
// The most one environment variable holds, terminator included: a longer
// value cannot be set, so the composed PATH is cut to it as well.
constexpr size_t kEnvironmentValueChars = 32767;

// Launcher properties first, then the configured, version-specific, "-J" and
// locale options, the heap shares of the physical memory, the default options
// file and the class path option.
std::vector<std::string> buildVmInitArgs(const std::vector<std::string>& launcherProperties,
                                         const TokenList& arguments);
void addConfiguredVmOptions(const TokenList& arguments, VmOptionSet& options);
// "-Djava.class.path=" with the slots, extracted archives, runtime jar and
// configured entries; ends the launcher when a required entry is missing.
std::string buildClassPathOption(const VmOptionSet& options);
void appendConfiguredClassPath(std::string& classPath);
void appendRuntimeJar(std::string& classPath);
// Adds every file of the directory with the extension, each with ";"; false
// (and nothing added) when the directory does not exist.
bool appendArchives(std::string& classPath, const std::string& directory, const std::string& extension);
// File names in the order the file system enumerates them.
std::vector<std::string> listFilesWithExtension(const std::string& directory, const std::string& extension);
// Each non-empty piece resolved against the launcher directory, joined with ";".
std::string resolvePathListA(const std::string& list, size_t capacity = kPathChars);
void prependNativeLibraryPath();
