/*
 * Exercises the movable-block allocator: blocks are named by number, reached through a lock and
 * free to move or be discarded while unlocked. The tests follow a block through allocate, lock,
 * unlock, reallocate and free. The block table, byte limit and forced failures are shared by the
 * whole process, so the fixture resets them around each test.
 */
#include "platform/memory.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

class MovableMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { platform::MovableReset(); }
    void TearDown() override { platform::MovableReset(); }
};

TEST_F(MovableMemoryTest, ZeroFillIsHonouredAndFreshMemoryIsNotZero) {
    platform::MovableBlock zeroed = platform::MovableAlloc(64, true);
    platform::MovableBlock raw = platform::MovableAlloc(64, false);
    auto* z = static_cast<unsigned char*>(platform::MovableLock(zeroed));
    auto* r = static_cast<unsigned char*>(platform::MovableLock(raw));
    ASSERT_NE(z, nullptr);
    ASSERT_NE(r, nullptr);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(z[i], 0);
        // Memory from an ordinary allocator may happen to be zero, so this holds only if
        // unrequested bytes are filled with something non-zero.
        EXPECT_NE(r[i], 0);
    }
    EXPECT_EQ(platform::MovableAlloc(0, true), 0u);
}

TEST_F(MovableMemoryTest, ReallocMovesKeepsContentsAndZeroFillsGrowth) {
    platform::MovableBlock b = platform::MovableAlloc(4, true);
    void* first = platform::MovableLock(b);
    std::memcpy(first, "abcd", 4);
    // The lock has to be released first, because a locked block cannot be reallocated.
    ASSERT_TRUE(platform::MovableUnlock(b));
    ASSERT_TRUE(platform::MovableRealloc(b, 8, true));
    auto* moved = static_cast<char*>(platform::MovableLock(b));
    EXPECT_EQ(std::memcmp(moved, "abcd\0\0\0\0", 8), 0);
    EXPECT_EQ(platform::MovableSize(b), 8u);
}

TEST_F(MovableMemoryTest, FailedReallocLeavesTheBlockIntact) {
    platform::MovableBlock b = platform::MovableAlloc(4, true);
    std::memcpy(platform::MovableLock(b), "wxyz", 4);
    // Refused while locked.
    EXPECT_FALSE(platform::MovableRealloc(b, 16, true));
    platform::MovableUnlock(b);
    // The block is unlocked by now, so the refusal below comes from the forced failure and not
    // from the lock.
    platform::MovableFailNext(1);
    EXPECT_FALSE(platform::MovableRealloc(b, 16, true));
    EXPECT_EQ(platform::MovableSize(b), 4u);
    EXPECT_EQ(std::memcmp(platform::MovableLock(b), "wxyz", 4), 0);
}

TEST_F(MovableMemoryTest, LockedAddressStaysAndLockedBlocksCannotGo) {
    platform::MovableBlock b = platform::MovableAlloc(32, true);
    void* a1 = platform::MovableLock(b);
    void* a2 = platform::MovableLock(b);
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(platform::MovableLockCount(b), 2u);
    EXPECT_FALSE(platform::MovableFree(b));
    EXPECT_FALSE(platform::MovableDiscard(b));
    platform::MovableUnlock(b);
    platform::MovableUnlock(b);
    // Locks are counted: two locks take two unlocks, and a third has nothing to release and
    // returns false.
    EXPECT_FALSE(platform::MovableUnlock(b));
    EXPECT_TRUE(platform::MovableFree(b));
    EXPECT_FALSE(platform::MovableIsBlock(b));
}

TEST_F(MovableMemoryTest, DiscardKeepsTheNumberAndReallocBringsMemoryBack) {
    platform::MovableBlock b = platform::MovableAlloc(32, true);
    ASSERT_TRUE(platform::MovableDiscard(b));
    EXPECT_TRUE(platform::MovableIsDiscarded(b));
    EXPECT_EQ(platform::MovableSize(b), 0u);
    // The number is still valid, but there is no memory behind it to lock until a realloc supplies
    // some.
    EXPECT_EQ(platform::MovableLock(b), nullptr);
    EXPECT_EQ(platform::MovableTotalBytes(), 0u);
    ASSERT_TRUE(platform::MovableRealloc(b, 16, true));
    EXPECT_FALSE(platform::MovableIsDiscarded(b));
    EXPECT_NE(platform::MovableLock(b), nullptr);
    EXPECT_EQ(platform::MovableTotalBytes(), 16u);
}

TEST_F(MovableMemoryTest, ByteLimitRefusesGrowthBeyondIt) {
    platform::MovableSetLimit(100);
    platform::MovableBlock a = platform::MovableAlloc(60, true);
    EXPECT_NE(a, 0u);
    EXPECT_EQ(platform::MovableAlloc(60, true), 0u);
    EXPECT_FALSE(platform::MovableRealloc(a, 120, true));
    // Only the resulting size counts against the limit: 100 fits exactly, though 60 old plus 100
    // new bytes would be 160.
    EXPECT_TRUE(platform::MovableRealloc(a, 100, true));
    EXPECT_EQ(platform::MovableCompact(), 0u);
}

} // namespace
