/*
 * Checks the three stores behind a path search: a ring of nodes that gives them back in the order
 * they came, a grid that marks visited columns, and a sorted set of path cells with its stream
 * form. The ring and the grid are single shared objects reached through free functions, so the
 * fixture clears the one before each test and destroys the other after it. Cell sets belong to
 * whoever created, read or cloned them and are destroyed by hand.
 */
#include "game/world/path_search.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/core/bit_grid.h"
#include "engine/core/byte_stream.h"
#include "engine/core/memory_handles.h"
#include "tools/fixtures/tagged_file.h"

namespace {

class PathSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(MemHandleInit(100, 20), 1);
        PathNodePoolClear();
    }
    void TearDown() override {
        // Teardown runs in the reverse order of the setup: the grid is given up while the memory
        // handles are still there.
        PathSearchGridDestroy();
        MemHandleShutdown();
    }
};

// The x coordinate serves as a label that tells the nodes apart when they come out again.
PathNode Node(std::int16_t x) {
    PathNode node;
    node.cell = {x, 0, 0};
    return node;
}

TEST_F(PathSearchTest, TheRingWrapsKeepsItsOrderAndRefusesAFullPush) {
    PathNode out;
    EXPECT_FALSE(PathNodePop(out));
    // Walk the head and tail near the end of the ring, then across it.
    for (int i = 0; i < 998; ++i) {
        ASSERT_TRUE(PathNodePush(Node(0)));
        ASSERT_TRUE(PathNodePop(out));
        ASSERT_TRUE(PathNodePush(Node(0)));
    }
    while (PathNodePop(out)) {
    }
    for (std::int16_t x = 1; x <= 4; ++x) {
        ASSERT_TRUE(PathNodePush(Node(x)));
    }
    std::vector<std::int16_t> order;
    while (PathNodePop(out)) {
        order.push_back(out.cell.x);
    }
    EXPECT_EQ(order, (std::vector<std::int16_t>{1, 2, 3, 4}));

    // Fills the ring to its capacity, each node labelled with its index. The refused push must
    // leave the oldest node, label 0, as the next one out.
    for (int i = 0; i < kPathNodeCount; ++i) {
        ASSERT_TRUE(PathNodePush(Node(static_cast<std::int16_t>(i))));
    }
    EXPECT_FALSE(PathNodePush(Node(-5))) << "a full ring overwrites nothing";
    ASSERT_TRUE(PathNodePop(out));
    EXPECT_EQ(out.cell.x, 0);
    EXPECT_EQ(GetPathNodePool().count, kPathNodeCount - 1);
}

TEST_F(PathSearchTest, TheGridWidensTheBoxAndCountsColumnsOutsideItAsVisited) {
    EXPECT_TRUE(PathColumnVisited({0, 0, 0})) << "no grid: nothing may be entered";
    // Without a grid the reset reports failure, so a caller can tell that there is nothing to
    // search in.
    EXPECT_FALSE(PathSearchGridReset());
    // Either corner order: A = (max x, min y, max z), B = (min x, max y, min z).
    PathSearchGridCreate({4, 2, 9}, {1, 6, 0});
    const BitGrid* grid = GetPathSearchGrid();
    ASSERT_NE(grid, nullptr);
    // The corners span x 1 to 4 and y 2 to 6. One more cell on each side gives 0 to 5 and 1 to 7.
    EXPECT_EQ(grid->x0, 0);
    EXPECT_EQ(grid->x1, 5);
    EXPECT_EQ(grid->y0, 1);
    EXPECT_EQ(grid->y1, 7);
    EXPECT_FALSE(PathColumnVisited({0, 1, 3}));
    PathColumnMark({0, 1, 3});
    EXPECT_TRUE(PathColumnVisited({0, 1, 7})) << "a column is one mark for every layer";
    // This cell and the next lie one step outside, at x -1 and y 8. Counting them as visited keeps
    // a search inside the box without a bounds check of its own.
    EXPECT_TRUE(PathColumnVisited({-1, 1, 0}));
    EXPECT_TRUE(PathColumnVisited({5, 8, 0}));
    EXPECT_TRUE(PathSearchGridReset());
    // The reset takes the marks away but keeps the grid and its box.
    EXPECT_FALSE(PathColumnVisited({0, 1, 3}));
    PathSearchGridDestroy();
    EXPECT_EQ(GetPathSearchGrid(), nullptr);
}

std::vector<std::uint8_t> Written(const PathCellSet* set) {
    // The buffer is larger than the sets used here need, and is cut to what was written. A null
    // set may be passed and has a form of its own.
    std::vector<std::uint8_t> buffer(128);
    ByteStream s;
    ByteStreamOpenMemory(s, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    EXPECT_EQ(PathCellSetWrite(set, s, 16), 1);
    buffer.resize(s.position);
    return buffer;
}

// The same set as a writer of the other byte order stores it.
std::vector<std::uint8_t> OtherOrder(const PathCellSet& set) {
    fixtures::TaggedWriter out(true);
    // The head is count and growth, then come seven bytes a cell: three 16-bit coordinates and the
    // direction byte.
    out.I16(static_cast<std::int16_t>(set.count)).U16(set.growth);
    for (int i = 0; i < set.count; ++i) {
        const PathCell& c = *set.At(i);
        out.I16(c.cell.x).I16(c.cell.y).I16(c.cell.z).U8(c.directions);
    }
    return out.Data();
}

TEST_F(PathSearchTest, PathCellsKeepTheViewOrderReplaceEqualCellsAndRoundTripInBothOrders) {
    PathCellSet* set = PathCellSetCreate(4, 4);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Put({1, 2, 3}, 8), 1);
    EXPECT_EQ(set->Put({-2, 0, 3}, 1), 1);
    EXPECT_EQ(set->Put({0, 0, 5}, 0), 1);
    // An equal cell is replaced, not added: the count stays 3 and the directions change from 8 to
    // 2.
    EXPECT_EQ(set->Put({1, 2, 3}, 2), 1);
    ASSERT_EQ(set->count, 3);
    // Sorted with the larger z first: z 5 comes before z 3, and within z 3 the cell {-2, 0, 3}
    // comes before {1, 2, 3}. The order of the Put calls has no say.
    EXPECT_EQ(set->At(0)->cell, (CellPoint{0, 0, 5}));
    EXPECT_EQ(set->At(1)->cell, (CellPoint{-2, 0, 3}));
    ASSERT_NE(set->Find({1, 2, 3}), nullptr);
    EXPECT_EQ(set->Find({1, 2, 3})->directions, 2);
    EXPECT_EQ(set->Find({1, 2, 4}), nullptr);

    const auto little = Written(set);
    EXPECT_EQ(little.size(), 4 + 3 * kPathCellStreamSize);
    EXPECT_EQ(std::vector<std::uint8_t>(little.begin(), little.begin() + 11),
              (std::vector<std::uint8_t>{3, 0, 4, 0, 0, 0, 0, 0, 5, 0, 0}));
    for (bool swap : {false, true}) {
        std::vector<std::uint8_t> bytes = swap ? OtherOrder(*set) : Written(set);
        ByteStream s;
        ByteStreamOpenMemory(s, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        s.swap = swap ? 1 : 0;
        PathCellSet* back = PathCellSetRead(s, 16);
        ASSERT_NE(back, nullptr) << swap;
        ASSERT_EQ(back->count, 3);
        EXPECT_EQ(back->growth, 4);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(back->At(i)->cell, set->At(i)->cell);
            EXPECT_EQ(back->At(i)->directions, set->At(i)->directions);
        }
        PathCellSet* copy = PathCellSetClone(back);
        ASSERT_NE(copy, nullptr);
        // A clone holds cells of its own, so either set can be destroyed without touching the
        // other.
        EXPECT_NE(copy->At(0), back->At(0));
        PathCellSetDestroy(copy);
        PathCellSetDestroy(back);
    }
    EXPECT_EQ(set->Remove({0, 0, 5}), 1);
    EXPECT_EQ(set->count, 2);
    PathCellSetDestroy(set);
    EXPECT_EQ(PathCellSetClone(nullptr), nullptr);
}

TEST_F(PathSearchTest, MissingEmptyAndShortSetsReadAsNoSet) {
    EXPECT_EQ(Written(nullptr), (std::vector<std::uint8_t>{0xFF, 0xFF}));
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool failed;
    };
    const Case cases[] = {
        {{0xFF, 0xFF}, false},
        {{0, 0, 4, 0}, false},
        {{2, 0, 4, 0, 1, 0, 2, 0, 3, 0, 8, 1, 0}, true}, // two cells promised, one and a bit stored
        {{1, 0, 4, 0, 1, 0, 2, 0, 3, 0}, true},          // the direction byte is missing
        {{1}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = c.bytes;
        ByteStream s;
        ByteStreamOpenMemory(s, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        EXPECT_EQ(PathCellSetRead(s, 16), nullptr);
        // Null alone does not tell a missing or empty set from a broken one. The failed state of
        // the stream does, so a caller has to ask for it.
        EXPECT_EQ(ByteStreamFailed(s), c.failed);
    }
}

} // namespace
