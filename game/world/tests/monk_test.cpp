/*
 * Checks a Monk's behaviour apart from its route search: how its record is read, written and
 * cloned, how it respawns, how the clock moves its animation on, and how its view and move
 * settings limit it. The record tests build bytes with MonkBytes and parse them with ReadMonk, so
 * both must be given the same version and byte order. Tests that need the World insert the Monk
 * with AddMonk, which leaves it in the actor list; a Monk returned by ReadMonk or Clone belongs to
 * the test, which deletes it. Several tests rely on the default ranges, 5, 5, 2 for moving and 10,
 * 10, 5 for seeing.
 */
#include "game/world/monk.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/core/byte_stream.h"
#include "engine/core/random.h"
#include "game/world/item.h"
#include "game/world/item_kinds.h"
#include "game/world/level_file.h"
#include "game/world/object_factory.h"
#include "game/world/sync_record_set.h"
#include "game/world/tests/monk_fixture.h"
#include "tools/fixtures/level_file.h"

namespace {

using fixtures::CharacterRecordSpec;
using fixtures::MonkRecordSpec;

// Parses one character record from memory and returns it as a Monk that the caller must delete, or
// null when the reader yields no object. The bytes are not copied here, so they must outlive the
// call.
Monk* ReadMonk(const std::vector<std::uint8_t>& bytes, int version, bool swap, bool* failed = nullptr) {
    ByteStream s;
    ByteStreamOpenMemory(s, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    s.swap = swap ? 1 : 0;
    GameObject* object = ReadCharacterRecord(s, static_cast<std::uint8_t>(version));
    // The stream state is reported before the null return, so a caller can tell that a missing
    // object came with a failed read.
    if (failed != nullptr) {
        *failed = ByteStreamFailed(s);
    }
    if (object == nullptr) {
        return nullptr;
    }
    Monk* monk = MonkOf(*static_cast<Character*>(object));
    EXPECT_NE(monk, nullptr);
    return monk;
}

// Builds a full character record around the Monk's own fields. The version decides the layout that
// is written, so reading the bytes back with another version would not test the same record. The
// position 3, 4, 1 is also the first path cell used by the version test.
std::vector<std::uint8_t> MonkBytes(const MonkRecordSpec& spec, int version, bool bigEndian) {
    CharacterRecordSpec c;
    c.typeId = kTypeMonk;
    c.kind = kCharacterMonk;
    c.position = {3, 4, 1};
    c.startPoint = {2, 2, 1};
    c.startAnimation = 1002;
    c.monk = spec;
    fixtures::TaggedWriter out(bigEndian);
    fixtures::WriteCharacterRecord(out, c, version);
    return out.Data();
}

// One spec is written at several versions, and the expected values show which fields an older
// record lacks and what the Monk holds instead.
TEST_F(MonkTest, TheStreamRecordFollowsItsVersionInBothByteOrders) {
    MonkRecordSpec spec;
    spec.bounded = 1;
    spec.moveRange[0] = 3;
    spec.moveRange[1] = 4;
    spec.moveRange[2] = 1;
    spec.breakOut = 1;
    spec.view = 1;
    spec.viewRange[0] = 6;
    spec.viewRange[1] = 0;
    spec.viewRange[2] = 0;
    spec.respawnDelay = 9;
    spec.waypoints = std::vector<fixtures::CellSpec>{{1, 1, 1}, {5, 5, 1}};
    spec.path = std::vector<fixtures::PathCellSpec>{{{3, 4, 1}, 8}};
    struct Case {
        int version;
        std::uint16_t view; // the stored field
        std::uint16_t viewMode;
        std::uint16_t breakOut;
        std::uint16_t delay;
        int waypoints;
        bool path;
    };
    // Reading down the rows: waypoints are absent at 12 and present at 13, canBreak is carried by
    // 15, and the path by 16. The delay of 9 in the spec comes back only in the row for 21; the
    // earlier rows give 5.
    const Case cases[] = {
        {12, 1, kMonkSeesInRange, 0, 5, 0, false}, // an old view field of 1 with a range
        {13, 0, kMonkSeesAll, 0, 5, 2, false},     // any other old value sees everywhere
        {15, 3, kMonkSeesAll, 1, 5, 2, false},     {16, 1, kMonkSeesInRange, 1, 5, 2, true},
        {18, 1, kMonkSeesNothing, 1, 5, 2, true}, // 1 without any range sees nothing
        {19, 0, kMonkSeesNothing, 1, 5, 2, true}, // from 19 the mode is stored as it is
        {21, 2, kMonkSeesAll, 1, 9, 2, true},
    };
    for (const Case& c : cases) {
        MonkRecordSpec s = spec;
        s.view = c.view;
        // The y and z ranges are already 0, so clearing x leaves no range at all. That separates
        // this row from version 16, where the same stored 1 with an x range of 6 means seeing in
        // range.
        if (c.version == 18) {
            s.viewRange[0] = 0;
        }
        for (bool big : {false, true}) {
            Monk* monk = ReadMonk(MonkBytes(s, c.version, big), c.version, big);
            ASSERT_NE(monk, nullptr) << c.version << " " << big;
            EXPECT_EQ(monk->position, (CellPoint{3, 4, 1}));
            EXPECT_EQ(monk->moveBounded, 1);
            EXPECT_EQ(monk->moveRange, (Axes3{3, 4, 1}));
            EXPECT_EQ(monk->viewMode, c.viewMode) << c.version;
            EXPECT_EQ(monk->canBreak, c.breakOut) << c.version;
            EXPECT_EQ(monk->respawnDelay, c.delay) << c.version;
            EXPECT_EQ(monk->waypoints != nullptr ? monk->waypoints->count : 0, c.waypoints) << c.version;
            EXPECT_EQ(monk->path != nullptr, c.path) << c.version;
            // The starting hunt state follows from the path alone: a record that brings one starts
            // the Monk on it, otherwise it wanders.
            EXPECT_EQ(monk->huntState, c.path ? kMonkFollowingPath : kMonkWandering) << c.version;
            delete monk;
        }
    }
}

// A record cut at any of the three lengths must give no object at all rather than a partly filled
// Monk, and must leave the stream marked as failed.
TEST_F(MonkTest, AShortRecordReadsNothing) {
    MonkRecordSpec spec;
    spec.waypoints = std::vector<fixtures::CellSpec>{{1, 1, 1}, {5, 5, 1}};
    spec.path = std::vector<fixtures::PathCellSpec>{{{3, 4, 1}, 8}, {{2, 4, 1}, 8}};
    const std::vector<std::uint8_t> whole = MonkBytes(spec, 21, false);
    // Cut in the fields, in the waypoints and in the path.
    for (std::size_t keep : {whole.size() - 30, whole.size() - 16, whole.size() - 1}) {
        bool failed = false;
        EXPECT_EQ(ReadMonk(std::vector<std::uint8_t>(whole.begin(), whole.begin() + keep), 21, false, &failed), nullptr)
            << keep;
        EXPECT_TRUE(failed);
    }
}

TEST_F(MonkTest, WritingPrunesWaypointsWithoutAWaypointItemAndReadsBack) {
    Monk& monk = AddMonk({3, 3, 1});
    MonkAddWaypoint(monk, {1, 1, 1});
    MonkAddWaypoint(monk, {5, 5, 1});
    // Adding a cell that is already in the set changes nothing, so the count stays at 2 after
    // three calls.
    MonkAddWaypoint(monk, {5, 5, 1});
    EXPECT_EQ(monk.waypoints->count, 2);
    MonkSetPathCell(monk, {3, 3, 1}, kDirMinusX);
    monk.viewMode = kMonkSeesAll;
    monk.respawnDelay = 7;
    // This item of kind 2 is what keeps 5, 5, 1 in the set. No such item is placed at 1, 1, 1, so
    // that waypoint is dropped by the write.
    ASSERT_NE(WorldCreateItem(*world_, {5, 5, 1}, 2, kItemNoArgument, 0, 0, 0), nullptr);
    std::vector<std::uint8_t> buffer(256);
    ByteStream s;
    ByteStreamOpenMemory(s, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    ASSERT_EQ(monk.Write(s, 23), 1);
    // Trimming to the stream position hands the reader exactly the bytes that were written, not
    // the zeroed rest of the 256.
    buffer.resize(s.position);
    // Pruning changes the live Monk, not just the bytes, so saving has a lasting effect on its
    // waypoints.
    EXPECT_EQ(monk.waypoints->count, 1);
    Monk* back = ReadMonk(buffer, 23, false);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->viewMode, kMonkSeesAll);
    EXPECT_EQ(back->respawnDelay, 7);
    ASSERT_NE(back->waypoints, nullptr);
    EXPECT_EQ(back->waypoints->count, 1);
    EXPECT_TRUE(MonkHasWaypoint(*back, {5, 5, 1}));
    ASSERT_NE(MonkFindPathCell(*back, {3, 3, 1}), nullptr);
    EXPECT_EQ(MonkFindPathCell(*back, {3, 3, 1})->directions, kDirMinusX);
    delete back;

    // Without a World nothing is pruned.
    Monk lone;
    MonkAddWaypoint(lone, {1, 1, 1});
    DeleteWorld(world_);
    ByteStreamOpenMemory(s, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    EXPECT_EQ(lone.Write(s, 23), 1);
    EXPECT_EQ(lone.waypoints->count, 1);
}

// The clone gets its own point set and path as well as a new id, while plain settings are carried
// over.
TEST_F(MonkTest, ACloneOwnsItsWaypointsAndPath) {
    Monk* monk = NewMonk();
    MonkAddWaypoint(*monk, {1, 1, 1});
    MonkSetPathCell(*monk, {2, 2, 1}, kDirPlusX);
    monk->viewMode = kMonkSeesNothing;
    monk->moveBounded = 1;
    Character* copy = monk->Clone();
    ASSERT_NE(copy, nullptr);
    Monk* twin = MonkOf(*copy);
    ASSERT_NE(twin, nullptr);
    EXPECT_NE(twin->waypoints, monk->waypoints);
    EXPECT_NE(twin->path, monk->path);
    EXPECT_TRUE(MonkHasWaypoint(*twin, {1, 1, 1}));
    EXPECT_EQ(MonkPathCount(*twin), 1);
    EXPECT_EQ(twin->viewMode, kMonkSeesNothing);
    EXPECT_EQ(twin->moveBounded, 1);
    EXPECT_NE(twin->id, monk->id);
    // The original goes first on purpose: if the two shared a path, the count read from the twin
    // afterwards would touch freed memory.
    delete monk;
    EXPECT_EQ(MonkPathCount(*twin), 1);
    delete copy;
}

// Covers the three outcomes in order of preference: a start point is used when there is one, then
// a waypoint, and with neither the Monk is marked for removal. Respawn returns the state to enter,
// 808, or 0 when no cell was found.
TEST_F(MonkTest, TheDeathEndsAtTheStartPointAWaypointOrTheMonksRemoval) {
    Monk& started = AddMonk({3, 3, 1}, 700);
    started.startPoint = {6, 6, 1};
    EXPECT_EQ(started.Respawn(), 808u);
    EXPECT_EQ(started.position, (CellPoint{6, 6, 1}));

    Monk& wayward = AddMonk({3, 2, 1}, 700);
    MonkAddWaypoint(wayward, {1, 5, 1});
    EXPECT_EQ(wayward.Respawn(), 808u);
    EXPECT_EQ(wayward.position, (CellPoint{1, 5, 1}));

    Monk& lost = AddMonk({3, 1, 1}, 700);
    lost.waypoints = PointSetCreate(4, 4); // an empty set gives no cell either
    CellPoint cell{9, 9, 9};
    EXPECT_FALSE(MonkRespawnCell(lost, cell));
    EXPECT_EQ(lost.Respawn(), 0u);
    // The Monk is only flagged here and not deleted, which is why it can still be inspected after
    // Respawn.
    EXPECT_TRUE(CharacterTestFlags(lost, kCharacterRemove));
    EXPECT_FALSE(CharacterTestFlags(wayward, kCharacterRemove));
}

// The limit is respawnDelay times 15 clock steps. With a delay of 4 that is 60, so clock 59 stays
// in 808 and clock 60 moves on to 805.
TEST_F(MonkTest, StateEightOhEightComesBackAfterFifteenStepsPerSecondOfDelay) {
    Monk& monk = AddMonk({3, 3, 1}, 808);
    monk.respawnDelay = 5000; // 75000 steps: beyond 16 bits, so the product must not wrap
    // This is the highest value 16 bits can hold. A product cut to 16 bits would be 75000 - 65536
    // = 9464, which this clock has passed, and the Monk would wrongly leave 808.
    monk.SetClock(65535);
    monk.AfterClockStep();
    EXPECT_EQ(monk.animationId, 808u);
    monk.respawnDelay = 4;
    monk.SetClock(59);
    monk.AfterClockStep();
    EXPECT_EQ(monk.animationId, 808u);
    monk.SetClock(60);
    monk.AfterClockStep();
    EXPECT_EQ(monk.animationId, 805u);
}

TEST_F(MonkTest, IdleAndHeldStatesMoveOnByTheClock) {
    // A fixed seed keeps the run repeatable, since the clock given to state 1006 is random; the
    // test relies only on its being below 180.
    SeedRandomWith(7);
    Monk& monk = AddMonk({3, 3, 1}, 1002);
    monk.AfterClockStep();
    EXPECT_EQ(monk.animationId, 1006u);
    EXPECT_LT(monk.clock, 180);
    monk.SetClock(360);
    monk.AfterClockStep();
    EXPECT_EQ(monk.animationId, 1010u);
    EXPECT_EQ(monk.clock, 360) << "the glance keeps the clock";
    monk.SetAnimation(1005, 0, kAnimForward, 0);
    // The clock is set after the animation in these steps, so the result does not depend on what
    // SetAnimation leaves in it.
    monk.SetClock(540);
    monk.AfterClockStep();
    EXPECT_EQ(monk.animationId, 1013u);
    monk.SetAnimation(1206, 0, kAnimForward, 0);
    // The held state 1206 lasts until the clock reaches 150: 149 is still too early, and 150
    // returns the Monk to 1002.
    monk.SetClock(149);
    monk.AfterClockStep();
    EXPECT_EQ(monk.animationId, 1206u);
    monk.SetClock(150);
    monk.AfterClockStep();
    EXPECT_EQ(monk.animationId, 1002u);
}

TEST_F(MonkTest, SightMoveRangeAndClassesFollowTheSettings) {
    Monk monk;
    struct SeeCase {
        std::uint16_t mode;
        CellPoint target;
        bool sees;
    };
    // Measured from 3, 0, 6 with the default view range of 10, 10, 5, the limits are inclusive:
    // 13, 10, 5 is 10, 10 and 1 away and is seen. The cell 14, 0, 0 is 11 away in x, and 0, 0, 12
    // is 6 layers away, so neither is. Seeing all ignores distance entirely.
    const SeeCase sees[] = {
        {kMonkSeesInRange, {13, 10, 5}, true}, {kMonkSeesInRange, {14, 0, 0}, false},
        {kMonkSeesInRange, {0, 0, 12}, false}, {kMonkSeesAll, {500, -400, 90}, true},
        {kMonkSeesNothing, {3, 0, 0}, false},
    };
    for (const SeeCase& c : sees) {
        monk.viewMode = c.mode;
        EXPECT_EQ(MonkCanSee(monk, c.target, {3, 0, 6}), c.sees) << c.mode << " " << c.target.x;
    }
    EXPECT_TRUE(MonkWithinMoveRange(monk, {90, 90, 90})) << "unbounded";
    monk.moveBounded = 1;
    EXPECT_TRUE(MonkWithinMoveRange(monk, {90, 90, 90})) << "home not set yet";
    monk.home = {10, 10, 3};
    // The move range is inclusive too. From home 10, 10, 3 this cell is exactly 5, 5 and 2 away;
    // the next two fail by one step, with 6 in x and 3 in layers.
    EXPECT_TRUE(MonkWithinMoveRange(monk, {15, 5, 1}));
    EXPECT_FALSE(MonkWithinMoveRange(monk, {16, 10, 3}));
    EXPECT_FALSE(MonkWithinMoveRange(monk, {10, 10, 6}));

    // Each expected class differs from what the StateClass override below returns for that id, so
    // a pass proves that RefinedStateClass replaced it. For example, 5205 is ground in the
    // override and must come out as falling, and 5457 is bar there and must come out as ground.
    const std::pair<std::uint32_t, std::uint16_t> refined[] = {
        {5205, kStateClassFalling}, {5430, kStateClassBar},    {5408, kStateClassBar},
        {5500, kStateClassGround},  {5437, kStateClassBar},    {5505, kStateClassFalling},
        {5457, kStateClassGround},  {5461, kStateClassLadder}, {5510, kStateClassLadder},
    };
    // Replaces the lookup of state classes with fixed ranges, so the refinement is tested without
    // depending on loaded transition data.
    struct ClassOf : Monk {
        std::uint16_t StateClass(std::uint32_t id) override {
            if (In(id, 5204, 5207) || In(id, 5408, 5434)) {
                return kStateClassGround;
            }
            if (In(id, 5500, 5507) || In(id, 5436, 5439)) {
                return kStateClassLadder;
            }
            return kStateClassBar;
        }
        static bool In(std::uint32_t v, std::uint32_t a, std::uint32_t b) { return v >= a && v <= b; }
    } classes;
    for (const auto& [id, expected] : refined) {
        EXPECT_EQ(classes.RefinedStateClass(id), expected) << id;
    }
    // An id outside the refined cases keeps the class that StateClass gave it.
    EXPECT_EQ(classes.RefinedStateClass(5300), kStateClassBar);
    EXPECT_EQ(monk.StateClass(1503), 10);
}

TEST_F(MonkTest, TheLookFollowsTheViewModeAndSettingsResetAndCopy) {
    Monk monk;
    monk.viewMode = kMonkSeesAll;
    monk.moveBounded = 1;
    MonkSetMoveRangeAxis(monk, 2, 9);
    MonkSetViewRangeAxis(monk, 0, 1);
    // Axis 3 does not exist, as the axes run from 0 to 2, and the call must leave the range alone:
    // only x changes, giving 1, 10, 5.
    MonkSetViewRangeAxis(monk, 3, 1);
    MonkAddWaypoint(monk, {1, 1, 1});
    MonkSetPathCell(monk, {1, 1, 1}, 0);
    Monk other;
    // The destination comes first. Only settings are copied, so the two Monks never share a
    // waypoint set.
    MonkCopySettings(other, monk);
    EXPECT_EQ(other.viewMode, kMonkSeesAll);
    EXPECT_EQ(other.moveRange, (Axes3{5, 5, 9}));
    EXPECT_EQ(other.viewRange, (Axes3{1, 10, 5}));
    EXPECT_EQ(other.waypoints, nullptr) << "waypoints are not settings";
    // Resetting goes further than copying: besides restoring the default ranges it also drops the
    // waypoints and the path.
    MonkResetSettings(monk);
    EXPECT_EQ(monk.moveBounded, 0);
    EXPECT_EQ(monk.moveRange, (Axes3{5, 5, 2}));
    EXPECT_EQ(monk.viewRange, (Axes3{10, 10, 5}));
    EXPECT_EQ(monk.waypoints, nullptr);
    EXPECT_EQ(monk.path, nullptr);
    EXPECT_EQ(monk.SequenceId(1001), 41001u);
    EXPECT_EQ(monk.TransitionTableId(), 40010u);
    EXPECT_EQ(monk.ImageTable(), 3);
    EXPECT_EQ(monk.SpriteVariantBaseId(), 48000u);
}

// Waypoints and path cells are stored as absolute cells, so MoveBy has to shift them with the
// Monk. The step 1, -1, 2 takes waypoint 1, 1, 1 to 2, 0, 3, and the path cell under the Monk
// stays under it at 3, 1, 4.
TEST_F(MonkTest, MovingTheMonkMovesItsWaypointsAndPath) {
    Monk monk;
    monk.position = {2, 2, 2};
    MonkAddWaypoint(monk, {1, 1, 1});
    MonkAddWaypoint(monk, {3, 1, 1});
    MonkSetPathCell(monk, {2, 2, 2}, kDirPlusY);
    monk.MoveBy(1, -1, 2);
    EXPECT_EQ(monk.position, (CellPoint{3, 1, 4}));
    EXPECT_TRUE(MonkHasWaypoint(monk, {2, 0, 3}));
    EXPECT_TRUE(MonkHasWaypoint(monk, {4, 0, 3}));
    EXPECT_NE(MonkFindPathCell(monk, {3, 1, 4}), nullptr);
}

TEST_F(MonkTest, TheNetworkRecordIsTwentyTwoBytes) {
    // The two bytes of x differ, so the record shows its byte order: low byte first, 2 then 1. The
    // state 1001 is 0x03E9 and likewise appears as 0xE9, 3.
    Monk& monk = AddMonk({0x0102, 3, 4}, 1001);
    monk.drawCell = {5, 6, 7};
    monk.drawOrder = 9;
    monk.statusFlags = 0x21;
    SyncRecord record;
    monk.FillNetState(0, &record);
    // The comparison starts at the second byte, so the first is not checked. The flags and the id
    // are narrowed to their low byte in the expected values.
    const std::vector<std::uint8_t> head(record.bytes.begin() + 1, record.bytes.begin() + kMonkNetStateSize);
    EXPECT_EQ(head, (std::vector<std::uint8_t>{2,
                                               2,
                                               1,
                                               3,
                                               0,
                                               4,
                                               0,
                                               0xE9,
                                               3,
                                               monk.imageFrame,
                                               static_cast<std::uint8_t>(monk.flags),
                                               5,
                                               0,
                                               6,
                                               0,
                                               7,
                                               0,
                                               static_cast<std::uint8_t>(monk.id),
                                               9,
                                               monk.GetSpriteVariant(),
                                               0x21}));
}

// The markers are ordinary World items of kind 13, one for each path cell, carrying that cell's
// directions and the image frame passed to MonkShowPath.
TEST_F(MonkTest, ShowingThePathPutsAMarkerOnEveryCell) {
    Monk& monk = AddMonk({3, 3, 1});
    MonkSetPathCell(monk, {3, 3, 1}, kDirMinusX);
    MonkSetPathCell(monk, {2, 3, 1}, 0);
    MonkShowPath(monk, *world_, 4);
    EXPECT_EQ(WorldCountItemsOfKind(*world_, 13), 2);
    auto* marker = static_cast<PathMarkItem*>(WorldFindItem(*world_, {3, 3, 1}, 13, kFindAnyValue));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->directions, kDirMinusX);
    EXPECT_EQ(marker->imageFrame, 4);
    // Hiding removes the markers but not the path itself, which is why a cell can still be removed
    // from it afterwards.
    MonkHidePath(monk, *world_);
    EXPECT_EQ(WorldCountItemsOfKind(*world_, 13), 0);
    EXPECT_EQ(MonkRemovePathCell(monk, {2, 3, 1}), 1);
    EXPECT_EQ(MonkPathCount(monk), 1);
    MonkClearPath(monk);
    EXPECT_EQ(MonkPathCount(monk), 0);
}

// Layers count downwards, so the volume at layer 2 lies directly under the probed cell at layer 1.
// The same probe answers 1 for a Monk and 0 for a plain character, so the difference comes from
// the Monk's own handling.
TEST_F(MonkTest, AVolumeThatLetsMonksThroughAnswersOne) {
    grid_.Add({3, 3, 2}, {1, 0, 0x40});
    grid_.Add({4, 3, 2}, {1, 0, 0});
    Monk monk;
    CellProbe probe;
    EXPECT_EQ(monk.ProbeNeighbour({3, 3, 1}, &probe), 1);
    TestCharacter plain;
    EXPECT_EQ(plain.ProbeNeighbour({3, 3, 1}, &probe), 0);
    grid_.Add({5, 3, 2}, {9, 0, 0});
    Volume* nine = static_cast<Volume*>(grid_.VolumeAt({5, 3, 2}));
    EXPECT_FALSE(monk.CanStandOnVolume(*nine, kDirPlusX, 0));
}

} // namespace

namespace {

// Reads a Monk as part of a whole level, which checks that its waypoints and path survive inside
// the character list and not just in a record on its own.
TEST_F(MonkTest, ALevelFileCarriesItsMonksWithWaypointsAndPath) {
    fixtures::LevelFileSpec level;
    CharacterRecordSpec c;
    c.typeId = kTypeMonk;
    c.kind = kCharacterMonk;
    c.position = {2, 1, 3};
    c.startPoint = {-1, -1, -1};
    MonkRecordSpec m;
    m.waypoints = std::vector<fixtures::CellSpec>{{1, 1, 3}, {4, 2, 3}};
    m.path = std::vector<fixtures::PathCellSpec>{{{2, 1, 3}, kDirMinusX}};
    c.monk = m;
    level.characters = std::vector<CharacterRecordSpec>{c};
    for (bool big : {false, true}) {
        const std::vector<std::uint8_t> bytes = fixtures::LevelFileBytes(level, big);
        ByteStream s;
        ByteStreamOpenMemory(s, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        Level* read = ReadLevel(s);
        ASSERT_NE(read, nullptr) << big;
        ASSERT_NE(read->characters, nullptr);
        ASSERT_EQ(read->characters->count, 1);
        Monk* monk = MonkOf(*read->characters->Get(0));
        ASSERT_NE(monk, nullptr);
        EXPECT_EQ(monk->waypoints->count, 2);
        EXPECT_EQ(MonkPathCount(*monk), 1);
        EXPECT_EQ(monk->huntState, kMonkFollowingPath);
        // The Monk belongs to the level's character list, so it goes with the level and must not
        // be deleted separately, unlike one returned by ReadMonk.
        DeleteLevel(read);
    }
}

} // namespace
