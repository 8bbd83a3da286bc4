// The release file at the top of a Java home (every runtime of Java 9 and
// later, and many builds of 8): NAME="value" lines, among them
// JAVA_VERSION="17.0.2". Reading it tells the version without starting the
// runtime. Pure: no system calls.
#pragma once
#include <cstddef>
#include <string>

// A release file is read up to this many bytes; real ones hold a few hundred.
constexpr size_t kReleaseFileMaxBytes = 16384;
// A longer JAVA_VERSION value is not taken: a probe reads no more of its output line either.
constexpr size_t kReleaseVersionMaxChars = 99;

// The value of the first JAVA_VERSION line, without the double or single
// quotes around it; blanks around the name, the "=" and the value are
// ignored. False when there is no such line or its value is not a version:
// empty, longer than kReleaseVersionMaxChars, not starting with a digit,
// with an unclosed quote or a quote or control character inside. When the
// JAVA_RUNTIME_VERSION line names a pre-release of that version (23-ea+24
// for 23), the version carries it as java -version does: 23-ea.
bool versionFromReleaseFile(const std::string& text, std::string& version);
