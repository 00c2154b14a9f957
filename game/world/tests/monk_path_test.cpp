#include "game/world/monk_path.h"

#include <gtest/gtest.h>

#include "game/world/tests/monk_fixture.h"

namespace {

constexpr VolumeSpec kWall{1, 0, 0};

MonkTarget Target(const CellPoint& cell, std::uint16_t flags) {
    MonkTarget t;
    t.cell = cell;
    t.flags = flags;
    return t;
}

class MonkPathTest : public MonkTest {
protected:
    // A Monk ready to search from its cell, with the target records given.
    Monk& Searcher(const CellPoint& cell, std::initializer_list<MonkTarget> targets) {
        Monk& monk = AddMonk(cell);
        monk.firstThink = 0;
        monk.home = monk.searchCell = cell;
        for (const MonkTarget& t : targets) {
            monk.targets[monk.targetCount++] = t;
            monk.sameLayerCount = static_cast<std::uint16_t>(monk.sameLayerCount + (t.flags & 1));
        }
        return monk;
    }
};

TEST(MonkRouteCost, LowerHigherAndTheSameLayer) {
    EXPECT_EQ(MonkRouteCost({0, 0, 3}, {5, 5, 4}, 9), 1501);
    EXPECT_EQ(MonkRouteCost({0, 0, 3}, {5, 5, 2}, 9), 3001);
    EXPECT_EQ(MonkRouteCost({0, 0, 3}, {5, 5, 6}, 9), 1503);
    EXPECT_EQ(MonkRouteCost({0, 0, 3}, {5, 5, 3}, 7), 7);
}

TEST_F(MonkPathTest, ASameLayerTargetSevenStepsAwayWinsOverOthersAbove) {
    grid_.Floor(2, 0, 7, 0, 7);
    Monk& monk = AddMonk({0, 3, 1});
    Ready(monk);
    monk.viewMode = kMonkSeesAll;
    AddPlayer({7, 3, 1});
    AddPlayer({0, 6, 0}); // one layer up, out of reach
    EXPECT_EQ(MonkThink(monk), 1u << 0);
    EXPECT_EQ(monk.bestCost, 7);
    EXPECT_EQ(monk.bestTarget, (CellPoint{7, 3, 1}));
    EXPECT_EQ(monk.huntState, kMonkHunting);
    EXPECT_EQ(monk.barMemory, kDirUp);
}

TEST_F(MonkPathTest, OfTwoTargetsAtOneDistanceTheOnePoppedLaterGivesTheFirstStep) {
    grid_.Floor(2, 0, 7, 0, 7);
    // -x is expanded before +x, so the +x target is reached later.
    Monk& monk = Searcher({3, 3, 1}, {Target({1, 3, 1}, 1), Target({5, 3, 1}, 1)});
    MonkLayerSearch(monk);
    EXPECT_EQ(monk.chosenAction, 0);
    EXPECT_EQ(monk.bestTarget, (CellPoint{5, 3, 1}));
    EXPECT_EQ(monk.bestCost, 2);
    EXPECT_EQ(monk.sameLayerCount, 0);

    // A nearer target keeps the farther one from replacing it.
    Monk& near = Searcher({3, 5, 1}, {Target({1, 5, 1}, 1), Target({6, 5, 1}, 1)});
    MonkLayerSearch(near);
    EXPECT_EQ(near.chosenAction, 3);
    EXPECT_EQ(near.bestCost, 2);
}

TEST_F(MonkPathTest, WallsAreWalkedAround) {
    grid_.Floor(2, 0, 7, 0, 7);
    for (std::int16_t y = 0; y <= 5; ++y) {
        grid_.Add({4, y, 1}, kWall);
    }
    Monk& monk = Searcher({3, 1, 1}, {Target({5, 1, 1}, 1)});
    MonkLayerSearch(monk);
    EXPECT_EQ(monk.bestCost, 12) << "down to y 6, across and back";
    EXPECT_EQ(monk.chosenAction, 2) << "+y";
}

TEST_F(MonkPathTest, ARangeThatExcludesEveryNeighbourFindsNoRoute) {
    grid_.Floor(2, 0, 7, 0, 7);
    Monk& monk = AddMonk({3, 3, 1});
    Ready(monk);
    monk.viewMode = kMonkSeesAll;
    monk.moveBounded = 1;
    monk.moveRange = Axes3{0, 0, 0};
    AddPlayer({5, 3, 1});
    AddPlayer({5, 3, 3});
    EXPECT_EQ(MonkThink(monk), 1u << kMonkActionNone);
    EXPECT_EQ(monk.bestCost, kMonkNoRoute);
    EXPECT_EQ(monk.huntState, kMonkWandering);
    ASSERT_EQ(monk.targetCount, 2);
    for (int t = 0; t < 2; ++t) {
        if (monk.targets[t].cell.z == 1) {
            EXPECT_EQ(monk.targets[t].flags, kMonkTargetOtherLayer) << "an unreachable same-layer target moves over";
        }
    }
}

TEST_F(MonkPathTest, WithoutASearchGridNoRouteIsFound) {
    grid_.Floor(2, 0, 7, 0, 7);
    PathSearchGridDestroy();
    Monk& monk = Searcher({3, 3, 1}, {Target({4, 3, 1}, 1)});
    MonkLayerSearch(monk);
    MonkLevelChangeSearch(monk);
    EXPECT_EQ(monk.bestCost, kMonkNoRoute);
}

TEST_F(MonkPathTest, ALevelWiderThanTheRingFinishesWithARouteOrNone) {
    const CellPoint a{44, 0, 4};
    const CellPoint b{0, 44, 0};
    MoveGrid wide(a, b);
    wide.Floor(2, 0, 44, 0, 44);
    PathSearchGridCreate(a, b); // 47 x 47 columns
    Monk& monk = Searcher({0, 0, 1}, {Target({44, 44, 1}, 1)});
    MonkLayerSearch(monk);
    EXPECT_EQ(monk.bestCost, 88);
    // Walled in, the target cannot be reached: every column is tried once and the search ends.
    wide.Add({43, 44, 1}, kWall);
    wide.Add({44, 43, 1}, kWall);
    Monk& shut = Searcher({0, 1, 1}, {Target({44, 44, 1}, 1)});
    MonkLayerSearch(shut);
    EXPECT_EQ(shut.bestCost, kMonkNoRoute);
}

TEST_F(MonkPathTest, TheNearestOtherLayerTargetIsCostedOnThePreferredSideFirst) {
    // Climbing from layer 3: at or below is preferred, above only as the fallback.
    Monk& monk = Searcher({3, 3, 3}, {Target({0, 0, 1}, 0), Target({0, 0, 4}, 0)});
    monk.routeLength = 2;
    monk.firstDirection = 1;
    EXPECT_TRUE(MonkCostNearest(monk, {3, 3, 2}, true, false)) << "a target lies further up";
    EXPECT_EQ(monk.bestCost, 1502);
    EXPECT_EQ(monk.chosenAction, 1);
    EXPECT_EQ(monk.bestTarget, (CellPoint{3, 3, 2}));
    // Nothing at or below from layer 5 without the fallback; with it, the nearer one above (layer 4).
    monk.bestCost = kMonkNoRoute;
    EXPECT_TRUE(MonkCostNearest(monk, {3, 3, 5}, true, false));
    EXPECT_EQ(monk.bestCost, kMonkNoRoute);
    MonkCostNearest(monk, {3, 3, 5}, true, true);
    EXPECT_EQ(monk.bestCost, 3001);
    // Dropping from layer 0: nothing lies above, both below.
    monk.bestCost = kMonkNoRoute;
    EXPECT_TRUE(MonkCostNearest(monk, {3, 3, 0}, false, true));
    EXPECT_EQ(monk.bestCost, 1501);
    EXPECT_FALSE(MonkCostNearest(monk, {3, 3, 4}, false, true)) << "nothing below layer 4";
}

TEST_F(MonkPathTest, ALadderDownIsCostedFromItsFoot) {
    grid_.Floor(4, 0, 7, 0, 7);
    // A ladder from layer 1 down to layer 3, the Monk standing on its top.
    for (std::int16_t z = 1; z <= 3; ++z) {
        grid_.Add({3, 3, z}, {4, 0xFF, 0, 5});
    }
    Monk& monk = Searcher({3, 3, 1}, {Target({6, 6, 3}, 0)});
    monk.SetAnimation(400, 0, kAnimForward, 0);
    ASSERT_EQ(monk.MovementClass(0), kMoveLadder);
    MonkLevelChangeSearch(monk);
    EXPECT_LT(monk.bestCost, kMonkNoRoute);
    EXPECT_EQ(monk.chosenAction, kMonkActionLadderDrop);
    EXPECT_EQ(monk.verticalIntent, kDirDown);
}

} // namespace
