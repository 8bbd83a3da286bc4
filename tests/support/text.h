// Small text helpers the test programs share.
#pragma once
#include <string>

// Everything before the first line end.
inline std::string firstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

inline bool startsWith(const std::wstring& text, const std::wstring& prefix) { return text.rfind(prefix, 0) == 0; }
inline bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

inline bool endsWith(const std::wstring& text, const std::wstring& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
