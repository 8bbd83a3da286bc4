// The owning template: each handle it holds is closed exactly once, by
// whichever owner holds it last, and never one it handed away.
#include <windows.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/scoped_handle.h"

namespace {

std::vector<HANDLE> closed;
void noteClose(HANDLE handle) { closed.push_back(handle); }
using Counted = Scoped<HANDLE, noteClose>;

HANDLE fake(uintptr_t n) { return reinterpret_cast<HANDLE>(n); }

TEST(Scoped, EachHandleIsClosedOnceByItsLastOwner) {
    closed.clear();
    {
        Counted first(fake(1));
        Counted second(std::move(first));
        EXPECT_FALSE(first.valid());
        EXPECT_EQ(second.get(), fake(1));
        Counted third(fake(2));
        third = std::move(second);  // the handle third held goes first
        EXPECT_EQ(closed, (std::vector<HANDLE>{fake(2)}));
        *third.receive() = fake(3);  // a call that fills it in: the old one is closed
        EXPECT_EQ(closed, (std::vector<HANDLE>{fake(2), fake(1)}));
        Counted handedAway(fake(4));
        EXPECT_EQ(handedAway.release(), fake(4));
        third.reset(fake(5));
    }
    EXPECT_EQ(closed, (std::vector<HANDLE>{fake(2), fake(1), fake(3), fake(5)}));
}

TEST(Scoped, NullAndTheInvalidValueAreNoHandle) {
    closed.clear();
    {
        Counted none;
        Counted invalid(INVALID_HANDLE_VALUE);
        EXPECT_FALSE(none.valid());
        EXPECT_FALSE(invalid.valid());
        invalid.reset();
    }
    EXPECT_TRUE(closed.empty());
}

TEST(Scoped, ARealHandleIsClosedAtTheEndOfItsScope) {
    HANDLE kept = nullptr;
    {
        ScopedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(event.valid());
        kept = event.get();
        DWORD flags = 0;
        EXPECT_TRUE(GetHandleInformation(kept, &flags));
    }
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(kept, &flags));
}

}  // namespace
