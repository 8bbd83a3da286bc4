// The text rules of VM options lines (options files, configured option lines
// and "-J" tokens): reading a file in line pieces, trimming, comments, and
// what one line does. No system calls.
#pragma once
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// Line buffer of an options file, line end and terminator included; a longer
// line is handled as several pieces of at most kOptionLineBytes - 1 bytes.
constexpr size_t kOptionLineBytes = 30000;

// The options being collected for the JVM and the three class-path slots
// that option lines can set instead (a later line overwrites a slot).
struct VmOptionSet {
    std::vector<std::string> vmOptions;
    std::optional<std::string> classPathPrepend;
    std::optional<std::string> classPathReplace;
    std::optional<std::string> classPathAppend;
    // "-D" options of a UTF-8 block that the code page cannot hold, for the
    // product runtime (launch/exact_properties.h); empty when none.
    std::string exactProperties;
};

// Removes the line end and surrounding blanks (the space character only; tabs
// stay). False when nothing is left or the line is a "#" comment.
bool trimVmOptionLine(std::string& line);

// Hands every line piece of the file that survives trimming to handle, in
// order. Does not close the file. Handle is any callable taking the line: a
// template rather than std::function, whose call wrapper the stub would carry.
template <typename Handle>
void forEachVmOptionLine(FILE* file, const Handle& handle) {
    if (file == nullptr) return;
    std::vector<char> buffer(kOptionLineBytes);
    while (fgets(buffer.data(), int(buffer.size()), file) != nullptr) {
        std::string line = buffer.data();
        if (trimVmOptionLine(line)) handle(line);
    }
}

enum class VmOptionLineKind { IncludeOptions, ClassPathReplace, ClassPathPrepend, ClassPathAppend, Option };

struct ClassifiedVmOptionLine {
    VmOptionLineKind kind;
    std::wstring rest;  // the text behind the prefix; the whole line for a plain option
};

// Prefixes are tested case-sensitively in a fixed order, each with its blank.
ClassifiedVmOptionLine classifyVmOptionLine(const std::wstring& line);
// Stores a narrow line of any kind but an include into the set.
void storeVmOptionLine(VmOptionLineKind kind, const std::string& rest, VmOptionSet& options);
