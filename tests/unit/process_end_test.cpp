#include "base/process_end.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string order;
const char* reasonName(EndReason reason) {
    switch (reason) {
        case EndReason::MainReturned: return "main";
        case EndReason::SystemExit: return "exit";
        case EndReason::JvmFatalError: return "fatal";
        case EndReason::LauncherExit: return "launcher";
    }
    return "?";
}
void note(const char* hook, EndReason reason, int code) {
    order += std::string(hook) + ":" + reasonName(reason) + ":" + std::to_string(code) + " ";
}
void cleanupA(EndReason reason, int& code) { note("cA", reason, code); }
void cleanupB(EndReason reason, int& code) { note("cB", reason, code); }
// As the restart does: only the program's own ends start it again.
void restart(EndReason reason, int& code) {
    note("r", reason, code);
    if (reason != EndReason::LauncherExit) code = 75;
}
void report(EndReason reason, int& code) { note("p", reason, code); }

EndHooks* reentered = nullptr;
// A hook that ends the run again (a fatal error while cleaning up) runs no hook twice.
void endAgain(EndReason reason, int& code) {
    note("again", reason, code);
    EXPECT_EQ(reentered->run(EndReason::LauncherExit, 1), 1);
}

}  // namespace

TEST(ProcessEnd, StagesRunInOrderOnceWithTheReasonAndPassTheCodeOn) {
    struct Case {
        EndReason reason;
        int code;
        int finalCode;
        const char* order;
    };
    const Case cases[] = {
        {EndReason::MainReturned, 0, 75, "cA:main:0 cB:main:0 r:main:0 p:main:75 "},
        {EndReason::SystemExit, 3, 75, "cA:exit:3 cB:exit:3 r:exit:3 p:exit:75 "},
        {EndReason::JvmFatalError, 5, 75, "cA:fatal:5 cB:fatal:5 r:fatal:5 p:fatal:75 "},
        {EndReason::LauncherExit, 1, 1, "cA:launcher:1 cB:launcher:1 r:launcher:1 p:launcher:1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(reasonName(c.reason));
        EndHooks hooks;
        order.clear();
        EXPECT_FALSE(hooks.any());
        // Added out of stage order: the stage decides, then the order of adding.
        ASSERT_TRUE(hooks.add(EndStage::Report, report));
        ASSERT_TRUE(hooks.add(EndStage::Restart, restart));
        ASSERT_TRUE(hooks.add(EndStage::Cleanup, cleanupA));
        ASSERT_TRUE(hooks.add(EndStage::Cleanup, cleanupB));
        EXPECT_TRUE(hooks.any());
        EXPECT_EQ(hooks.run(c.reason, c.code), c.finalCode);
        EXPECT_EQ(order, c.order);
        // System.exit, the end of main and an error may all arrive: only the first runs the hooks.
        EXPECT_EQ(hooks.run(EndReason::LauncherExit, 9), 9);
        EXPECT_EQ(order, c.order);
    }
}

TEST(ProcessEnd, AHookThatEndsTheRunAgainRunsNoHookTwice) {
    EndHooks hooks;
    reentered = &hooks;
    order.clear();
    ASSERT_TRUE(hooks.add(EndStage::Cleanup, endAgain));
    ASSERT_TRUE(hooks.add(EndStage::Report, report));
    EXPECT_EQ(hooks.run(EndReason::SystemExit, 4), 4);
    EXPECT_EQ(order, "again:exit:4 p:exit:4 ");
}

TEST(ProcessEnd, OnlyMainReturnedAndSystemExitAreNormalEnds) {
    EXPECT_TRUE(endedNormally(EndReason::MainReturned));
    EXPECT_TRUE(endedNormally(EndReason::SystemExit));
    EXPECT_FALSE(endedNormally(EndReason::JvmFatalError));
    EXPECT_FALSE(endedNormally(EndReason::LauncherExit));
}

TEST(ProcessEnd, AFullStageOrANullHookIsRefused) {
    EndHooks hooks;
    EXPECT_FALSE(hooks.add(EndStage::Cleanup, nullptr));
    for (int i = 0; i < EndHooks::kSlots; ++i) EXPECT_TRUE(hooks.add(EndStage::Cleanup, cleanupA));
    EXPECT_FALSE(hooks.add(EndStage::Cleanup, cleanupA));
    EXPECT_TRUE(hooks.add(EndStage::Report, report));
}
