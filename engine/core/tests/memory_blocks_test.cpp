/*
 * Drives the block allocator against a platform layer that can be told to refuse the next few
 * requests, then reads back results, the last error and the usage figures. The grow callback, its
 * record of attempts and the figures are global, so the fixture resets both layers around each
 * test. A test arms the refusals just before the call it aims at, since they count down on
 * whichever request comes next.
 */
#include "engine/core/memory_blocks.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/memory.h"

namespace {

class MemBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::MovableReset();
        MemBlockReset();
    }
    void TearDown() override {
        MemBlockReset();
        platform::MovableReset();
    }
};

// The grow callback sees each failed attempt in turn; 0 asks for another try.
std::vector<int> g_attempts;
// Number of calls after which the callback gives up: with 3, attempts 0 and 1 answer 0 and attempt
// 2 answers 1.
int g_giveUpAt = 0;
int RecordingCallback(std::uint32_t size, int attempt) {
    EXPECT_EQ(size, 100u);
    g_attempts.push_back(attempt);
    return attempt + 1 >= g_giveUpAt ? 1 : 0;
}

TEST_F(MemBlockTest, GrowCallbackRetrySequence) {
    struct Case {
        int failures; // system refusals before memory is there
        int giveUpAt; // the callback gives up on this many calls
        std::uint16_t flags;
        bool hasCallback;
        std::vector<int> attempts;
        bool succeeds;
    };
    // Two refusals mean calls with 0 and 1, then the third try succeeds. With five refusals and a
    // limit of 3, the call for attempt 2 ends it. The no-retry flag or a missing callback fails on
    // the first refusal.
    const Case cases[] = {
        {0, 5, kMemZeroFill, true, {}, true},         {2, 5, kMemZeroFill, true, {0, 1}, true},
        {5, 3, kMemZeroFill, true, {0, 1, 2}, false}, {1, 5, kMemZeroFill | kMemNoRetry, true, {}, false},
        {1, 5, kMemZeroFill, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "failures " << c.failures << " flags " << c.flags);
        // A case can leave refusals unused, as the third does with two of its five, and they would
        // hit the next case.
        platform::MovableReset();
        MemBlockReset();
        g_attempts.clear();
        g_giveUpAt = c.giveUpAt;
        MemBlockSetGrowCallback(c.hasCallback ? RecordingCallback : nullptr);
        platform::MovableFailNext(c.failures);
        MemBlock b = MemBlockAlloc(100, c.flags);
        EXPECT_EQ(g_attempts, c.attempts);
        EXPECT_EQ(b != 0, c.succeeds);
        EXPECT_EQ(MemBlockLastError(), c.succeeds ? kMemBlockErrNone : kMemBlockErrAlloc);
    }
}

TEST_F(MemBlockTest, SetGrowCallbackAnswersThePreviousOne) {
    EXPECT_EQ(MemBlockSetGrowCallback(RecordingCallback), nullptr);
    EXPECT_EQ(MemBlockSetGrowCallback(nullptr), &RecordingCallback);
}

TEST_F(MemBlockTest, ReallocFailsAtOnceWithoutRetryAndKeepsTheBlock) {
    g_attempts.clear();
    g_giveUpAt = 10;
    MemBlockSetGrowCallback(RecordingCallback);
    MemBlock b = MemBlockAlloc(100, kMemZeroFill);
    std::memcpy(MemBlockLock(b), "keep", 4);
    MemBlockUnlock(b);
    platform::MovableFailNext(1);
    EXPECT_EQ(MemBlockRealloc(&b, 200), 0);
    EXPECT_EQ(MemBlockLastError(), kMemBlockErrRealloc);
    // Resizing does not ask the callback, even with one installed that would allow more tries.
    EXPECT_TRUE(g_attempts.empty());
    EXPECT_EQ(MemBlockSize(b), 100u);
    EXPECT_EQ(std::memcmp(MemBlockLock(b), "keep", 4), 0);
}

TEST_F(MemBlockTest, FreeAndDiscardAreRefusedWhileLocked) {
    MemBlock b = MemBlockAlloc(16, kMemZeroFill);
    MemBlockLock(b);
    EXPECT_EQ(MemBlockFree(&b), 0);
    EXPECT_EQ(MemBlockLastError(), kMemBlockErrLocked);
    EXPECT_NE(b, 0u);
    EXPECT_EQ(MemBlockDiscard(b), 0);
    EXPECT_EQ(MemBlockLastError(), kMemBlockErrLocked);
    MemBlockUnlock(b);
    // A discarded block loses its memory but keeps its number, so it can still be freed.
    EXPECT_EQ(MemBlockDiscard(b), 1);
    EXPECT_EQ(MemBlockIsDiscarded(b), 1);
    EXPECT_EQ(MemBlockSize(b), 0u);
    EXPECT_EQ(MemBlockFree(&b), 1);
    EXPECT_EQ(b, 0u);
    MemBlock none = 0;
    EXPECT_EQ(MemBlockFree(&none), 0);
    EXPECT_EQ(MemBlockLastError(), kMemBlockErrArgument);
    EXPECT_EQ(MemBlockAlloc(0, 0), 0u);
    EXPECT_EQ(MemBlockLastError(), kMemBlockErrArgument);
}

TEST_F(MemBlockTest, StatisticsFollowAllocReallocDiscardAndFree) {
    MemBlock a = MemBlockAlloc(100, 0);
    MemBlock b = MemBlockAlloc(50, 0);
    MemBlockRealloc(&a, 300);
    std::uint32_t count = 0, bytes = 0, largest = 0;
    MemBlockUsage(&count, &bytes);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(bytes, 350u);
    MemBlockDiscard(b);
    MemBlockFree(&a);
    MemBlockUsage(&count, &bytes);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(bytes, 0u);
    // Peaks keep the highest values seen, 300 + 50 = 350 bytes, after the memory is gone.
    MemBlockPeaks(&count, &bytes, &largest);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(bytes, 350u);
    EXPECT_EQ(largest, 300u);
    MemBlockUsage(nullptr, nullptr);
    MemBlockPeaks(nullptr, nullptr, nullptr);
}

} // namespace
