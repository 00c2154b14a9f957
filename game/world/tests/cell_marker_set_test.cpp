/*
 * Checks that a CellMarkerSet holds at most one marker per cell and keeps the item world in step
 * with it. The fixture installs a list-backed item world, and the tests compare the set's markers
 * with the items in that world after adding, filling, moving, sorting, removing and copying. The
 * world has to be installed before any marker is added, since without one the set stays empty.
 */
#include "game/world/cell_marker_set.h"

#include <vector>

#include <gtest/gtest.h>

#include "game/world/item_kinds.h"
#include "game/world/item_world.h"
#include "game/world/tests/world_resources.h"

namespace {

class CellMarkerSetTest : public WorldResourceTest {
protected:
    // The item world and the wait cursor are installed globally, so TearDown has to take both out
    // again before the members they refer to are gone.
    void SetUp() override {
        WorldResourceTest::SetUp();
        SetItemWorld(&world);
        waits = 0;
        // Counts only the calls that turn the cursor on. The callback captures nothing, which is
        // why the counter is a static member, and SetUp has to zero it for each test.
        SetCellMarkerWaitCursor([](bool on) { waits += on ? 1 : 0; });
    }
    void TearDown() override {
        SetCellMarkerWaitCursor(nullptr);
        SetItemWorld(nullptr);
        WorldResourceTest::TearDown();
    }
    std::vector<CellPoint> Cells() const {
        std::vector<CellPoint> out;
        for (int i = 0; i < set.markers.count; ++i) {
            out.push_back(set.markers.Get(i)->cell);
        }
        return out;
    }
    static int waits;
    // Declared before the set and therefore destroyed after it, since members go in reverse order.
    ListItemWorld world;
    CellMarkerSet set;
};
int CellMarkerSetTest::waits = 0;

TEST_F(CellMarkerSetTest, AddingTwiceAtOneCellKeepsOneMarkerInTheWorld) {
    CellMarkerSetAdd(set, {1, 1, 20}, 3);
    CellMarkerSetAdd(set, {1, 1, 20}, 0);
    ASSERT_EQ(CellMarkerSetCount(set), 1);
    EXPECT_EQ(world.items.count, 1);
    const Item* marker = set.markers.Get(0);
    // The set and the world hold the same object, not two copies.
    EXPECT_EQ(marker, world.items.Get(0));
    EXPECT_EQ(marker->kind, kItemKindMarker);
    EXPECT_EQ(marker->TypeId(), kTypeItem170);
    EXPECT_EQ(marker->animationId, 400u);
    EXPECT_TRUE(CellMarkerSetHas(set, {1, 1, 20}));
    CellPoint last;
    CellMarkerSetGetLastCell(set, last);
    EXPECT_EQ(last, (CellPoint{1, 1, 20}));
    CellMarkerSetAdd(set, {2, 1, 20}, 0);
    // Two markers of one set must not share a tag.
    EXPECT_NE(set.markers.Get(0)->tag, set.markers.Get(1)->tag);
}

TEST_F(CellMarkerSetTest, FillingABoxAddsAMarkerToEveryCellWithoutOne) {
    CellMarkerSetAdd(set, {2, 2, 20}, 0);
    CellMarkerSetFillBox(set, {1, 1, 20}, {2, 3, 20});
    // The box is 2 by 3 by 1 cells; one of the six was marked already, so five markers are new.
    EXPECT_EQ(CellMarkerSetCount(set), 6);
    EXPECT_EQ(world.items.count, 6);
    // One long operation turns the cursor on once, not once per marker.
    EXPECT_EQ(waits, 1);
    // Corners given the other way round span the same box.
    CellMarkerSet other;
    // A second set marks the same six cells with markers of its own, which makes twelve items in
    // the world until it is cleared.
    CellMarkerSetFillBox(other, {2, 3, 20}, {1, 1, 20});
    EXPECT_EQ(CellMarkerSetCount(other), 6);
    // A box whose corners are the same cell adds nothing.
    CellMarkerSetFillBox(other, {7, 7, 7}, {7, 7, 7});
    EXPECT_EQ(CellMarkerSetCount(other), 6);
    CellMarkerSetClear(other);
    EXPECT_EQ(world.items.count, 6);
}

// The shift is the target minus the current marker's cell: from (5, 5, 20) to (6, 5, 20) is (1, 0,
// 0), so (3, 4, 20) becomes (4, 4, 20) and (5, 7, 19) becomes (6, 7, 19).
TEST_F(CellMarkerSetTest, MovingTheSetShiftsEveryMarkerByTheCurrentMarkersOffset) {
    CellMarkerSetAdd(set, {5, 5, 20}, 0);
    CellMarkerSetAdd(set, {3, 4, 20}, 0);
    CellMarkerSetAdd(set, {5, 7, 19}, 0);
    const std::vector<CellPoint> before = Cells();
    CellMarkerSetMoveTo(set, {6, 5, 20}); // no current marker: nothing moves
    EXPECT_EQ(Cells(), before);

    // Finds the marker by its cell, as the order inside the set is not assumed.
    for (int i = 0; i < set.markers.count; ++i) {
        if (set.markers.Get(i)->cell == CellPoint{5, 5, 20}) {
            CellMarkerSetSelect(set, set.markers.Get(i));
        }
    }
    // Hidden first, so that the check below can tell that the move shows them.
    CellMarkerSetHideAll(set, 1);
    CellMarkerSetMoveTo(set, {6, 5, 20});
    std::vector<CellPoint> moved;
    for (const CellPoint& c : before) {
        // The sum is an int, and braces do not allow narrowing it without the cast.
        moved.push_back({static_cast<std::int16_t>(c.x + 1), c.y, c.z});
    }
    EXPECT_EQ(Cells(), moved);
    for (int i = 0; i < set.markers.count; ++i) {
        EXPECT_EQ(set.markers.Get(i)->flags & kImageHidden, 0); // shown again
    }
    CellPoint current;
    CellMarkerSetCurrentMarkerCell(set, current);
    EXPECT_EQ(current, (CellPoint{6, 5, 20}));
    for (int i = 0; i < world.items.count; ++i) {
        // The world's list is kept sorted, so moved markers have to be put back in their proper
        // places.
        EXPECT_FALSE(ItemListIsOutOfOrder(world.items, i));
    }
}

// Sorting goes by the larger of x and y, here 0, 1, 2, 3 and 5. The markers removed are the last
// and two others from that order, which leaves (0, 0, 20) and (2, 0, 20).
TEST_F(CellMarkerSetTest, RemovingAMarkerTakesItOutOfTheWorldAndStillFindsAfterSorting) {
    CellMarkerSetFillBox(set, {0, 0, 20}, {3, 0, 20});
    CellMarkerSetAdd(set, {0, 5, 20}, 0);
    CellMarkerSetSort(set);
    std::vector<int> larger;
    for (int i = 0; i < set.markers.count; ++i) {
        larger.push_back(std::max(set.markers.Get(i)->cell.x, set.markers.Get(i)->cell.y));
    }
    EXPECT_TRUE(std::is_sorted(larger.begin(), larger.end()));
    EXPECT_EQ(larger.back(), 5);

    for (const CellPoint c : {CellPoint{0, 5, 20}, CellPoint{1, 0, 20}, CellPoint{3, 0, 20}}) {
        const int before = world.items.count;
        EXPECT_TRUE(CellMarkerSetRemove(set, c));
        EXPECT_FALSE(CellMarkerSetHas(set, c));
        EXPECT_EQ(world.items.count, before - 1);
    }
    // A cell without a marker answers false and changes nothing.
    EXPECT_FALSE(CellMarkerSetRemove(set, {9, 9, 9}));
    EXPECT_EQ(CellMarkerSetCount(set), 2);
}

TEST_F(CellMarkerSetTest, ACopyMarksTheSameCellsAndSelectsTheSameCell) {
    CellMarkerSetFillBox(set, {1, 1, 20}, {2, 2, 20});
    // Picked by index, so the cell it stands on is read back rather than assumed.
    CellMarkerSetSelect(set, set.markers.Get(2));
    CellPoint selected;
    CellMarkerSetGetCurrentCell(set, selected);
    CellMarkerSet copy;
    CellMarkerSetCopyFrom(copy, set);
    EXPECT_EQ(CellMarkerSetCount(copy), 4);
    // The copy has four markers of its own; clearing it later leaves the original four.
    EXPECT_EQ(world.items.count, 8);
    CellPoint copied;
    CellMarkerSetCurrentMarkerCell(copy, copied);
    EXPECT_EQ(copied, selected);
    CellMarkerSetClear(copy);
    EXPECT_EQ(CellMarkerSetCount(copy), 0);
    EXPECT_EQ(world.items.count, 4);
    // Clearing also drops the selection, and the output is then set to kUnsetCell instead of
    // keeping the old cell.
    CellMarkerSetCurrentMarkerCell(copy, copied);
    EXPECT_EQ(copied, kUnsetCell);
}

TEST_F(CellMarkerSetTest, WithoutAWorldNoMarkerIsHeld) {
    SetItemWorld(nullptr);
    CellMarkerSetAdd(set, {1, 1, 1}, 0);
    EXPECT_EQ(CellMarkerSetCount(set), 0);
}

} // namespace
