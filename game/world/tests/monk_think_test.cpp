/*
 * Puts Monks and players on a small floored level, runs single think steps and checks the action
 * mask that comes back together with the hunt fields left in the Monk. A mask has bit n set for
 * action n; the bits 0 to 3 are steps to +x, -y, +y and -x. A decision is held while the Monk
 * stays in its cell, so a test that wants a fresh one clears lastDecidedCell, uses a new Monk or
 * thinks long enough. The last two tests work a level higher: DriveMonks with its hooks, and
 * spawning from the level's stored list.
 */
#include "game/world/monk_think.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/character_move.h"
#include "game/world/tests/monk_fixture.h"

namespace {

constexpr VolumeSpec kWall{1, 0, 0};

class MonkThinkTest : public MonkTest {
protected:
    void SetUp() override {
        MonkTest::SetUp();
        // The floor fills layer 2 for x and y from 0 to 7. Layers are numbered downward, so
        // whoever stands on it is in layer 1, and a character placed at z 2 is in the floor's own
        // layer.
        grid_.Floor(2, 0, 7, 0, 7);
    }
};

TEST_F(MonkThinkTest, AMonkThatSeesNothingRecordsNoTargetAndWanders) {
    Monk& monk = AddMonk({3, 3, 1});
    Ready(monk);
    AddPlayer({4, 3, 1});
    // The player stands right beside the Monk, so only the view mode can keep it out of the
    // targets. The second half changes the mode and finds the same player.
    monk.viewMode = kMonkSeesNothing;
    MonkThink(monk);
    EXPECT_EQ(monk.targetCount, 0);
    EXPECT_EQ(monk.huntState, kMonkWandering);

    monk.viewMode = kMonkSeesInRange;
    // The Monk has not left its cell since the first think and would repeat the wander decision.
    // Unsetting the decided cell makes the next think look again with the new view mode.
    monk.lastDecidedCell = kUnsetCell;
    EXPECT_EQ(MonkThink(monk), std::uint32_t{1} << 0) << "the player is one step along +x";
    EXPECT_EQ(monk.targetCount, 1);
    EXPECT_EQ(monk.huntState, kMonkHunting);
    EXPECT_EQ(monk.bestCost, 1);
    EXPECT_EQ(monk.bestTarget, (CellPoint{4, 3, 1}));
}

TEST_F(MonkThinkTest, NoMoreThanEightTargetsAreRecorded) {
    Monk& monk = AddMonk({0, 0, 1});
    Ready(monk);
    monk.viewMode = kMonkSeesAll;
    // Seven columns with two players each offer fourteen candidates to a Monk that sees them all,
    // so the list must stop at its limit while the hunt still goes on.
    for (std::int16_t x = 1; x <= 7; ++x) {
        AddPlayer({x, 7, 1});
        AddPlayer({x, 6, 1});
    }
    MonkThink(monk);
    EXPECT_EQ(monk.targetCount, kMonkMaxTargets);
    EXPECT_EQ(monk.huntState, kMonkHunting);
}

TEST_F(MonkThinkTest, HomeIsTakenAtTheFirstThinkStandingAndAFallingMonkStandsStill) {
    // Ready is left out on purpose: the test needs the Monk as AddMonk leaves it, with firstThink
    // still 1 and home unset, which the falling Monk below shows.
    Monk& monk = AddMonk({3, 3, 1});
    EXPECT_EQ(MonkThink(monk), std::uint32_t{1} << 0) << "it wanders on as it faces";
    EXPECT_EQ(monk.firstThink, 0);
    EXPECT_EQ(monk.home, (CellPoint{3, 3, 1}));
    // State 301 is a falling one. The think answers with the kMonkActionNone bit alone, and since
    // firstThink stays 1, home can still be taken by a later think.
    Monk& falling = AddMonk({5, 5, 1}, 301);
    EXPECT_EQ(MonkThink(falling), std::uint32_t{1} << kMonkActionNone);
    EXPECT_EQ(falling.firstThink, 1) << "home is only taken standing";
    EXPECT_EQ(falling.home, kUnsetCell);
}

TEST_F(MonkThinkTest, ADecisionIsRepeatedForTwentyNineThinksInOneCell) {
    Monk& monk = AddMonk({3, 3, 1});
    Ready(monk);
    monk.viewMode = kMonkSeesNothing;
    const std::uint32_t first = MonkThink(monk);
    EXPECT_EQ(monk.huntState, kMonkWandering);
    // A player comes into view; the Monk holds its decision while it stays in its cell.
    monk.viewMode = kMonkSeesAll;
    AddPlayer({3, 6, 1});
    // The deciding think is followed by 29 that repeat it, so one decision covers 30 calls in a
    // cell. The call after this loop is the 31st in all and the first that notices the player.
    for (int i = 1; i <= 29; ++i) {
        EXPECT_EQ(MonkThink(monk), first) << i;
        EXPECT_EQ(monk.huntState, kMonkWandering) << i;
    }
    // From y 3 the player at y 6 lies along +y. That is mask bit 2, although +y is digit 1 when it
    // is written as a facing.
    EXPECT_EQ(MonkThink(monk), std::uint32_t{1} << 2) << "the thirtieth decides anew: +y";
    EXPECT_EQ(monk.huntState, kMonkHunting);
    EXPECT_EQ(monk.waitCounter, 0);
}

TEST_F(MonkThinkTest, AMonkInAHoleWaitsTwentyFiveTicksThenSearchesFromTheCellAbove) {
    Monk& monk = AddMonk({3, 3, 2}, 1505);
    Ready(monk);
    monk.viewMode = kMonkSeesAll;
    AddPlayer({6, 3, 1});
    // A leftover mask is planted here, so that the zero checked below proves that the waiting
    // think cleared it.
    monk.lastMask = 4;
    // A clock of 25 still waits, and the answer is an empty mask, not the kMonkActionNone bit. At
    // 26 the search starts, so the limit itself belongs to the wait.
    monk.SetClock(25);
    EXPECT_EQ(MonkThink(monk), 0u);
    EXPECT_EQ(monk.lastMask, 0u);
    EXPECT_EQ(monk.targetCount, 0);
    monk.SetClock(26);
    MonkThink(monk);
    EXPECT_EQ(monk.searchCell, (CellPoint{3, 3, 1}));
    ASSERT_EQ(monk.targetCount, 1);
    EXPECT_EQ(monk.targets[0].cell, (CellPoint{6, 3, 1}));
    EXPECT_NE(monk.targets[0].flags, 0) << "the player stands on the search layer";
}

TEST_F(MonkThinkTest, TheWanderTurnsInTheOrderOfItsFacing) {
    // Facing digits and mask bits differ for the y directions: +y is digit 1 but bit 2, -y is
    // digit 2 but bit 1. With no walls near, the Monk goes straight on. With y 4 walled and y 2
    // open, a Monk facing +x turns to -y even though +x is free too.
    struct Case {
        const char* what;
        std::uint32_t state; // its last digit is the facing: 0 +x, 1 +y, 2 -y, 3 -x
        std::vector<CellPoint> walls;
        std::uint16_t stuck;
        std::uint32_t mask;
    };
    // The corridor runs along x at y 3.
    const std::vector<CellPoint> corridor = {{2, 2, 1}, {3, 2, 1}, {4, 2, 1}, {2, 4, 1}, {3, 4, 1}, {4, 4, 1}};
    std::vector<CellPoint> deadEnd = corridor;
    // One more wall at x 4 closes the way ahead. With y 2 and y 4 walled as well, x 2 is the one
    // free neighbour, hence bit 3.
    deadEnd.push_back({4, 3, 1});
    const Case cases[] = {
        {"open floor: straight on", 1001, {}, 0, 1u << 2},
        {"open floor, stuck: back", 1001, {}, 1, 1u << 1},
        {"corridor facing +x: the right turn is walled, on along +x", 1000, corridor, 0, 1u << 0},
        {"corridor facing -x: on along -x", 1003, corridor, 0, 1u << 3},
        {"dead end facing +x: round to -x", 1000, deadEnd, 0, 1u << 3},
        {"side opening facing +x: turns to -y first", 1000, {{2, 4, 1}, {3, 4, 1}, {4, 4, 1}}, 0, 1u << 1},
    };
    for (const Case& c : cases) {
        // Each case builds its own grid, so the walls of one case are not there for the next.
        MoveGrid grid(kMonkBoxA, kMonkBoxB);
        grid.Floor(2, 0, 7, 0, 7);
        for (const CellPoint& wall : c.walls) {
            grid.Add(wall, kWall);
        }
        Monk& monk = AddMonk({3, 3, 1}, c.state);
        Ready(monk);
        monk.stuckCounter = c.stuck;
        EXPECT_EQ(MonkThink(monk), c.mask) << c.what;
        EXPECT_EQ(monk.huntState, kMonkWandering) << c.what;
        // The counter ends at 0 in each case: the one that starts at 1 turns back once and has its
        // count used up by that think.
        EXPECT_EQ(monk.stuckCounter, 0) << c.what;
    }
}

TEST_F(MonkThinkTest, TheDrawnPathDecidesWhereItHasACell) {
    // Path directions and mask bits use different orders: kDirPlusY is the value 2, while the step
    // to +y is mask bit 2, the value 4. Copying one into the other would swap +y and -y.
    struct Case {
        const char* what;
        bool cell;
        std::uint8_t directions;
        // This matters when the cell is not on the path: a Monk already following walks on as it
        // faces, while a wandering one is left to the wander.
        std::uint16_t huntBefore;
        bool bounded;
        std::uint32_t mask;
        std::uint16_t huntAfter;
    };
    // The Monk faces +x; directions are the bits +x 1, +y 2, -y 4, -x 8, up 16, down 32.
    const Case cases[] = {
        {"a waiting cell", true, 0, kMonkWandering, false, 1u << kMonkActionNone, kMonkFollowingPath},
        {"one way", true, kDirPlusY, kMonkWandering, false, 1u << 2, kMonkFollowingPath},
        {"only back: taken", true, kDirMinusX, kMonkWandering, false, 1u << 3, kMonkFollowingPath},
        {"a fork: on as facing", true, kDirPlusY | kDirMinusY, kMonkWandering, false, 1u << 0, kMonkFollowingPath},
        {"only vertical on the ground: as facing", true, kDirUp, kMonkWandering, false, 1u << 0, kMonkFollowingPath},
        {"off the path while following: as facing", false, 0, kMonkFollowingPath, false, 1u << 0, kMonkFollowingPath},
        {"off the path while wandering: declines", false, 0, kMonkWandering, false, 1u << 0, kMonkWandering},
        {"a step out of range declines", true, kDirPlusY, kMonkWandering, true, 1u << 0, kMonkWandering},
    };
    for (const Case& c : cases) {
        Monk& monk = AddMonk({3, 3, 1}, 1000);
        Ready(monk);
        // With nothing in view there is no hunt, so the mask can only come from the path or the
        // wander.
        monk.viewMode = kMonkSeesNothing;
        monk.huntState = c.huntBefore;
        if (c.cell) {
            MonkSetPathCell(monk, {3, 3, 1}, c.directions);
        }
        if (c.bounded) {
            // The range allows one step in x and none in y. The path's step to +y would leave it,
            // so the path declines and the wander answers with +x.
            monk.moveBounded = 1;
            monk.moveRange = Axes3{1, 0, 0};
        }
        EXPECT_EQ(MonkThink(monk), c.mask) << c.what;
        EXPECT_EQ(monk.huntState, c.huntAfter) << c.what;
    }
}

TEST_F(MonkThinkTest, DrivingStoresEveryDecisionButTheInspectedMonksAndStopsOnce) {
    // The list and the inspected id are static so that the hook lambdas can use them without a
    // capture. They outlive the test body, which is why the list is emptied first.
    static std::vector<std::pair<std::uint16_t, std::uint32_t>> stored;
    stored.clear();
    MonkHooks hooks;
    hooks.storeMask = [](PlayerControlMap*, Character& monk, std::uint32_t mask) {
        stored.emplace_back(monk.id, mask);
    };
    static std::uint16_t inspected = 0;
    hooks.inspectedMonk = [] { return inspected; };
    SetMonkHooks(hooks);
    Monk& a = AddMonk({1, 1, 1});
    Monk& b = AddMonk({5, 5, 1});
    AddPlayer({6, 6, 1});
    inspected = b.id;
    AiSettings settings;
    DriveMonks(settings, nullptr);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].first, a.id);
    EXPECT_EQ(a.firstThink, 0) << "the Monk thought";
    stored.clear();
    // No Monk here has this id, so none is left out and both masks are stored.
    inspected = 0xFFFF;
    // Switching thinking off stores one kMonkActionNone mask for each Monk, which stops them.
    // previousSwitch remembers that, so the next drive stores nothing.
    settings.thinkSwitch = 0;
    DriveMonks(settings, nullptr);
    EXPECT_EQ(stored.size(), 2u);
    for (const auto& [id, mask] : stored) {
        EXPECT_EQ(mask, 1u << kMonkActionNone) << id;
    }
    stored.clear();
    DriveMonks(settings, nullptr);
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(settings.previousSwitch, 0);
}

TEST_F(MonkThinkTest, TheLevelsMonksAreClonedIntoTheWorldWithIdsFromAHundred) {
    world_->level->characters = NewCharacterList(0, 0, 4, 4);
    for (std::int16_t x : {2, 5}) {
        Monk* stored = NewMonk();
        stored->position = {x, 1, 1};
        stored->startAnimation = 1002;
        stored->viewMode = kMonkSeesAll;
        // The stored ids are 2 and 5, so finding 100 and 101 later shows that the spawn gives out
        // ids of its own.
        stored->id = static_cast<std::uint16_t>(x);
        MonkAddWaypoint(*stored, {x, 2, 1});
        ASSERT_EQ(world_->level->characters->Insert(stored), 1);
    }
    const int before = world_->actors->count;
    WorldSpawnMonks(*world_);
    EXPECT_EQ(world_->actors->count, before + 2);
    std::vector<CellPoint> cells;
    for (std::uint16_t id : {100, 101}) {
        Character* c = WorldFindCharacter(*world_, id);
        ASSERT_NE(c, nullptr) << id;
        Monk* monk = MonkOf(*c);
        ASSERT_NE(monk, nullptr);
        EXPECT_EQ(monk->startAnimation, 1002u);
        EXPECT_EQ(monk->viewMode, kMonkSeesAll);
        ASSERT_NE(monk->waypoints, nullptr);
        cells.push_back(monk->position);
    }
    EXPECT_EQ(cells.size(), 2u);
    // Which Monk gets which id is left open; the test only asks that the two stand in different
    // cells.
    EXPECT_NE(cells[0], cells[1]);
}

} // namespace
