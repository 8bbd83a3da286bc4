// Text conversions of the test JVM: UTF-16 is the form of Java strings, the
// transcript and the scenario are UTF-8.
#pragma once
#include <string>

namespace testjvm {

// UTF-8 to UTF-16; a malformed byte becomes U+FFFD.
std::u16string fromUtf8(const std::string& text);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD (use quote() to keep it).
std::string toUtf8(const std::u16string& text);
// The bytes NewStringUTF receives: modified UTF-8 (one- to three-byte forms,
// C0 80 for U+0000). A byte that starts no valid form stands for the code
// unit of the same number, as the reference JVM reads such input.
std::u16string fromModifiedUtf8(const char* bytes);
// A transcript string field: double quotes, with \" \\ \n \r \t and \uXXXX
// for other control characters and lone surrogates, so that every UTF-16
// value reads back exactly.
std::string quote(const std::u16string& text);
std::string quote(const std::string& utf8);

}  // namespace testjvm
