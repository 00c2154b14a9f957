/*
 * Checks the table that blends two 5-bit colour values at 32 levels, first against its formula for
 * every entry and then for a few known results and its create and destroy calls.
 */
#include "engine/display/blend_table.h"

#include <gtest/gtest.h>

namespace {

class BlendTableTest : public ::testing::Test {
protected:
    void TearDown() override { BlendTableDestroy(); }
};

TEST_F(BlendTableTest, EveryEntryFollowsTheFormula) {
    EXPECT_EQ(BlendTableGet(), nullptr);
    ASSERT_EQ(BlendTableCreate(), 1);
    const std::uint8_t* t = BlendTableGet();
    ASSERT_NE(t, nullptr);
    for (unsigned level = 0; level < 32; ++level) {
        for (unsigned bg = 0; bg < 32; ++bg) {
            for (unsigned fg = 0; fg < 32; ++fg) {
                // The weights add up to 33, not 32, yet the largest result is 31 * 33 >> 5 = 31,
                // which still fits 5 bits.
                ASSERT_EQ(t[BlendTableIndex(level, bg, fg)], (bg * (32 - level) + fg * (level + 1)) >> 5)
                    << level << " " << bg << " " << fg;
            }
        }
    }
}

TEST_F(BlendTableTest, KnownEntries) {
    ASSERT_EQ(BlendTableCreate(), 1);
    const std::uint8_t* t = BlendTableGet();
    EXPECT_EQ(t[31 << 10 | 0 << 5 | 31], 31);
    EXPECT_EQ(t[0 << 10 | 31 << 5 | 0], 31);
    // 10 * 16 + 20 * 17 = 500, and 500 >> 5 = 15.
    EXPECT_EQ(t[16 << 10 | 10 << 5 | 20], 15);
    // A second create keeps the table; destroy forgets it.
    EXPECT_EQ(BlendTableCreate(), 1);
    EXPECT_EQ(BlendTableGet(), t);
    BlendTableDestroy();
    EXPECT_EQ(BlendTableGet(), nullptr);
}

} // namespace
