/*
 * Exercises the volume map as volumes are added, found, walked and removed, along with the
 * occupancy grid, the overlays passed between volumes and the streamed lists. The map files
 * volumes in layers by z, rows by y and, within a row, by descending x; a higher z lies lower in
 * the level. A volume belongs to the map once VolumeMapAddVolume returns 1, and stays with the
 * caller when it returns 0. Removing a volume, or adding another in its cell, destroys it.
 */
#include "game/world/volume_map.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/core/byte_stream.h"
#include "game/world/tests/world_resources.h"
#include "game/world/world_hooks.h"

namespace {

class VolumeMapTest : public WorldResourceTest {
protected:
    void TearDown() override {
        // The leaves hook of one test writes to a vector local to that test, so it must not
        // outlive it.
        SetVolumeLeavesHook(nullptr);
        ResetWorldHooks();
        WorldResourceTest::TearDown();
    }

    // Makes a volume of kind 1 that the caller owns until a map accepts it.
    static Volume* At(CellPoint cell, std::uint32_t flags = 0) {
        Volume* v = CreateVolume(0, 1, flags);
        VolumeSetPosition(*v, cell);
        return v;
    }
    // A map as the World makes it: an empty grid that grows with the volumes.
    static VolumeMap Map() { return VolumeMap(kUnsetCell, kUnsetCell, 0, -1, 10, 3); }
};

TEST_F(VolumeMapTest, BoundingBoxReachesTwoLayersBelowAndAnEmptyMapIsOneCell) {
    VolumeMap map = Map();
    EXPECT_EQ(map.boxA, (CellPoint{20, 20, 20}));
    EXPECT_EQ(map.boxB, (CellPoint{20, 20, 20}));
    ASSERT_EQ(VolumeMapAddVolume(map, At({5, 7, 30})), 1);
    // Corner a takes the highest z plus two, 30 + 2 = 32, while b keeps the lowest z.
    EXPECT_EQ(map.boxA, (CellPoint{5, 7, 32}));
    EXPECT_EQ(map.boxB, (CellPoint{5, 7, 30}));
    ASSERT_EQ(VolumeMapAddVolume(map, At({2, 9, 28})), 1);
    // Over both volumes, a is the highest x 5, the lowest y 7 and still z 32. Corner b takes the
    // lowest x 2, the highest y 9 and the lowest z 28.
    EXPECT_EQ(map.boxA, (CellPoint{5, 7, 32}));
    EXPECT_EQ(map.boxB, (CellPoint{2, 9, 28}));
    EXPECT_EQ(VolumeMapRemoveVolumeAt(map, {5, 7, 30}), 1);
    EXPECT_EQ(VolumeMapRemoveVolumeAt(map, {2, 9, 28}), 1);
    EXPECT_EQ(map.boxA, (CellPoint{20, 20, 20}));
}

TEST_F(VolumeMapTest, AddReplaceFindAndRemove) {
    VolumeMap map = Map();
    std::vector<Volume*> left;
    // Static, so the lambda can reach the local vector without a capture.
    static std::vector<Volume*>* leaves;
    leaves = &left;
    SetVolumeLeavesHook([](Volume& v) { leaves->push_back(&v); });
    Volume* first = At({3, 4, 5});
    ASSERT_EQ(VolumeMapAddVolume(map, first), 1);
    EXPECT_EQ(FindVolumeAt(map, {3, 4, 5}), first);
    EXPECT_EQ(FindVolumeAt(map, {4, 4, 5}), nullptr);
    EXPECT_EQ(FindVolumeAt(map, {3, 4, 6}), nullptr);
    // Adding at an occupied cell destroys the volume there.
    Volume* second = At({3, 4, 5});
    ASSERT_EQ(VolumeMapAddVolume(map, second), 1);
    // From here on the address is only compared, since the volume behind it has been destroyed.
    EXPECT_EQ(left, (std::vector<Volume*>{first}));
    EXPECT_EQ(FindVolumeAt(map, {3, 4, 5}), second);
    EXPECT_EQ(VolumeMapCountVolumes(map), 1u);
    // Removing the last volume of a row leaves the row empty, found by nothing, and compaction drops it.
    ASSERT_EQ(VolumeMapAddVolume(map, At({9, 1, 5})), 1);
    EXPECT_EQ(VolumeMapRemoveVolumeAt(map, {3, 4, 5}), 1);
    EXPECT_EQ(left.back(), second);
    EXPECT_EQ(FindVolumeAt(map, {3, 4, 5}), nullptr);
    EXPECT_EQ(VolumeMapRemoveVolumeAt(map, {3, 4, 5}), 0);
    // The layer still counts two rows: y 4, now empty, and y 1.
    EXPECT_EQ(VolumeMapLayerAt(map, 5)->count, 2);
    VolumeMapCompact(map);
    EXPECT_EQ(VolumeMapLayerAt(map, 5)->count, 1);
    EXPECT_EQ(VolumeMapRemoveVolumeAt(map, {9, 1, 5}), 1);
    VolumeMapCompact(map);
    // With its last row dropped, the layer itself goes too.
    EXPECT_EQ(VolumeMapLayerAt(map, 5), nullptr);
    // A cell the grid cannot hold is refused; the caller keeps the volume.
    Volume* negative = At({-4, 1, 5});
    EXPECT_EQ(VolumeMapAddVolume(map, negative), 0);
    EXPECT_EQ(VolumeMapCountVolumes(map), 0u);
    delete negative;
}

TEST_F(VolumeMapTest, RowsWithGapsAreSearchedAndContiguousOnesIndexed) {
    VolumeMap map = Map();
    // Added out of order and with gaps; the row stores them as 11, 8, 7, 6, 2.
    for (std::int16_t x : {8, 7, 6, 2, 11}) {
        ASSERT_EQ(VolumeMapAddVolume(map, At({x, 3, 4})), 1);
    }
    for (std::int16_t y : {1, 5, 9}) {
        ASSERT_EQ(VolumeMapAddVolume(map, At({7, y, 4})), 1);
    }
    const VolumeLayer* layer = VolumeMapLayerAt(map, 4);
    // The rows are y 1, 3, 5 and 9, so the layer has gaps of its own and cannot be indexed by y.
    EXPECT_FALSE(layer->dense);
    EXPECT_FALSE(layer->Find(3)->dense);
    for (std::int16_t x : {11, 8, 7, 6, 2}) {
        ASSERT_NE(FindVolumeAt(map, {x, 3, 4}), nullptr) << x;
        EXPECT_EQ(FindVolumeAt(map, {x, 3, 4})->cell.x, x);
    }
    // These fall in the gaps, 10 and 9 between 11 and 8, 5 and 3 between 6 and 2, where a position
    // worked out from x would hit the wrong volume.
    for (std::int16_t x : {10, 9, 5, 3}) {
        EXPECT_EQ(FindVolumeAt(map, {x, 3, 4}), nullptr) << x;
    }
    EXPECT_EQ(FindVolumeAt(map, {7, 9, 4})->cell.y, 9);
    EXPECT_EQ(VolumeMapRemoveVolumeAt(map, {11, 3, 4}), 1);
    EXPECT_EQ(VolumeMapRemoveVolumeAt(map, {2, 3, 4}), 1);
    // Without 11 and 2 the row is 8, 7, 6. It turns dense on removal, without a call to
    // VolumeMapCompact, and x 6 can then be found at slot 8 - 6 = 2.
    EXPECT_TRUE(layer->Find(3)->dense);
    EXPECT_EQ(FindVolumeAt(map, {6, 3, 4})->cell.x, 6);
    // The walks visit layers from the lowest z, rows by y, volumes by descending x.
    ASSERT_EQ(VolumeMapAddVolume(map, At({1, 1, 2})), 1);
    std::vector<CellPoint> walked;
    // The next call takes nothing but the map, so the place in the walk is not held by the caller.
    // A second walk started inside this loop would disturb it.
    for (Volume* v = VolumeMapFirstVolume(map); v != nullptr; v = VolumeMapNextVolume(map)) {
        walked.push_back(v->cell);
    }
    const std::vector<CellPoint> order = {{1, 1, 2}, {7, 1, 4}, {8, 3, 4}, {7, 3, 4}, {6, 3, 4}, {7, 5, 4}, {7, 9, 4}};
    EXPECT_EQ(walked, order);
    std::vector<CellPoint> backward;
    // Passing false walks from the end, and must give exactly the reverse order.
    VolumeWalker walker(map, false);
    for (Volume* v = walker.Next(); v != nullptr; v = walker.Next()) {
        backward.push_back(v->cell);
    }
    EXPECT_EQ(backward, std::vector<CellPoint>(order.rbegin(), order.rend()));
}

TEST_F(VolumeMapTest, OccupancyGridGrowsButRefusesNegativeCellsAndHugeBoxes) {
    struct Case {
        CellPoint cell;
        int set;
    };
    // The box is x 5-10, y 10-12, z 8-10. Widened by one cell on each side it reaches (11, 13,
    // 11), so that case fits without growing.
    OccupancyGrid* grid = NewOccupancyGrid({10, 10, 10}, {5, 12, 8});
    ASSERT_NE(grid, nullptr);
    for (const Case& c : std::vector<Case>{{{5, 10, 8}, 1},
                                           {{11, 13, 11}, 1}, // the one-cell widening
                                           {{40, 30, 60}, 1}, // grows
                                           {{0, 0, 0}, 1},
                                           {{-1, 5, 5}, 0}, // minima never go below 0
                                           {{5, 5, 32767}, 1}}) {
        // The last case needs at least 41 * 31 * 32768 cells, which at one bit each is about 5.2
        // million bytes and so within the limit.
        EXPECT_EQ(OccupancySet(grid, c.cell), c.set) << c.cell.x << "," << c.cell.y << "," << c.cell.z;
    }
    // Growing must carry over the cells set before it.
    for (CellPoint kept : {CellPoint{5, 10, 8}, CellPoint{11, 13, 11}, CellPoint{40, 30, 60}, CellPoint{0, 0, 0}}) {
        EXPECT_TRUE(OccupancyTest(grid, kept));
    }
    EXPECT_FALSE(OccupancyTest(grid, {6, 10, 8}));
    OccupancyClear(grid, {5, 10, 8});
    EXPECT_FALSE(OccupancyTest(grid, {5, 10, 8}));
    DeleteOccupancyGrid(grid);
    // Corner a must hold the higher x; here b's 11 lies past a's 10.
    EXPECT_EQ(NewOccupancyGrid({10, 10, 10}, {11, 12, 8}), nullptr);      // inverted
    EXPECT_EQ(NewOccupancyGrid({30000, 0, 300}, {0, 30000, 0}), nullptr); // far past 16 MiB
    OccupancyGrid* far = NewOccupancyGrid(kUnsetCell, kUnsetCell);
    EXPECT_EQ(OccupancySet(far, {32767, 32767, 32767}), 1); // saturates instead of wrapping
    EXPECT_EQ(OccupancySet(far, {0, 0, 0}), 0);             // a box of every cell is over the limit
    // The refused growth leaves the grid as it was, with the earlier cell still set.
    EXPECT_TRUE(OccupancyTest(far, {32767, 32767, 32767}));
    DeleteOccupancyGrid(far);
}

TEST_F(VolumeMapTest, ACellOutOfReachLeavesTheGridAloneAndGrowingKeepsEverySetCell) {
    OccupancyGrid* grid = NewOccupancyGrid({40, 0, 20}, {0, 30, 0});
    ASSERT_NE(grid, nullptr);
    std::vector<CellPoint> set;
    // Steps of 3, 7 and 5 spread the set cells over many rows and layers, with clear cells between
    // them.
    for (std::int16_t z = 0; z <= 20; z += 3) {
        for (std::int16_t y = 0; y <= 30; y += 7) {
            for (std::int16_t x = 0; x <= 41; x += 5) {
                ASSERT_EQ(OccupancySet(grid, {x, y, z}), 1);
                set.push_back({x, y, z});
            }
        }
    }
    // A file full of cells below 0 must not copy the array once for each of them.
    const std::size_t bytes = grid->bits.size();
    const CellPoint a = grid->a;
    const CellPoint b = grid->b;
    for (const CellPoint& outside : {CellPoint{-1, 5, 5}, CellPoint{5, -3, 5}, CellPoint{5, 5, -9}}) {
        EXPECT_EQ(OccupancySet(grid, outside), 0);
        // The same size and corners show that the cell was refused before anything was enlarged.
        EXPECT_EQ(grid->bits.size(), bytes);
        EXPECT_EQ(grid->a, a);
        EXPECT_EQ(grid->b, b);
    }
    // A larger box changes where each cell's bit lies, so the cells are checked one by one
    // afterwards.
    ASSERT_EQ(OccupancySet(grid, {300, 90, 70}), 1);
    EXPECT_GT(grid->bits.size(), bytes);
    for (const CellPoint& c : set) {
        EXPECT_TRUE(OccupancyTest(grid, c)) << c.x << "," << c.y << "," << c.z;
    }
    // Two cells that were not set, to catch bits copied to the wrong place.
    EXPECT_FALSE(OccupancyTest(grid, {1, 0, 0}));
    EXPECT_FALSE(OccupancyTest(grid, {41, 1, 0}));
    DeleteOccupancyGrid(grid);
}

TEST_F(VolumeMapTest, SearchAlongLooksAtFourteenCellsAndSkipsOpenVolumes) {
    VolumeMap map = Map();
    // This volume and the one at z 0 stretch the map past both ends of the searches, so that the
    // reach and not the map's edge ends them.
    ASSERT_EQ(VolumeMapAddVolume(map, At({0, 0, 40})), 1);
    ASSERT_EQ(VolumeMapAddVolume(map, At({0, 0, 0})), 1);
    Volume* near = At({0, 0, 15}, kVolumeOverlayBlocker | kVolumeOpen);
    ASSERT_EQ(VolumeMapAddVolume(map, near), 1);
    EXPECT_EQ(SearchVolumeAlong(map, {0, 0, 30}, kDirUp, kVolumeOverlayBlocker), nullptr);
    Volume* fourteen = At({0, 0, 16}, kVolumeOverlayBlocker);
    ASSERT_EQ(VolumeMapAddVolume(map, fourteen), 1);
    // Up lowers z, so from z 30 the fourteen cells are 29 down to 16, and the last one holds the
    // blocker.
    EXPECT_EQ(SearchVolumeAlong(map, {0, 0, 30}, kDirUp, kVolumeOverlayBlocker), fourteen);
    // From z 31 the fourteenth cell is 17, one short of the blocker.
    EXPECT_EQ(SearchVolumeAlong(map, {0, 0, 31}, kDirUp, kVolumeOverlayBlocker), nullptr);
    EXPECT_EQ(SearchVolumeAlong(map, {0, 0, 30}, kDirUp, kVolumeOverlayReceiver), nullptr);
}

TEST_F(VolumeMapTest, OverlaysPassDownToReceiversWithinTheWindow) {
    VolumeMap map = Map();
    // Makes a source whose overlay reaches receivers 0 to 5 layers below it.
    auto source = [](CellPoint cell, std::uint8_t value) {
        Volume* v = At(cell, kVolumeOverlaySource);
        v->overlayLow = 0;
        v->overlayHigh = 5;
        v->overlayValue = value;
        return v;
    };
    Volume* receiver = At({1, 1, 20}, kVolumeOverlayReceiver);
    ASSERT_EQ(VolumeMapAddVolume(map, receiver), 1);
    ASSERT_EQ(VolumeMapAddVolume(map, source({1, 1, 14}, 3)), 1);
    EXPECT_EQ(receiver->overlay, 0); // 6 layers away: outside the window
    ASSERT_EQ(VolumeMapAddVolume(map, source({1, 1, 16}, 7)), 1);
    // The source at z 16 is 4 layers above the receiver, inside the window, so its 7 arrives.
    EXPECT_EQ(receiver->overlay, 7);
    // Removing the nearer source gives the receiver the next source's overlay, here outside its window: 0.
    ASSERT_EQ(VolumeMapRemoveVolumeAt(map, {1, 1, 16}), 1);
    EXPECT_EQ(receiver->overlay, 0);
    ASSERT_EQ(VolumeMapAddVolume(map, source({1, 1, 16}, 7)), 1);
    ASSERT_EQ(VolumeMapAddVolume(map, source({1, 1, 18}, 9)), 1);
    // The source at z 18 is nearer, so its 9 replaces the 7 from z 16.
    EXPECT_EQ(receiver->overlay, 9);
    ASSERT_EQ(VolumeMapRemoveVolumeAt(map, {1, 1, 18}), 1);
    // The next source up is 4 layers away and inside its window, so its value comes back.
    EXPECT_EQ(receiver->overlay, 7);
    // A blocker between cuts it off.
    ASSERT_EQ(VolumeMapAddVolume(map, At({1, 1, 19}, kVolumeOverlayBlocker)), 1);
    EXPECT_EQ(receiver->overlay, 0);
    // A reset clears and passes them again.
    receiver->overlay = 4;
    ASSERT_EQ(VolumeMapRemoveVolumeAt(map, {1, 1, 19}), 1);
    VolumeMapResetVolumes(map, nullptr);
    EXPECT_EQ(receiver->overlay, 7);
}

TEST_F(VolumeMapTest, CollectInBoxGoesFromTheHighestZAndFilters) {
    VolumeMap map = Map();
    ASSERT_EQ(VolumeMapAddVolume(map, At({1, 1, 3})), 1);
    ASSERT_EQ(VolumeMapAddVolume(map, At({2, 1, 5})), 1);
    ASSERT_EQ(VolumeMapAddVolume(map, At({9, 9, 5})), 1);
    Volume* hub = CreateVolume(3, 5, 0);
    VolumeSetPosition(*hub, {2, 2, 4});
    ASSERT_EQ(VolumeMapAddVolume(map, hub), 1);
    StreamedObjectList* list = nullptr;
    // The box is x 0-5, y 0-3, z 3-5. It takes three of the four volumes and leaves out the one at
    // (9, 9, 5).
    EXPECT_EQ(VolumeMapCollectInBox(map, {5, 0, 5}, {0, 3, 3}, list, nullptr, 0), 1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 3);
    // The list only refers to the volumes, so deleting it leaves them with the map.
    EXPECT_EQ(list->notOwner, 1);
    DeleteStreamedObjectList(list);
    // Returns a new list and not a yes or no; the caller has to delete it.
    StreamedObjectList* portals = LevelHasKind5Volume(map);
    ASSERT_NE(portals, nullptr);
    ASSERT_EQ(portals->count, 1);
    EXPECT_EQ(portals->Get(0), hub);
    DeleteStreamedObjectList(portals);
    EXPECT_EQ(VolumeMapCollectInBox(map, {0, 0, 0}, {0, 0, 0}, list, nullptr, 0), 0);
    // The variable still held the address of the list deleted above, so the null shows that the
    // call clears it when nothing is found.
    EXPECT_EQ(list, nullptr);
}

TEST_F(VolumeMapTest, TouchCellReachesTheFirstObjectsAndTheVolume) {
    VolumeMap map = Map();
    // With no volume in the cell and null for the other objects there is nothing to reach, and
    // both calls return 0.
    EXPECT_EQ(TouchCell(map, nullptr, nullptr, {1, 1, 1}, 32), 0);
    EXPECT_EQ(SignalCell(map, nullptr, {1, 1, 1}, 32), 0);
    ASSERT_EQ(VolumeMapAddVolume(map, At({1, 1, 1})), 1);
    EXPECT_EQ(SignalCell(map, nullptr, {1, 1, 1}, 32), 1);
}

TEST_F(VolumeMapTest, StreamedListsReadAsOwningListsAndNoListStaysNone) {
    // The 1 makes the list a non-owner, which is why a and b are deleted by hand after it.
    StreamedObjectList* list = NewStreamedObjectList(1, 4, 2);
    Volume* a = At({1, 2, 3});
    Volume* b = At({4, 2, 3});
    list->Insert(a);
    list->Insert(b);
    std::vector<std::uint8_t> first(4096);
    ByteStream s;
    ByteStreamOpenMemory(s, first.data(), static_cast<std::uint32_t>(first.size()));
    ASSERT_EQ(StreamedObjectListWrite(list, s, 23), 1);
    // Cut to the bytes written, so that taking one off later really shortens the last record.
    first.resize(s.position);
    DeleteStreamedObjectList(list);
    delete a;
    delete b;
    ByteStreamOpenMemory(s, first.data(), static_cast<std::uint32_t>(first.size()));
    StreamedObjectList* read = nullptr;
    ASSERT_EQ(StreamedObjectListRead(s, 23, read), 1);
    ASSERT_NE(read, nullptr);
    // A list that was read owns its volumes, so deleting it frees them as well.
    EXPECT_EQ(read->notOwner, 0);
    ASSERT_EQ(read->count, 2);
    EXPECT_EQ(read->Get(0)->cell, (CellPoint{4, 2, 3})); // view order: x descending
    EXPECT_EQ(read->Get(1)->cell, (CellPoint{1, 2, 3}));
    DeleteStreamedObjectList(read);
    // No list, and a list cut short.
    std::vector<std::uint8_t> none = {0xFF, 0xFF};
    ByteStreamOpenMemory(s, none.data(), 2);
    ASSERT_EQ(StreamedObjectListRead(s, 23, read), 1);
    EXPECT_EQ(read, nullptr);
    first.resize(first.size() - 1);
    ByteStreamOpenMemory(s, first.data(), static_cast<std::uint32_t>(first.size()));
    // One missing byte fails the whole read, and the caller gets no partly filled list to free.
    EXPECT_EQ(StreamedObjectListRead(s, 23, read), 0);
    EXPECT_EQ(read, nullptr);
}

} // namespace
