/*
 * Checks the arithmetic on cells and directions, then the probes that ask what lies next to a
 * cell. The arithmetic tests need no level. The probes reach the level through CellQuery, which
 * FakeGrid answers from two maps, and CellPointTest installs that grid before each test and resets
 * the module after it. A test changes a record in the map and probes again, so the order of its
 * steps matters.
 */
#include "game/world/cell_point.h"

#include <map>
#include <tuple>

#include <gtest/gtest.h>

namespace {

// Level objects stay opaque to the probes; the fake grid hands out its own records under that type.
struct FakeVolume {
    std::uint32_t flags = 0;
    // One bit per direction of travel: bit 1 lets a step toward +x enter. Leaving toward +x needs
    // bit 8, the opposite direction.
    std::uint8_t passMask = 0;
    bool kind4 = false;
    bool kind5 = false;
    std::uint8_t key8Toward = 0; // directions with a key-8 skin
    // Indexed by the slot as given, so only slots 0 to 2 may be asked for.
    bool key8Slot[3] = {false, false, false};
};

// Valid only for pointers made by Object. No real GameObject exists behind them, so nothing may
// read one as such.
const FakeVolume& Fake(const GameObject& object) {
    return *reinterpret_cast<const FakeVolume*>(&object);
}

GameObject* Object(FakeVolume& fake) {
    return reinterpret_cast<GameObject*>(&fake);
}

using Key = std::tuple<int, int, int>;

// A tuple brings the ordering that the map's key needs.
Key KeyOf(const CellPoint& c) {
    return {c.x, c.y, c.z};
}

// A level grid in a map: box x 0..4, y 0..4, z 0..3.
class FakeGrid : public CellQuery {
public:
    // Tests keep references to these records while adding more; a std::map does not move its
    // elements on insertion.
    std::map<Key, FakeVolume> volumes;
    std::map<Key, FakeVolume> characters;

    // The corners are deliberately mixed, with x and z running from high to low, so the probes
    // have to sort each axis themselves.
    void LevelBounds(CellPoint& a, CellPoint& b) const override {
        a = {4, 0, 3};
        b = {0, 4, 0};
    }
    GameObject* VolumeAt(const CellPoint& c) const override { return Find(volumes, c); }
    GameObject* CharacterAt(const CellPoint& c) const override { return Find(characters, c); }
    std::uint32_t VolumeFlags(const GameObject& v) const override { return Fake(v).flags; }
    std::uint8_t VolumePassMask(const GameObject& v) const override { return Fake(v).passMask; }
    bool IsKind4(const GameObject& v) const override { return Fake(v).kind4; }
    bool IsKind5(const GameObject& v) const override { return Fake(v).kind5; }
    bool VolumeHasKey8Toward(const GameObject& v, std::uint8_t d) const override {
        return (Fake(v).key8Toward & d) != 0;
    }
    bool VolumeHasKey8Skin(const GameObject& v, int slot) const override { return Fake(v).key8Slot[slot]; }

private:
    // Uses find and not the subscript operator, which would create a volume in every cell looked
    // at. The const_cast undoes only the const of the query methods, as the grid itself is not
    // const.
    static GameObject* Find(const std::map<Key, FakeVolume>& m, const CellPoint& c) {
        auto it = m.find(KeyOf(c));
        return it == m.end() ? nullptr : Object(const_cast<FakeVolume&>(it->second));
    }
};

class CellPointTest : public ::testing::Test {
protected:
    void SetUp() override {
        CellPointReset();
        SetCellQuery(&grid);
    }
    // Drops the module's pointer to the grid before the grid is destroyed.
    void TearDown() override { CellPointReset(); }
    FakeGrid grid;
};

TEST(CellOffset, PacksSignAndMagnitudePerByte) {
    CellPoint p;
    // x is the low byte: 0x81 is the sign bit with magnitude 1, so -1. y is 0x02, and z is 0x80, a
    // negative zero that reads as 0 and is packed again without its sign.
    UnpackCellOffset(p, 0x800281);
    EXPECT_EQ(p, (CellPoint{-1, 2, 0}));
    EXPECT_EQ(PackCellOffset({-1, 2, 0}), 0x000281u);

    // Seven bits of magnitude give a range of -127 to 127 per axis.
    const CellPoint cases[] = {{0, 0, 0}, {127, -127, 5}, {-64, 1, -127}, {3, -3, 0}};
    for (const auto& c : cases) {
        CellPoint back;
        UnpackCellOffset(back, PackCellOffset(c));
        EXPECT_EQ(back, c);
    }
    // Bits above 23 are not part of the offset.
    UnpackCellOffset(p, 0xFF000000u | 0x010203);
    EXPECT_EQ(p, (CellPoint{3, 2, 1}));
}

// A mask of direction bits and the cell it leads to from (10, 10, 10).
struct StepCase {
    std::uint8_t mask;
    CellPoint to;
};

// Bits 1 and 8 step x up and down, 2 and 4 step y, 32 and 16 step z. Different axes combine, so 1
// | 4 | 32 gives (11, 9, 11). Where both bits of an axis are set only one counts: 1, 2 or 16. The
// mask comes back unchanged.
TEST(CellStep, OneChangePerAxisInFixedOrder) {
    const StepCase cases[] = {
        {1, {11, 10, 10}},      {8, {9, 10, 10}},          {2, {10, 11, 10}},     {4, {10, 9, 10}},
        {16, {10, 10, 9}},      {32, {10, 10, 11}},        {1 | 8, {11, 10, 10}}, {2 | 4, {10, 11, 10}},
        {16 | 32, {10, 10, 9}}, {1 | 4 | 32, {11, 9, 11}}, {0, {10, 10, 10}},
    };
    for (const auto& c : cases) {
        CellPoint cell{10, 10, 10};
        EXPECT_EQ(StepCell(c.mask, cell), c.mask);
        EXPECT_EQ(cell, c.to) << int(c.mask);
    }
}

TEST(CellPointSwapTest, ExchangesBytesOfEachWord) {
    CellPoint out;
    CellPointSwap(out, {0x0102, -2, 0x7F00});
    // -2 is 0xFFFE, which turns into 0xFEFF. That is too large for a signed 16-bit value, hence
    // the cast.
    EXPECT_EQ(out, (CellPoint{0x0201, static_cast<std::int16_t>(0xFEFF), 0x007F}));
}

// The two index tables differ only in that entries 1 and 2 are exchanged. Outside 0 to 3 the plain
// table gives 0, while the facing table returns the index itself, as with 7.
TEST(Directions, Tables) {
    EXPECT_EQ(DirectionFromIndex(0), 1);
    EXPECT_EQ(DirectionFromIndex(1), 2);
    EXPECT_EQ(DirectionFromIndex(2), 4);
    EXPECT_EQ(DirectionFromIndex(3), 8);
    EXPECT_EQ(DirectionFromIndex(4), 0);
    EXPECT_EQ(DirectionFromIndex(-1), 0);
    EXPECT_EQ(DirectionFromFacingIndex(1), 4);
    EXPECT_EQ(DirectionFromFacingIndex(2), 2);
    EXPECT_EQ(DirectionFromFacingIndex(7), 7);
    for (int i = 0; i < 4; ++i) {
        // Taking the opposite index and then the opposite direction must lead back to the start:
        // index 0 becomes 3, which is direction 8, whose opposite is 1.
        EXPECT_EQ(OppositeDirection(DirectionFromIndex(OppositeDirectionIndex(i))), DirectionFromIndex(i));
        EXPECT_EQ(OppositeDirection(DirectionFromFacingIndex(OppositeDirectionIndex(i))), DirectionFromFacingIndex(i));
    }
    EXPECT_EQ(OppositeDirectionIndex(9), 9);
    EXPECT_EQ(OppositeDirection(16), 32);
    EXPECT_EQ(OppositeDirection(32), 16);
    // Only a single direction bit has an opposite; combined, empty and unknown masks give 0.
    EXPECT_EQ(OppositeDirection(3), 0);
    EXPECT_EQ(OppositeDirection(0), 0);
    EXPECT_EQ(OppositeDirection(64), 0);
    EXPECT_EQ(OppositeDirection(0x101), 8); // only the low byte counts

    std::uint8_t a = 0;
    std::uint8_t b = 0;
    // Gives the two directions across the one passed in: for -y these are -x and +x, in that
    // order.
    CrossDirections(4, a, b);
    EXPECT_EQ(a, 8);
    EXPECT_EQ(b, 1);
    CrossDirections(1, a, b);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 2);

    CellPoint cell{0, 0, 0};
    // Turns index 2 into direction 4, steps one cell toward -y and returns the direction.
    EXPECT_EQ(StepCellByIndex(2, cell), 4);
    EXPECT_EQ(cell, (CellPoint{0, -1, 0}));
}

TEST(Directions, OrientOffset) {
    struct Case {
        std::uint8_t facing;
        CellPoint to;
    };
    // Facing 1 leaves the offset alone, 8 negates x, 2 exchanges x and y, and 4 exchanges and
    // negates them, so (2, 3) becomes (-3, -2). With 2 and 4 both set, 4 wins. z never changes.
    const Case cases[] = {{1, {2, 3, 4}}, {8, {-2, 3, 4}}, {2, {3, 2, 4}}, {4, {-3, -2, 4}}, {4 | 2, {-3, -2, 4}}};
    for (const auto& c : cases) {
        CellPoint p{2, 3, 4};
        OrientOffset(p, c.facing);
        EXPECT_EQ(p, c.to) << int(c.facing);
    }
}

TEST(Directions, MoveDirectionIndexTable) {
    const unsigned masks[6] = {1, 2, 4, 8, 16, 32};
    struct Row {
        unsigned cls;
        int idx[6];
    };
    // Each row lists the answers for the six masks in order. A class must be one of the known
    // single bits: 0, 3 and 128 give 4 throughout. A 4 does not by itself mean an unknown class,
    // since class 8 also gives it for mask 16.
    const Row rows[] = {{1, {0, 2, 1, 3, 0, 3}},  {2, {0, 4, 4, 3, 1, 2}},  {4, {0, 2, 1, 3, 4, 4}},
                        {64, {0, 2, 1, 3, 4, 4}}, {8, {0, 2, 1, 3, 4, 5}},  {0, {4, 4, 4, 4, 4, 4}},
                        {3, {4, 4, 4, 4, 4, 4}},  {128, {4, 4, 4, 4, 4, 4}}};
    for (const auto& r : rows) {
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(MoveDirectionIndex(r.cls, masks[i]), r.idx[i]) << r.cls << " " << masks[i];
        }
    }
    // The mask, too, must be a single direction.
    EXPECT_EQ(MoveDirectionIndex(1, 3), 4);
    EXPECT_EQ(MoveDirectionIndex(1, 0), 4);
}

TEST_F(CellPointTest, ProbeOutsideAndEmpty) {
    CellProbe probe;
    // Two columns outside the box in x.
    EXPECT_EQ(ProbeCell({5, 2, 1}, 1, &probe), 1);
    EXPECT_EQ(probe.kind, kProbeOutside);
    // The rim one column outside is still inside.
    EXPECT_EQ(ProbeCell({4, 2, 1}, 1, &probe), 0);
    EXPECT_EQ(probe.kind, kProbeEmpty);
    // This step ends at y = -1, on the rim; the next one ends at -2 and is outside.
    EXPECT_EQ(ProbeCell({2, 0, 1}, 4, &probe), 0);
    EXPECT_EQ(ProbeCell({2, -1, 1}, 4, &probe), 1);
    // No rim in z.
    EXPECT_EQ(ProbeCell({2, 2, 0}, 16, &probe), 1);
    EXPECT_EQ(probe.kind, kProbeOutside);
    EXPECT_EQ(ProbeCell({2, 2, 3}, 32, &probe), 1);
    // The result record is optional.
    EXPECT_EQ(ProbeCell({2, 2, 1}, 2, nullptr), 0);
}

TEST_F(CellPointTest, ProbeVolumes) {
    FakeVolume& wall = grid.volumes[{3, 2, 1}];
    // No bit is set, so the wall cannot be entered from any side.
    wall.passMask = 0;
    wall.kind4 = true;
    wall.key8Toward = 1;
    CellProbe probe;
    EXPECT_EQ(ProbeCell({2, 2, 1}, 1, &probe), 1);
    EXPECT_EQ(probe.kind, kProbeVolume);
    EXPECT_EQ(probe.object, Object(wall));
    EXPECT_EQ(probe.flagA, 1);
    EXPECT_EQ(probe.flagB, 1);
    EXPECT_EQ(probe.flagC, 0);
    EXPECT_EQ(probe.flagD, 0);
    // Returns the volume that stops the step; once the volume is open the same call gives null.
    EXPECT_EQ(GetPassableNeighbour({2, 2, 1}, 1), Object(wall));
    EXPECT_TRUE(HasKind4Neighbour({2, 2, 1}, 1));

    wall.flags = 0x40; // open: passable, A and B no longer apply
    EXPECT_EQ(ProbeCell({2, 2, 1}, 1, &probe), 0);
    EXPECT_EQ(probe.flagA, 0);
    EXPECT_EQ(probe.flagB, 0);
    EXPECT_EQ(probe.flagD, 1);
    EXPECT_EQ(GetPassableNeighbour({2, 2, 1}, 1), nullptr);

    // Replaces the open flag. The volume is still of kind 4, but with this flag it no longer
    // counts as such a neighbour.
    wall.flags = 0x8000;
    EXPECT_FALSE(HasKind4Neighbour({2, 2, 1}, 1));

    // Entering through the pass mask.
    wall.flags = 0;
    wall.passMask = 1;
    EXPECT_EQ(ProbeCell({2, 2, 1}, 1, &probe), 0);
    EXPECT_EQ(probe.kind, kProbeVolume);

    // Leaving a volume needs the opposite bit in its mask.
    FakeVolume& here = grid.volumes[{1, 1, 1}];
    here.passMask = 1;
    EXPECT_EQ(ProbeCell({1, 1, 1}, 1, &probe), 1);
    // The object reported is the volume being left, not the one ahead.
    EXPECT_EQ(probe.object, Object(here));
    here.passMask = 8;
    EXPECT_EQ(ProbeCell({1, 1, 1}, 1, &probe), 0);
    EXPECT_EQ(probe.kind, kProbeEmpty);
}

TEST_F(CellPointTest, ProbeBelowFindsCharacters) {
    // z grows downward, so this character is directly below (2, 2, 1). It blocks the probe as a
    // volume would.
    FakeVolume& character = grid.characters[{2, 2, 2}];
    CellProbe probe;
    EXPECT_EQ(ProbeBelow({2, 2, 1}, &probe), 1);
    EXPECT_EQ(probe.kind, kProbeCharacter);
    EXPECT_EQ(probe.object, Object(character));
    EXPECT_EQ(ProbeBelow({3, 2, 1}, &probe), 0);
    EXPECT_EQ(probe.kind, kProbeEmpty);
}

// An edge is found on the neighbour in the given direction, or on the volume below when asked
// toward the opposite direction. Toward 1 the east volume answers. Toward 2 there is no neighbour,
// but the volume below has its skin toward 4. Toward 4 it would need one toward 2, which it lacks.
TEST_F(CellPointTest, SkinEdges) {
    FakeVolume& east = grid.volumes[{3, 2, 1}];
    east.key8Toward = 1;
    FakeVolume& below = grid.volumes[{2, 2, 2}];
    below.key8Toward = 4;
    below.key8Slot[2] = true;

    EXPECT_TRUE(ProbeSkinEdge({2, 2, 1}, 1));
    EXPECT_FALSE(ProbeSkinEdge({2, 2, 1}, 4));
    EXPECT_TRUE(ProbeSkinEdge({2, 2, 1}, 2)); // below, asked toward -y
    EXPECT_FALSE(ProbeSkinEdge({2, 2, 1}, 8));
    EXPECT_FALSE(ProbeSkinEdge({2, 2, 1}, 16));
    EXPECT_FALSE(ProbeSkinEdge({2, 2, 1}, 0));

    bool a = false;
    bool b = false;
    EXPECT_TRUE(ProbeSkinEdges({2, 2, 1}, a, b));
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    // Both outputs are written on every call: b was true after the previous one and is false now.
    EXPECT_TRUE(ProbeSkinEdgesBelow({2, 2, 1}, a, b));
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    // With this flag the volume's skins are ignored by both kinds of probe.
    below.flags = 0x8000;
    EXPECT_FALSE(ProbeSkinEdgesBelow({2, 2, 1}, a, b));
    EXPECT_FALSE(ProbeSkinEdge({2, 2, 1}, 2));
}

TEST_F(CellPointTest, Kind4Lookup) {
    FakeVolume& v = grid.volumes[{1, 1, 1}];
    // A volume is there, but one of another kind counts as none.
    EXPECT_EQ(GetKind4VolumeAt({1, 1, 1}), nullptr);
    v.kind4 = true;
    EXPECT_EQ(GetKind4VolumeAt({1, 1, 1}), Object(v));
    // One step toward +x from (0, 1, 1) reaches the volume; a step toward +y ends in an empty
    // cell.
    EXPECT_EQ(NeighbourVolume({0, 1, 1}, 1), Object(v));
    EXPECT_EQ(NeighbourVolume({0, 1, 1}, 2), nullptr);
}

} // namespace
