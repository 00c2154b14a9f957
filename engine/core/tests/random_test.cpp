/*
 * Pins down the random numbers and the shuffle built on them. The generator keeps one global
 * state, so each test that depends on the sequence seeds it first. The exact sequence is checked
 * for one seed; the other tests check what must hold for any sequence: ranges, and lists that
 * neither lose nor repeat a value.
 */
#include "engine/core/random.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The generator is part of what replays and network peers rely on: one seed, one sequence, everywhere.
TEST(RandomTest, ASeedGivesTheSameSequenceOnEveryMachine) {
    SeedRandomWith(1);
    const std::int32_t expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (std::int32_t e : expected) {
        EXPECT_EQ(RandomNext(), e);
    }
}

// The upper bound is left out: 0 to 2 gives 0 or 1. With the bounds reversed the first is still
// included and the second is not, so 100 to 90 gives 91 to 100. Equal bounds give that value.
TEST(RandomTest, RandomRangeStaysInItsBounds) {
    struct Case {
        std::int16_t lo, hi, min, max;
    };
    const Case cases[] = {
        {3, 3, 3, 3},         {0, 2, 0, 1},       {-5, 5, -5, 4},
        {0, 1, 0, 0},         {100, 90, 91, 100}, {-32768, 32767, -32768, 32765},
        {0, 32767, 0, 32766},
    };
    SeedRandomWith(12345);
    for (const Case& c : cases) {
        // Start at the opposite ends, so the first draw replaces both.
        std::int16_t seenMin = c.max;
        std::int16_t seenMax = c.min;
        for (int i = 0; i < 20000; ++i) {
            std::int16_t r = RandomRange(c.lo, c.hi);
            ASSERT_GE(r, c.min) << c.lo << ".." << c.hi;
            ASSERT_LE(r, c.max) << c.lo << ".." << c.hi;
            seenMin = std::min(seenMin, r);
            seenMax = std::max(seenMax, r);
        }
        // In a short range 20000 draws reach both ends; in a wide one that cannot be relied on.
        if (c.max - c.min < 20) {
            EXPECT_EQ(seenMin, c.min) << c.lo << ".." << c.hi;
            EXPECT_EQ(seenMax, c.max) << c.lo << ".." << c.hi;
        }
    }
}

// True when the list holds 0 to n - 1 once each; after sorting, a gap or a duplicate shows up as a
// value that differs from its index.
bool IsPermutationOfIota(const std::vector<std::uint16_t>& list) {
    std::vector<std::uint16_t> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i] != i) {
            return false;
        }
    }
    return true;
}

TEST(RandomTest, ShuffleKeepsEveryValueEvenForListsBeyondTheSignedRange) {
    SeedRandomWith(7);
    // 40000 is above 32767, so a count or index kept as a signed 16-bit number would turn
    // negative.
    for (std::size_t count : {2u, 10u, 40000u}) {
        std::vector<std::uint16_t> list(count);
        std::iota(list.begin(), list.end(), 0);
        ShuffleOrderShuffle(list.data(), static_cast<std::uint16_t>(count));
        EXPECT_TRUE(IsPermutationOfIota(list)) << count;
    }
}

// The position is carried from call to call, so six calls use up one order and the next call
// starts a new one.
TEST(RandomTest, ShuffleOrderHandsOutEachValueOncePerRound) {
    SeedRandomWith(99);
    std::vector<std::uint16_t> list(6);
    std::iota(list.begin(), list.end(), 0);
    std::uint16_t position = 5; // at the end: the first call reshuffles
    for (int round = 0; round < 3; ++round) {
        std::vector<std::uint16_t> got;
        for (int i = 0; i < 6; ++i) {
            got.push_back(ShuffleOrderNext(list.data(), 6, position));
        }
        EXPECT_TRUE(IsPermutationOfIota(got)) << round;
    }
}

// One value is handed out again and again with the position held at 0. A count of 0 or a null list
// answers 0 and writes nothing.
TEST(RandomTest, ShuffleOrderOfOneOrNoValues) {
    std::uint16_t single = 42;
    std::uint16_t position = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ShuffleOrderNext(&single, 1, position), 42);
        EXPECT_EQ(position, 0);
    }
    std::uint16_t untouched = 9;
    position = 3;
    EXPECT_EQ(ShuffleOrderNext(&untouched, 0, position), 0);
    EXPECT_EQ(ShuffleOrderNext(nullptr, 4, position), 0);
    EXPECT_EQ(untouched, 9);
}

} // namespace
