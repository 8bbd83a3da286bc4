#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "launch/restart_policy.h"

namespace {

TEST(RestartBinding, ReadsBackAndRefusesAnythingElse) {
    const RestartBinding written{3, 4242, 133502611200000000ull};
    RestartBinding read;
    ASSERT_TRUE(parseRestartBinding(restartBindingText(written), read));
    EXPECT_EQ(restartBindingText(written), L"3:4242:133502611200000000");
    EXPECT_EQ(read.count, 3);
    EXPECT_EQ(read.parentId, 4242u);
    EXPECT_EQ(read.parentStartTime, 133502611200000000ull);
    ASSERT_TRUE(parseRestartBinding(L"999999999:4294967295:18446744073709551615", read));
    EXPECT_EQ(read.count, kMaxRestartCount);
    EXPECT_EQ(read.parentStartTime, UINT64_MAX);
    // The plain counts of older launchers, and every other text, are no binding.
    for (const wchar_t* text : {L"", L"1", L"999999", L"0:1:2", L"1:2", L"1:2:3:4", L"1::3", L":2:3", L"1:2:",
                                L"1000000000:1:2", L"1:4294967296:2", L"1:2:18446744073709551616", L"-1:2:3",
                                L"1:2:3 ", L"\uff11:2:3"}) {
        EXPECT_FALSE(parseRestartBinding(text, read)) << testing::PrintToString(std::wstring(text));
    }
}

TEST(RestartPolicy, ExitCodeLists) {
    struct Case {
        const char* list;
        uint32_t code;
        bool listed;
    } cases[] = {
        {"", 0, false},
        {"75", 75, true},
        {"75", 7, false},
        {"75,76", 76, true},
        {"0, 3  4294967295", 0, true},
        {"0, 3  4294967295", 3, true},
        {"0, 3  4294967295", 4294967295u, true},
        {"4294967296,x,7a,-1,,8", 8, true},
        {"4294967296,x,7a,-1,,8", 0, false},  // 4294967296 is no 32-bit code, not 0
        {"4294967296,x,7a,-1,,8", 7, false},
        {"4294967296,x,7a,-1,,8", 1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(exitCodeListed(c.list, &c.code), c.listed) << c.list << " " << c.code;
    EXPECT_TRUE(exitCodeListed("x 9", nullptr));
    EXPECT_FALSE(exitCodeListed("x,-1", nullptr));
}

TEST(RestartPolicy, WhichCodesRestart) {
    RestartPolicy codes;
    codes.exitCodes = "75,0";
    RestartPolicy crash;
    crash.onCrash = true;
    struct Case {
        const RestartPolicy& policy;
        uint32_t code;
        bool restart;
    } cases[] = {
        {codes, 75, true},          {codes, 0, true},           {codes, 76, false},
        {codes, 0xC0000005u, false}, {crash, 0xC0000005u, true}, {crash, 0xC0000000u, true},
        {crash, 0xBFFFFFFFu, false}, {crash, kJvmFatalErrorExitCode, true}, {crash, 75, false},
        {crash, 1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(restartWanted(c.policy, c.code), c.restart) << std::hex << c.code;
    EXPECT_FALSE(RestartPolicy().configured());
    EXPECT_TRUE(codes.configured());
    EXPECT_TRUE(crash.configured());
}

TEST(RestartPolicy, AtMostSoManyRestartsWithinAMinute) {
    RestartWindow window;
    EXPECT_TRUE(window.allow(1000, 3));
    EXPECT_TRUE(window.allow(2000, 3));
    EXPECT_TRUE(window.allow(3000, 3));
    EXPECT_FALSE(window.allow(4000, 3));
    EXPECT_FALSE(window.allow(60999, 3));  // the first is 59.999 s old
    EXPECT_TRUE(window.allow(61000, 3));   // it is a minute old now
    EXPECT_FALSE(window.allow(61500, 3));

    RestartWindow none;
    EXPECT_FALSE(none.allow(0, 0));

    // More than the counted limit: as many as the limit per minute.
    RestartWindow many;
    for (int i = 0; i < kMaxRestartsLimit; ++i) EXPECT_TRUE(many.allow(uint64_t(i), 1000)) << i;
    EXPECT_FALSE(many.allow(59999, 1000));
    EXPECT_TRUE(many.allow(60000, 1000));
    EXPECT_FALSE(many.allow(60000, 1000));
    EXPECT_TRUE(many.allow(60001, 1000));
}

}  // namespace
