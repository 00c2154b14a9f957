// The game program's frame and play commands over the demo data: the training set as the main menu starts
// it, its walks loaded and made ready by the play commands, and the one-level set that keeps best times.
#include "engine/core/stopwatch.h"
#include "game/frontend/game_frame.h"
#include "game/frontend/play_commands.h"
#include "game/world/volume.h"
#include "game/world/volume_map.h"
#include "tools/demo/demo_play_sets.h"
#include "tools/demo/tests/demo_game_fixture.h"
#include "tools/fixtures/demo_play_levels.h"

#include <gtest/gtest.h>

namespace {

class DemoPlayTest : public DemoGameTest {
protected:
    void SetUp() override {
        DemoGameTest::SetUp();
        platform::testing::SetSteppedClock(1000);
        StopwatchClearAll();
        MainLoopStartStopwatches();
        PlayCommandsReset();
        GameFrameReset();
        InstallGameFrame();
    }
    void TearDown() override {
        GameFrameReset();
        PlayCommandsReset();
        DemoGameTest::TearDown();
    }
    // The main menu's start of a set: one player from the settings, the set the roster's, event 1.
    static World* StartSet(std::uint32_t id) {
        LevelSet* set = LoadLevelSet(id);
        EXPECT_NE(set, nullptr) << id;
        SessionRosterSetLevelSet(GetSessionRoster(), set);
        SetUpSinglePlayerRoster();
        PostGameEvent(kGameEventStartGame);
        DispatchGameEvent();
        return GetWorld();
    }
};

TEST_F(DemoPlayTest, TheTrainingSetsFirstWalkLoadsAndNobodyIsWaitedFor) {
    World* world = StartSet(demo::kTrainingSetId);
    ASSERT_NE(world, nullptr);
    ASSERT_NE(world->levelSet, nullptr);
    EXPECT_TRUE(LevelSetTestFlags(*world->levelSet, kLevelSetNoHub));
    EXPECT_EQ(LevelSetGetCount(*world->levelSet), 2);
    EXPECT_EQ(FindLevelSetProgress(demo::kTrainingSetId), nullptr) << "no progress flags for training";
    EXPECT_EQ(world->playCommand, '2');

    EXPECT_TRUE(RunPendingPlayCommand());
    EXPECT_EQ(world->playCommand, 'F');
    EXPECT_TRUE(RunPendingPlayCommand());
    EXPECT_EQ(world->playCommand, '\n');
    EXPECT_FALSE(RunPendingPlayCommand());

    ASSERT_NE(world->level, nullptr);
    EXPECT_EQ(world->levelId, demo::kTrainingFirstLevelId);
    const fixtures::CellSpec exit = fixtures::WalkRightExit(demo::kTrainingFirstLength);
    const Volume* door = FindVolumeAt(*world->level, CellPoint{exit.x, exit.y, exit.z});
    ASSERT_NE(door, nullptr);
    EXPECT_GE(VolumeHubTarget(*door), 0) << "walking into it leaves the level";
    const fixtures::CellSpec start = fixtures::WalkRightStart();
    EXPECT_EQ(WorldPlayerStartCell(*world, 0), (CellPoint{start.x, start.y, start.z}));
}

TEST_F(DemoPlayTest, TheTimeTrialIsOneLevelThatKeepsBestTimes) {
    LevelSet* set = LoadLevelSet(demo::kTimeTrialSetId);
    ASSERT_NE(set, nullptr);
    EXPECT_FALSE(LevelSetTestFlags(*set, kLevelSetNoHub));
    EXPECT_EQ(LevelSetGetCount(*set), 1);
    DeleteLevelSet(set);
}

} // namespace
