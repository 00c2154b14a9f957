/*
 * Checks the questions a character asks about the level around it: whether a cell can be entered,
 * where a step ends, whether a climb or drop is open, and where the landing marker belongs. The
 * tests that need a level build a MoveGrid over one shared box. The queries take no grid argument,
 * so they read whichever grid was made last, and a grid must exist before the first query.
 * Expected results mostly sit in tables whose row text is printed on failure, and MovementClass is
 * checked by state number alone.
 */
#include "game/world/character_move.h"

#include <gtest/gtest.h>

#include "game/world/item.h"
#include "game/world/tests/character_fixture.h"
#include "game/world/tests/world_resources.h"

namespace {

// The level box: x 0-3, y 0-3, layers 0-2 (2 the lowest).
constexpr CellPoint kBoxA{3, 0, 2};
// The corners are not sorted: kBoxA has the largest x and layer but the smallest y, and kBoxB the
// reverse. The extent therefore has to be worked out per axis, not by taking one corner as the
// minimum.
constexpr CellPoint kBoxB{0, 3, 0};
constexpr std::uint8_t kAll = kPassAll;

// Character rules are set through free functions and outlive a test, so they are reset on both
// sides of each one. Teardown undoes the set-up in reverse order.
class CharacterMoveTest : public WorldResourceTest {
protected:
    void SetUp() override {
        WorldResourceTest::SetUp();
        ResetCharacterRules();
    }
    void TearDown() override {
        ResetCharacterRules();
        WorldResourceTest::TearDown();
    }
};

// One probe out of `from` in the direction `bits`. The target cell is not stored, so read it as
// `from` plus one cell: {0, 2, 1} with +x asks about the wall at (1, 2, 1).
struct ProbeCase {
    const char* what;
    CellPoint from;
    std::uint8_t bits;
    bool alt;
    bool allowed;
    std::uint16_t kind;
    bool names; // the probe names a volume
    std::uint16_t flagA, flagD;
};

// The box is one column wider than its corners in x: from x 3 the target 4 is inside, from x 4 the
// target 5 is not. Layers have no such rim, so layers 3 and -1 are refused. A start cell can also
// refuse: leaving (2, 2, 1) toward the empty (2, 1, 1) fails, and the probe then names the volume
// being left.
TEST_F(CharacterMoveTest, ProbesByTheBoxTheStartCellAndTheTarget) {
    MoveGrid grid(kBoxA, kBoxB);
    grid.Add({1, 1, 1}, {1, 0, 0x40});    // open: passes whatever its mask
    grid.Add({2, 2, 1}, {4, 0, 0, 3});    // a kind-4 volume that lets nothing through
    grid.Add({1, 2, 1}, {1, 0, 0});       // a wall
    grid.Add({0, 0, 1}, {4, kAll, 0, 3}); // a ladder
    const ProbeCase cases[] = {
        {"one column outside the box in x is inside", {3, 3, 0}, kDirPlusX, false, true, kProbeEmpty, false, 0, 0},
        {"two columns outside is outside", {4, 3, 0}, kDirPlusX, false, false, kProbeOutside, false, 0, 0},
        {"below the lowest layer is outside", {0, 3, 2}, kDirDown, false, false, kProbeOutside, false, 0, 0},
        {"above layer 0 is outside", {0, 3, 0}, kDirUp, false, false, kProbeOutside, false, 0, 0},
        {"an open volume passes with mask 0", {0, 1, 1}, kDirPlusX, false, true, kProbeVolume, true, 0, 1},
        {"a wall refuses", {0, 2, 1}, kDirPlusX, false, false, kProbeVolume, true, 0, 0},
        {"a ladder lets in and is flagged", {1, 0, 1}, kDirMinusX, false, true, kProbeVolume, true, 1, 0},
        {"a kind-4 volume holds its occupant", {2, 2, 1}, kDirMinusY, false, false, kProbeVolume, true, 0, 0},
        {"but not for the other probe", {2, 2, 1}, kDirMinusY, true, true, kProbeEmpty, false, 0, 0},
        {"the other probe is held by other volumes", {1, 2, 1}, kDirMinusY, true, false, kProbeVolume, true, 0, 0},
    };
    TestCharacter c;
    for (const ProbeCase& p : cases) {
        CellProbe probe;
        // A stale value goes in first, so the later check for 0 proves that the probe clears the
        // field itself, on refusals too.
        probe.flagC = 9;
        const bool allowed = p.alt ? c.ProbeMoveAlt(p.from, p.bits, &probe) : c.ProbeMove(p.from, p.bits, &probe);
        EXPECT_EQ(allowed, p.allowed) << p.what;
        EXPECT_EQ(probe.kind, p.kind) << p.what;
        EXPECT_EQ(probe.object != nullptr, p.names) << p.what;
        EXPECT_EQ(probe.flagA, p.flagA) << p.what;
        EXPECT_EQ(probe.flagD, p.flagD) << p.what;
        EXPECT_EQ(probe.flagC, 0) << p.what;
    }
    // Without a level nothing moves.
    SetCellQuery(nullptr);
    EXPECT_FALSE(c.ProbeMove({1, 1, 1}, kDirPlusX, nullptr));
}

// What `index` means depends on the movement class. Index 0 is +x on the ground but up on a bar
// along y, and index 2 is +y on the ground but down on a bar along x.
struct StepCase {
    const char* what;
    std::uint16_t movementClass;
    int index;
    CellPoint from;
    std::uint16_t kind;
    CellPoint to;
};

// The same obstacle gives different kinds by class: from (1, 1, 1) with the floor block below, a
// fall reports kStepSupported while a ladder descent reports kStepBlocked. In both the destination
// stays the start cell. A plain ground step from (1, 0, 1) reaches (2, 0, 1) and is supported by
// the floor at (2, 0, 2).
TEST_F(CharacterMoveTest, StepKindsAndDestinations) {
    MoveGrid grid(kBoxA, kBoxB);
    // A floor on layer 2 under x 0-2, y 0-1, and one block beyond the box's +x rim.
    grid.Floor(2, 0, 2, 0, 1);
    grid.Add({4, 0, 2}, {});
    grid.Add({2, 3, 1}, {1, 0, 0});       // a wall at y 3
    grid.Add({1, 2, 1}, {4, kAll, 0, 5}); // a ladder at y 2
    grid.Add({3, 1, 1}, {1, 0, 0});       // a wall beside (2, 1, 1)
    grid.Add({0, 3, 0}, {1, kAll, 0});    // a volume one can enter
    const StepCase cases[] = {
        {"ground onto the floor", kMoveGround, 0, {1, 0, 1}, kStepSupported, {2, 0, 1}},
        {"onto the rim: one column outside is still inside", kMoveGround, 0, {3, 0, 1}, kStepSupported, {4, 0, 1}},
        {"ground into a wall", kMoveGround, 0, {2, 1, 1}, kStepBlocked, {2, 1, 1}},
        {"ground into a ladder", kMoveGround, 2, {1, 1, 1}, kStepIntoKind4, {1, 2, 1}},
        {"ground toward a hole with nothing to climb by", kMoveGround, 2, {2, 1, 1}, kStepBlocked, {2, 1, 1}},
        {"a fall onto the floor", kMoveFalling, 4, {1, 0, 0}, kStepSupported, {1, 0, 1}},
        {"a fall into an empty cell", kMoveFalling, 4, {3, 2, 0}, kStepUnsupported, {3, 2, 1}},
        {"a fall at the bottom layer", kMoveFalling, 4, {3, 2, 2}, kStepFallAtBottom, {3, 2, 2}},
        {"a fall onto a block", kMoveFalling, 4, {1, 1, 1}, kStepSupported, {1, 1, 1}},
        {"down a ladder to the bottom", kMoveLadder, 5, {3, 3, 2}, kStepFallAtBottom, {3, 3, 2}},
        {"down a ladder onto a block", kMoveLadder, 5, {1, 1, 1}, kStepBlocked, {1, 1, 1}},
        {"into a ladder below", kMoveLadder, 5, {1, 2, 0}, kStepIntoKind4, {1, 2, 1}},
        {"ground index 5 is no step", kMoveGround, 5, {1, 0, 1}, kStepNone, {1, 0, 1}},
        {"dying takes no step", kMoveDying, 0, {1, 0, 1}, kStepNone, {1, 0, 1}},
        {"in a hole: no way but a direction", kMoveInHole, 4, {1, 0, 1}, kStepBlocked, {1, 0, 1}},
        {"in a hole: out along the floor", kMoveInHole, 0, {1, 0, 1}, kStepSupported, {2, 0, 1}},
        {"a bar along y: along -y on the rim falls", kMoveBarAlongY, 1, {1, 0, 0}, kStepUnsupported, {1, -1, 0}},
        {"a bar along y: along -y past the rim", kMoveBarAlongY, 1, {1, -1, 0}, kStepBlocked, {1, -1, 0}},
        {"a bar along y: along +y falls", kMoveBarAlongY, 2, {3, 2, 0}, kStepUnsupported, {3, 3, 0}},
        {"a bar along y: up at layer 0", kMoveBarAlongY, 0, {1, 1, 0}, kStepBlocked, {1, 1, 0}},
        {"a bar along x: down lands", kMoveBarAlongX, 2, {1, 0, 0}, kStepSupported, {1, 0, 1}},
        {"a bar along x: index 1 goes up", kMoveBarAlongX, 1, {1, 1, 0}, kStepBlocked, {1, 1, 0}},
        {"an unknown class", 3, 0, {1, 0, 1}, kStepNone, {1, 0, 1}},
    };
    TestCharacter c;
    for (const StepCase& s : cases) {
        // No row expects this value, so a refused step has to write the start cell into `to`
        // instead of leaving it alone.
        CellPoint to{99, 99, 99};
        EXPECT_EQ(CharacterStepTarget(c, s.from, s.movementClass, s.index, to), s.kind) << s.what;
        EXPECT_EQ(to, s.to) << s.what;
    }
}

TEST_F(CharacterMoveTest, EdgesAndClimbing) {
    MoveGrid grid(kBoxA, kBoxB);
    grid.Floor(2, 0, 3, 0, 3);
    // An edge skin on the block below (2, 1, 1) facing +y: a step along -x from (2, 1, 1) goes over it.
    grid.Edge({2, 1, 2}, kDirPlusY);
    TestCharacter c;
    CellPoint to;
    EXPECT_EQ(CharacterStepTarget(c, {2, 1, 1}, kMoveGround, 3, to), kStepSupported);
    // With the floor gone under the target the edge decides: over it, one layer lower.
    MoveGrid hole(kBoxA, kBoxB);
    // The newer grid now answers the queries. The target (1, 1, 1) has nothing below it, so the
    // step goes over the edge to x 2 - 1 = 1 and layer 1 + 1 = 2.
    hole.Add({2, 1, 2}, {});
    hole.Edge({2, 1, 2}, kDirPlusX);
    EXPECT_EQ(CharacterStepTarget(c, {2, 1, 1}, kMoveGround, 3, to), kStepEdgePlusX);
    EXPECT_EQ(to, (CellPoint{1, 1, 2}));

    // Climbing: always allowed, never, or by the cells across the direction.
    MoveGrid open(kBoxA, kBoxB);
    open.Add({2, 1, 2}, {1, 0, 0x40});
    // Walls on both y neighbours of (1, 1, 1) close the cells across +x, which leaves the open
    // volume as the only thing that can decide.
    open.Add({1, 0, 1}, {1, 0, 0});
    open.Add({1, 2, 1}, {1, 0, 0});
    c.climbBits = kClimbAlways;
    EXPECT_TRUE(c.CanClimb({1, 1, 1}, kDirPlusX));
    c.climbBits = 0;
    EXPECT_FALSE(c.CanClimb({1, 1, 1}, kDirPlusX));
    c.climbBits = kClimbByCells;
    // An open volume below the neighbour lets a player climb, not another character; the edge test says
    // yes for anyone.
    EXPECT_FALSE(c.CanClimb({1, 1, 1}, kDirPlusX));
    EXPECT_TRUE(CharacterEdgeTest(c, {1, 1, 1}, kDirPlusX));
    c.kind = kCharacterPlayerA;
    EXPECT_TRUE(c.CanClimb({1, 1, 1}, kDirPlusX));
    // Across the direction: a cell one can move to lets anyone climb.
    c.kind = 0;
    // Both x neighbours are filled, so +y has no free cell across it. The empty grid made below
    // frees them, and the same call then succeeds.
    open.Add({0, 1, 1}, {});
    open.Add({2, 1, 1}, {});
    EXPECT_FALSE(c.CanClimb({1, 1, 1}, kDirPlusY));
    MoveGrid across(kBoxA, kBoxB);
    EXPECT_TRUE(c.CanClimb({1, 1, 1}, kDirPlusY));
}

// The cell that matters lies one layer under the target. For +x that is (2, 1, 2), a block, so the
// answer is 0. The open volume at (1, 0, 2) refuses as well, although a probe would pass through
// it. The last check targets (3, 4, 1), on the rim, with nothing below.
TEST_F(CharacterMoveTest, MovingToACellNeedsSomewhereToDropFrom) {
    MoveGrid grid(kBoxA, kBoxB);
    grid.Add({2, 1, 2}, {1, 0, 0});           // a block under the target: no drop
    grid.Add({1, 2, 2}, {9, 0, 0});           // a drop-through volume under the target
    grid.Add({1, 0, 2}, {1, kAll, 0x40});     // an open volume under the target
    grid.Add({0, 1, 1}, {1, kDirUp, 0x2000}); // a volume one may stand against and drop out of
    grid.Add({0, 1, 2}, {1, kAll, 0});
    TestCharacter c;
    EXPECT_EQ(c.CanMoveTo({1, 1, 1}, kDirPlusX), 0);
    EXPECT_EQ(c.CanMoveTo({1, 1, 1}, kDirPlusY), 1);
    EXPECT_EQ(c.CanMoveTo({1, 1, 1}, kDirMinusY), 0);
    EXPECT_EQ(c.CanMoveTo({1, 1, 1}, kDirMinusX), 1);
    EXPECT_EQ(c.CanMoveTo({3, 3, 1}, kDirPlusY), 1);
}

TEST_F(CharacterMoveTest, MovementClassByState) {
    const std::pair<std::uint32_t, std::uint16_t> cases[] = {
        {502, kMoveBarAlongX}, {501, kMoveGround}, {704, kMoveDying},   {808, kMoveFalling}, {500, kMoveBarAlongY},
        {616, kMoveBarAlongY}, {100, kMoveGround}, {5002, kMoveGround}, {1001, kMoveGround}, {613, kMoveGround},
        {402, kMoveLadder},    {641, kMoveLadder}, {1505, kMoveInHole}, {300, kMoveFalling}, {900, kMoveFalling},
    };
    TestCharacter c;
    for (const auto& [state, expected] : cases) {
        EXPECT_EQ(c.MovementClass(state), expected) << state;
    }
    // State 0 stands for the character's current state, here 402.
    c.SetAnimation(402, 0, kAnimForward, 0);
    EXPECT_EQ(c.MovementClass(0), kMoveLadder);
}

struct MarkerCase {
    const char* what;
    std::uint32_t state;
    CellPoint position;
    bool hidden;
    CellPoint cell;
    std::uint8_t frame;
};

// A fall ends either on the bottom layer or in the cell above whatever stops it: from (3, 1, 0)
// the ladder at layer 2 gives layer 1, and the marker takes that ladder's frame word 7. Stepping
// off from (1, 3, 1) moves one column toward +x first and then drops, giving (2, 3, 2).
TEST_F(CharacterMoveTest, TheLandingMarkerShowsWhereAFallEnds) {
    MoveGrid grid(kBoxA, kBoxB);
    grid.Floor(2, 0, 1, 0, 3);
    grid.Add({3, 1, 2}, {4, kAll, 0, 7}); // a ladder at the bottom with frame word 7
    const MarkerCase cases[] = {
        {"standing on the floor", 1000, {1, 1, 1}, true, {1, 1, 1}, 0},
        {"falling to the bottom", 300, {2, 2, 0}, false, {2, 2, 2}, 12},
        {"falling into a ladder", 300, {3, 1, 0}, false, {3, 1, 1}, 7},
        {"falling onto the floor", 300, {1, 1, 0}, false, {1, 1, 1}, 0},
        {"stepping off the floor's edge", 1000, {1, 3, 1}, false, {2, 3, 2}, 12},
        {"dying", 700, {2, 2, 0}, true, {2, 2, 0}, 0},
    };
    for (const MarkerCase& m : cases) {
        TestCharacter c;
        Item marker;
        // The marker is a local object, so the character may only borrow it.
        c.marker = &marker;
        c.position = m.position;
        c.SetAnimation(m.state, 0, kAnimForward, 0);
        EXPECT_TRUE(UpdateLandingMarker(c)) << m.what;
        EXPECT_EQ((marker.flags & kImageHidden) != 0, m.hidden) << m.what;
        EXPECT_EQ(marker.cell, m.cell) << m.what;
        EXPECT_EQ(marker.spriteFrame, m.frame) << m.what;
        // The result tells whether the marker changed, so repeating the call with nothing moved
        // gives false. Disabling it afterwards counts as a change only if it was showing.
        EXPECT_FALSE(UpdateLandingMarker(c)) << m.what;
        c.markerEnabled = 0;
        EXPECT_EQ(UpdateLandingMarker(c), !m.hidden) << m.what;
        EXPECT_NE(marker.flags & kImageHidden, 0) << m.what;
    }
    TestCharacter bare;
    EXPECT_FALSE(UpdateLandingMarker(bare));
}

} // namespace
