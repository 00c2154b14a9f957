// The nine built-in sets on the demo data: each loads with at least three levels and the flags the play
// commands go by, every level loads and starts through the World and passes the level checker, the
// hub's exits lead to every world set, and the level choice finds every set it steps to.
#include "tools/demo/demo_builtin_sets.h"

#include <gtest/gtest.h>

#include <set>

#include "game/frontend/level_choice_screen.h"
#include "game/session/session_roster.h"
#include "game/world/item.h"
#include "game/world/item_list.h"
#include "game/world/level.h"
#include "game/world/level_set.h"
#include "game/world/volume.h"
#include "game/world/world.h"
#include "platform/testing.h"
#include "tools/demo/tests/demo_world_fixture.h"
#include "tools/level_checker/level_check.h"

namespace {

using DemoBuiltInSetsTest = DemoWorldFixture;

// The hub targets of the exits of the loaded level.
std::set<int> ExitTargets(const Level& level) {
    std::set<int> targets;
    StreamedObjectList* exits = LevelHasKind5Volume(level);
    for (int i = 0; exits != nullptr && i < exits->count; ++i) {
        targets.insert(VolumeHubTarget(*exits->Get(i)));
    }
    DeleteStreamedObjectList(exits);
    return targets;
}

TEST_F(DemoBuiltInSetsTest, EverySetLoadsAndEachOfItsLevelsStartsAndCanBeCompleted) {
    std::set<std::uint32_t> hubLeadsTo;
    for (std::uint16_t id : demo::kBuiltInSetIds) {
        SCOPED_TRACE(id);
        LevelSet* set = LoadLevelSet(id);
        ASSERT_NE(set, nullptr);
        EXPECT_GE(LevelSetGetCount(*set), 3);
        // The world sets and the hub go back to the hub at their ends (and the world sets show best times);
        // the network sets and the extras do not.
        const bool noHub = id == 18005 || id == 18006 || id == 18010;
        EXPECT_EQ(LevelSetTestFlags(*set, kLevelSetNoHub), noHub);
        EXPECT_STRNE(LevelSetGetTitle(*set), "");
        WorldSetLevelSet(*world_, set);
        for (std::uint16_t entry = 0; entry < LevelSetGetCount(*set); ++entry) {
            SCOPED_TRACE(LevelSetGetEntryName(*set, entry));
            ASSERT_EQ(WorldLoadLevelFromSet(*world_, LevelSetGetLevelId(*set, entry)), 1);
            const levelcheck::Report report = levelcheck::CheckLevel(*world_->level);
            EXPECT_TRUE(report.completable) << (report.problems.empty() ? "" : report.problems.front());
            EXPECT_GT(report.gold, 0);
            if (id == kHubSetId) {
                for (int target : ExitTargets(*world_->level)) {
                    hubLeadsTo.insert(HubTargetSet(target));
                }
            }
            ASSERT_EQ(WorldStartLevel(*world_), 1);
            EXPECT_EQ(world_->level->totalGold, report.gold);
        }
        WorldSetLevelSet(*world_, nullptr);
        DeleteLevelSet(set);
    }
    for (std::uint32_t world : {18000u, 18001u, 18002u, 18003u, 18004u}) {
        EXPECT_EQ(hubLeadsTo.count(world), 1u) << "the hub leads to " << world;
    }
    EXPECT_TRUE(platform::testing::ShownBoxes().empty());
}

TEST_F(DemoBuiltInSetsTest, TheLevelChoiceFindsEverySetItStepsTo) {
    const struct {
        std::uint16_t mode;
        bool network;
        bool versus;
        int first;
        int steps;
    } cases[] = {
        {kLevelChoiceChoosing, false, false, 0, 7},
        {kLevelChoiceViewing, false, false, 2, 5},
        {kLevelChoiceChoosing, true, false, 7, 1},
        {kLevelChoiceChoosing, true, true, 8, 1},
    };
    for (const auto& c : cases) {
        std::set<std::uint32_t> seen;
        int entry = c.first;
        for (int i = 0; i < c.steps; ++i) {
            const LevelSetProgress* progress = GetLevelSetProgressAt(entry);
            ASSERT_NE(progress, nullptr);
            LevelSet* set = LoadLevelSet(progress->setId);
            EXPECT_NE(set, nullptr) << progress->setId;
            seen.insert(progress->setId);
            DeleteLevelSet(set);
            entry = StepLevelChoiceEntry(entry, 1, c.mode, c.network, c.versus);
        }
        EXPECT_EQ(entry, c.first) << "the steps came round";
        EXPECT_EQ(seen.size(), std::size_t(c.steps));
    }
}

TEST_F(DemoBuiltInSetsTest, TheStraightWalkSetStartsWithGoldInLineBeforeItsExit) {
    LevelSet* set = LoadLevelSet(demo::kStraightWalkSetId);
    ASSERT_NE(set, nullptr);
    WorldSetLevelSet(*world_, set);
    ASSERT_EQ(WorldLoadLevelFromSet(*world_, LevelSetGetLevelId(*set, 0)), 1);
    const Level& level = *world_->level;
    CellPoint start = kUnsetCell;
    int goldInLine = 0;
    for (int i = 0; i < level.items->count; ++i) {
        const Item& item = *level.items->Get(i);
        start = item.kind == kStartPositionKind3 && start == kUnsetCell ? item.cell : start;
        goldInLine += item.kind == 1 && item.cell.y == 0 ? 1 : 0;
    }
    EXPECT_EQ(start, (CellPoint{0, 0, 11}));
    EXPECT_EQ(goldInLine, levelcheck::CheckLevel(level).gold) << "walking along +x takes every piece";
    const Volume* exit = FindVolumeAt(level, CellPoint{demo::kStraightWalkLength - 1, 0, 11});
    ASSERT_NE(exit, nullptr);
    EXPECT_GE(VolumeHubTarget(*exit), 0);
    WorldSetLevelSet(*world_, nullptr);
    DeleteLevelSet(set);
}

} // namespace
