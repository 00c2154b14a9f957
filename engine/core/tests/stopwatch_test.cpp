/*
 * Checks the stopwatch table on a clock that moves only when a test steps it, so elapsed times can
 * be compared exactly. The clock starts 256 ms before its 32-bit wrap, and each test begins with a
 * cleared table. Handles carry a fixed upper half and the slot's index in the lower half, which
 * lets the tests write them out as numbers.
 */
#include "engine/core/stopwatch.h"

#include <gtest/gtest.h>

#include "platform/testing.h"

namespace {

class StopwatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::SetSteppedClock(0xFFFFFF00u);
        StopwatchClearAll();
    }
    void TearDown() override {
        StopwatchClearAll();
        platform::testing::UseRealClock();
    }
    static void Step(std::uint32_t ms) { platform::testing::StepClock(ms); }
};

TEST_F(StopwatchTest, TenStopwatchesThenNone) {
    for (std::uint32_t i = 0; i < kStopwatchCount; ++i) {
        EXPECT_EQ(StopwatchAlloc(), 0xCACA0000u | i);
    }
    EXPECT_EQ(StopwatchAlloc(), 0u);
    Stopwatch third = 0xCACA0002u;
    // Freeing zeroes the caller's variable. With the other slots taken, the next allocation has to
    // reuse slot 2.
    StopwatchFree(third);
    EXPECT_EQ(third, 0u);
    EXPECT_EQ(StopwatchAlloc(), 0xCACA0002u);
}

// Start 100, stop 100, start 100 across the clock's wrap at 2^32.
TEST_F(StopwatchTest, ElapsedAddsRunningStretchesAcrossTheClockWrap) {
    Stopwatch w = StopwatchAlloc();
    StopwatchStart(w);
    Step(100);
    StopwatchStop(w);
    EXPECT_EQ(StopwatchElapsed(w), 100u);
    Step(100);
    EXPECT_EQ(StopwatchElapsed(w), 100u);
    // This stretch starts at 0xFFFFFFC8 and ends at 44; the unsigned difference is still 100,
    // which joins the first 100.
    StopwatchStart(w);
    Step(100); // the clock has wrapped past 0 by now
    EXPECT_EQ(StopwatchElapsed(w), 200u);
    EXPECT_EQ(StopwatchIsRunning(w), 1);
}

TEST_F(StopwatchTest, SetOnARunningStopwatchKeepsCounting) {
    Stopwatch running = StopwatchAlloc();
    Stopwatch stopped = StopwatchAlloc();
    StopwatchStart(running);
    Step(30);
    // The value replaces the 30 ms already run, and counting goes on from it: 5000, then 5250
    // after 250 ms more.
    StopwatchSet(running, 5000);
    StopwatchSet(stopped, 5000);
    EXPECT_EQ(StopwatchElapsed(running), 5000u);
    Step(250);
    EXPECT_EQ(StopwatchElapsed(running), 5250u);
    EXPECT_EQ(StopwatchElapsed(stopped), 5000u);
    EXPECT_EQ(StopwatchIsRunning(stopped), 0);
}

TEST_F(StopwatchTest, PauseAllFreezesAndResumeAllThaws) {
    Stopwatch w = StopwatchAlloc();
    StopwatchStart(w);
    Step(40);
    // Pausing answers the clock's time at the pause. The 1000 ms that follow are left out, so the
    // total goes from 40 to 50.
    EXPECT_EQ(StopwatchPauseAll(), 0xFFFFFF00u + 40);
    EXPECT_EQ(StopwatchIsRunning(w), 0);
    Step(1000);
    EXPECT_EQ(StopwatchElapsed(w), 40u);
    StopwatchResumeAll();
    Step(10);
    EXPECT_EQ(StopwatchElapsed(w), 50u);
    EXPECT_EQ(StopwatchIsRunning(w), 1);
}

TEST_F(StopwatchTest, HandlesThatAreNoStopwatchInUseAreRefused) {
    Stopwatch w = StopwatchAlloc();
    StopwatchSet(w, 77);
    Stopwatch freed = StopwatchAlloc();
    // Freeing clears only the variable passed in, so the copy keeps the stale handle of slot 1.
    Stopwatch copy = freed;
    StopwatchFree(freed);
    // Index 0x000A is one past the last slot. The two handles with a wrong upper half point at
    // slot 0, which belongs to w, so a partial check of that half would change the 77 expected at
    // the end.
    const Stopwatch bad[] = {0u, 0xCACA000Au, 0xCACAFFFFu, 0x12340000u, 0xCAC00000u, copy};
    for (Stopwatch h : bad) {
        StopwatchStart(h);
        StopwatchSet(h, 123);
        Step(5);
        EXPECT_EQ(StopwatchElapsed(h), 0u) << std::hex << h;
        EXPECT_EQ(StopwatchIsRunning(h), 0) << std::hex << h;
    }
    EXPECT_EQ(StopwatchElapsed(w), 77u);
}

TEST_F(StopwatchTest, FreeAllReleasesEveryStopwatch) {
    for (std::uint32_t i = 0; i < kStopwatchCount; ++i) {
        StopwatchStart(StopwatchAlloc());
    }
    StopwatchFreeAll();
    EXPECT_EQ(StopwatchAlloc(), 0xCACA0000u);
    EXPECT_EQ(StopwatchElapsed(0xCACA0001u), 0u);
}

} // namespace
