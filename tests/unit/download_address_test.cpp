#include <gtest/gtest.h>

#include <string>

#include "jvm/download_address.h"

namespace {

// Only a web address reaches the shell, and only one that stays a single
// argument in the browser's command line.
TEST(DownloadAddress, OnlyPlainHttpAndHttpsAddresses) {
    struct Case {
        std::wstring address;
        bool accepted;
    } cases[] = {
        {L"https://example.org/java", true},
        {L"http://example.org", true},
        {L"HTTPS://Example.org/Java?x=1&y=%22", true},
        {L"https://xn--bcher-kva.example/java", true},
        // ASCII only: in either form a character outside it names something else.
        {L"https://example.org/caf\u00e9", false},
        {L"https://b\u00fccher.example/java", false},
        {L"https://b\u00c3\u00bccher.example/java", false},  // its UTF-8 bytes widened one by one
        {L"", false},
        {L"https://", false},
        {L"https:///path", false},
        {L"ftp://example.org/java", false},
        {L"file:///C:/Windows/System32/calc.exe", false},
        {L"C:\\Windows\\System32\\calc.exe", false},
        {L"javascript:alert(1)", false},
        {L"httpx://example.org", false},
        {L" https://example.org", false},
        {L"https://example.org/a b", false},
        {L"https://example.org/\" --new-window file:///c:/", false},
        {L"https://example.org/\ttab", false},
        {L"https://example.org/\nline", false},
        {std::wstring(L"https://example.org/\0x", 22), false},
        {L"https://example.org/\x7f", false},
        {L"https://example.org/\x85", false},
        {L"https://example.org/\x9f", false},
        {L"https://example.org/\u2028", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isDownloadAddress(c.address), c.accepted) << std::string(c.address.begin(), c.address.end());
    }
}

}  // namespace
