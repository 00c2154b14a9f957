/*
 * Checks where a grid puts the bit of a cell, how it treats cells outside its bounds, that it
 * refuses inverted bounds and that it gives its memory back. The tests run between start-up and
 * shut-down of the handle memory, which the grids are allocated from, so MemHandleUsage can show
 * what a grid holds or leaves behind.
 */
#include "engine/core/bit_grid.h"

#include "engine/core/memory_handles.h"

#include <gtest/gtest.h>

namespace {

class BitGridFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(MemHandleInit(1000, 200), 1); }
    void TearDown() override { MemHandleShutdown(); }
};

TEST_F(BitGridFixture, CellsMapToTheirBits) {
    struct Case {
        std::int16_t x0, x1, y0, y1;
        int x, y;
        std::uint16_t bytesPerRow;
        std::uint32_t byte;
        std::uint8_t mask;
    };
    // Bounds are inclusive and may be negative. For (4, 1) in x -3..4, y -2..1 the column is 4 + 3
    // = 7, mask 0x80, and the row is 1 + 2 = 3, hence byte 3 at one byte per row.
    const Case cases[] = {
        {0, 8, 0, 3, 8, 2, 2, 2 * 2 + 1, 0x01}, // x 0..8: two bytes per row, (8, y) is bit 0 of the second
        {0, 8, 0, 3, 7, 0, 2, 0, 0x80},         {-3, 4, 0, 0, -3, 0, 1, 0, 0x01}, // x -3 is bit 0 of the first byte
        {-3, 4, -2, 1, 4, 1, 1, 3, 0x80},       {5, 5, 5, 5, 5, 5, 1, 0, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        BitGrid* grid = BitGridCreate(c.x0, c.x1, c.y0, c.y1);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->bytesPerRow, c.bytesPerRow);
        BitGridSet(*grid, c.x, c.y);
        const std::uint32_t bytes = static_cast<std::uint32_t>(c.y1 - c.y0 + 1) * c.bytesPerRow;
        // Scanning the whole grid also catches a bit set in a wrong place, which testing the one
        // cell would miss.
        for (std::uint32_t i = 0; i < bytes; ++i) {
            EXPECT_EQ(grid->bitsPtr[i], i == c.byte ? c.mask : 0) << "byte " << i;
        }
        EXPECT_EQ(BitGridTest(*grid, c.x, c.y), 1);
        BitGridClear(*grid, c.x, c.y);
        EXPECT_EQ(BitGridTest(*grid, c.x, c.y), 0);
        BitGridDestroy(grid);
        EXPECT_EQ(grid, nullptr);
    }
}

TEST_F(BitGridFixture, CellsOutsideAreRefused) {
    BitGrid* grid = BitGridCreate(-3, 4, 0, 1);
    ASSERT_NE(grid, nullptr);
    // One step beyond each edge, then two coordinates that do not fit the 16-bit type of the
    // bounds.
    const int outside[][2] = {{-4, 0}, {5, 0}, {0, -1}, {0, 2}, {40000, 0}, {0, -40000}};
    for (const auto& cell : outside) {
        BitGridSet(*grid, cell[0], cell[1]);
        EXPECT_EQ(BitGridTest(*grid, cell[0], cell[1]), 0);
    }
    EXPECT_EQ(grid->bitsPtr[0] | grid->bitsPtr[1], 0);
    BitGridFill(*grid, 1);
    EXPECT_EQ(BitGridTest(*grid, 4, 1), 1);
    EXPECT_EQ(BitGridTest(*grid, 5, 1), 0);
    // Column 5 would be bit 8 of a one-byte row, so row 1 must keep all its bits.
    BitGridClear(*grid, 5, 1);
    EXPECT_EQ(grid->bitsPtr[1], 0xFF);
    BitGridFill(*grid, 0);
    EXPECT_EQ(BitGridTest(*grid, 4, 1), 0);
    BitGridDestroy(grid);
}

TEST_F(BitGridFixture, InvertedBoundsAreRefused) {
    EXPECT_EQ(BitGridCreate(4, 3, 0, 0), nullptr);
    EXPECT_EQ(BitGridCreate(0, 0, 1, 0), nullptr);
    // A refused grid must not leave an allocation behind.
    std::uint32_t count = 0;
    MemHandleUsage(&count, nullptr, nullptr);
    EXPECT_EQ(count, 0u);
}

TEST_F(BitGridFixture, DestroyFreesItsMemory) {
    BitGrid* grid = BitGridCreate(0, 100, 0, 100);
    ASSERT_NE(grid, nullptr);
    std::uint32_t count = 0;
    MemHandleUsage(&count, nullptr, nullptr);
    EXPECT_EQ(count, 1u);
    BitGridDestroy(grid);
    MemHandleUsage(&count, nullptr, nullptr);
    EXPECT_EQ(count, 0u);
}

} // namespace
