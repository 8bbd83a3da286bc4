#include "base/process_end.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string order;
void cleanupA(int& code) { order += "cA" + std::to_string(code) + " "; }
void cleanupB(int& code) { order += "cB" + std::to_string(code) + " "; }
void restart(int& code) {
    order += "r" + std::to_string(code) + " ";
    code = 75;
}
void report(int& code) { order += "p" + std::to_string(code) + " "; }

}  // namespace

TEST(ProcessEnd, StagesRunInOrderOnceAndPassTheCodeOn) {
    ProcessEndHooks hooks;
    order.clear();
    EXPECT_FALSE(hooks.any());
    // Added out of stage order: the stage decides, then the order of adding.
    ASSERT_TRUE(hooks.add(EndStage::Report, report));
    ASSERT_TRUE(hooks.add(EndStage::Restart, restart));
    ASSERT_TRUE(hooks.add(EndStage::Cleanup, cleanupA));
    ASSERT_TRUE(hooks.add(EndStage::Cleanup, cleanupB));
    EXPECT_TRUE(hooks.any());
    EXPECT_EQ(hooks.run(3), 75);
    EXPECT_EQ(order, "cA3 cB3 r3 p75 ");
    // The exit hook and the end of main may both arrive: only the first runs them.
    EXPECT_EQ(hooks.run(9), 9);
    EXPECT_EQ(order, "cA3 cB3 r3 p75 ");
}

TEST(ProcessEnd, AFullStageOrANullHookIsRefused) {
    ProcessEndHooks hooks;
    EXPECT_FALSE(hooks.add(EndStage::Cleanup, nullptr));
    for (int i = 0; i < ProcessEndHooks::kSlots; ++i) EXPECT_TRUE(hooks.add(EndStage::Cleanup, cleanupA));
    EXPECT_FALSE(hooks.add(EndStage::Cleanup, cleanupA));
    EXPECT_TRUE(hooks.add(EndStage::Report, report));
}
