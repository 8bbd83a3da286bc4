#include <gtest/gtest.h>

#include "base/format.h"

TEST(FormatW, PlatformWideConventions) {
    EXPECT_EQ(formatW(100, L"%s|%S|%d|%c", L"wide", "narrow", -42, L'x'), L"wide|narrow|-42|x");
    EXPECT_EQ(formatW(100, L"%I64d %I64d", (long long)9000000000LL, (long long)-1), L"9000000000 -1");
    EXPECT_EQ(formatW(100, L"[%d:%d] ", 2, 5), L"[2:5] ");
    EXPECT_EQ(formatW(100, L"100%%"), L"100%");
    EXPECT_EQ(formatW(100, L"%.*S|%.2s", 3, "abcdef", L"xyz"), L"abc|xy");
    EXPECT_EQ(formatW(100, L"%u %x %X", 4000000000u, 255u, 255u), L"4000000000 ff FF");
    EXPECT_EQ(formatW(100, L"%s %S", static_cast<const wchar_t*>(nullptr), static_cast<const char*>(nullptr)),
              L"(null) (null)");
}

TEST(FormatW, PointerIsFixedWidthHex) {
    std::wstring p = formatW(100, L"%p", reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(p.size(), sizeof(void*) * 2);
    EXPECT_EQ(p.substr(p.size() - 4), L"1234");
}

TEST(FormatW, CutsAtTheLimit) {
    std::wstring big(10000, L'a');
    EXPECT_EQ(formatW(5999, L"%s!", big.c_str()).size(), 5999u);
    EXPECT_EQ(formatW(3, L"%d", 123456), L"123");
}

TEST(WidenBytes, EachByteBecomesTheSameCodeUnit) {
    EXPECT_EQ(widenBytes("a\xe9"), std::wstring(L"a\u00e9"));
    EXPECT_EQ(widenBytes(static_cast<const char*>(nullptr)), L"");
}
