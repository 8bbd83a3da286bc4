// Text rules of runtime probing and the version cache that need no system
// call: reading the version out of the first line of "java -version", and
// the registry key that caches an executable's version.
#pragma once
#include <string>

// The first line of the probe's standard error is read into a buffer of this
// many characters, so a longer line is cut to one less.
constexpr size_t kVersionLineChars = 100;

// Takes the version from a first line that begins with one of the two known
// prefixes: the text up to the next quotation mark or the end of the line.
bool versionFromProbeLine(const std::string& line, std::string& version);

// The prefix followed by the path with every backslash written as a slash.
std::string cacheKeyPath(const std::string& path, const std::string& prefix);
