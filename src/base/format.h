// printf-style formatting of wide texts with the platform's wide conventions:
// "%s" takes a wide string, "%S" a narrow one, "%I64d" a 64-bit integer.
// Kept free of the C runtime's printf so that the output is the same with
// every runtime and on every host, and so that it can never overrun.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>

// Formats into an owned string of at most maxChars characters (longer output is cut).
std::wstring vformatW(size_t maxChars, const wchar_t* format, va_list args);
std::wstring formatW(size_t maxChars, const wchar_t* format, ...);

// Widens narrow text byte by byte (each byte becomes the code unit of the same number).
std::wstring widenBytes(const char* text);
std::wstring widenBytes(const std::string& text);
