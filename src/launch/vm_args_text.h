// Text rules of the VM argument assembly that need no system call:
// class-path entries of the configuration, version prefixes, the
// command-line tokens that become VM options, and the hand-over of the
// finished option list to the JVM's option records.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "base/command_line.h"

// One class-path entry of the configuration: a type letter (A archive,
// D directory, E environment variable, S scanned directory), a requirement
// character ("1" required) and a value.
struct ClassPathEntry {
    char type = 0;
    bool required = false;
    std::string value;
};
ClassPathEntry parseClassPathEntry(const std::string& entry);

// An environment value with one pair of surrounding double quotes removed.
std::string unquoteClassPathValue(const std::string& value);
// Appends ";" unless the text already ends with one.
void appendSeparatorUnlessPresent(std::string& text);
void removeOneTrailingSeparator(std::string& text);

// Byte comparison over the prefix's length: an empty prefix matches any version.
bool versionMatchesPrefix(const std::string& version, const std::string& prefix);

// The last token that begins with prefix, or null.
const std::wstring* lastTokenWithPrefix(const TokenList& tokens, const std::wstring& prefix);

// The layout of the JVM's option record, filled from the option list; the
// strings stay owned by the list, which must outlive the records.
struct VmOptionEntry {
    const char* optionString;
    void* extraInfo;
};
// Fills at most capacity records and returns how many were filled.
size_t fillVmOptionEntries(const std::vector<std::string>& options, VmOptionEntry* entries, size_t capacity);
