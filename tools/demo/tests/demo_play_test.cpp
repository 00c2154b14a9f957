// The game program's frame and play commands over the demo data: the training set as the main menu starts
// it, its walks loaded and made ready by the play commands, and the one-level set that keeps best times.
#include "engine/core/stopwatch.h"
#include "engine/ui/input_state.h"
#include "engine/ui/main_window.h"
#include "game/frontend/game_frame.h"
#include "game/frontend/play_commands.h"
#include "game/session/high_scores.h"
#include "game/session/player_settings.h"
#include "game/world/volume.h"
#include "game/world/volume_map.h"
#include "tools/demo/demo_builtin_sets.h"
#include "tools/demo/demo_play_sets.h"
#include "tools/demo/tests/demo_game_fixture.h"
#include "tools/fixtures/demo_play_levels.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Adds the game frame and the play commands to the session core and starts the core, so that a
// test can begin a set and then run its commands singly or through the main loop.
class DemoPlayTest : public DemoGameTest {
protected:
    void SetUp() override {
        DemoGameTest::SetUp();
        // Comes after the base SetUp, whose platform reset would otherwise follow it. Game time
        // then advances by the steps a test makes and not by how fast the machine runs.
        platform::testing::SetSteppedClock(1000);
        StopwatchClearAll();
        PlayCommandsReset();
        GameFrameReset();
        // Installed after the resets, which would clear it again, and before the core starts.
        InstallGameFrame();
        ASSERT_EQ(StartGameCore(), 1);
    }
    // The game ends before the core that runs it is stopped, and the base fixture takes the engine
    // down last.
    void TearDown() override {
        EndGameIfRunning();
        StopGameCore();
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
        // The event is posted and dispatched at once, without a main loop, so the World already
        // exists when it is returned. A null result means the start failed.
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
    // Starting the set has loaded no level yet; it has only left the first play command waiting.
    EXPECT_EQ(world->playCommand, '2');

    // Each call runs one command, which leaves its successor behind: '2' leads to 'F' and 'F' to
    // the newline, the state of play. From there the call answers false because nothing is
    // pending.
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
    // This set is never given to the roster, so the test deletes it itself.
    DeleteLevelSet(set);
}

// Leaves every message to the default handling; the tests read the keyboard by polling.
platform::LRESULT QuietProc(platform::HWND hwnd, std::uint32_t message, platform::WPARAM w, platform::LPARAM l) {
    return platform::DefWindowProc(hwnd, message, w, l);
}

// The whole loop over the demo data with a keyboard: each pass one play step of time.
class DemoPlayRunTest : public DemoPlayTest {
protected:
    void SetUp() override {
        DemoPlayTest::SetUp();
        platform::WNDCLASS cls;
        cls.lpfnWndProc = QuietProc;
        cls.lpszClassName = "DemoPlayRunTest";
        platform::RegisterClass(cls);
        window_ = platform::CreateWindowEx(0, "DemoPlayRunTest", "play", 0, 0, 0, 640, 480);
        SetMainWindow(window_);
        platform::SetActiveWindow(window_);
        // Input starts once the main window is set and active. The mouse is turned off, so the
        // keyboard alone steers the player.
        ASSERT_EQ(InputStart(), 1);
        InputUseKeyboard(1);
        InputUseMouse(0);
        InputAcquireKeyboard(1);
        SessionHooks& hooks = GetSessionHooks();
        // Without these hooks the session would not reach the input code, and a posted key would
        // never arrive at the player.
        hooks.inputPollAll = [] { InputPollAll(); };
        hooks.inputFlushKeys = [] { InputFlushKeys(); };
    }
    void TearDown() override {
        // Input stops while its window is still registered as the main window.
        InputStop();
        MainWindowReset();
        DemoPlayTest::TearDown();
    }

    // Holds action 0 (a walk along +x, towards the exits) and runs the main loop until the event is handled,
    // noting the commands, the levels played and the events posted on the way.
    void WalkUntil(std::uint16_t last) {
        // The key goes down once and is never released here, so the walk carries on from level to
        // level.
        platform::testing::PostKey(window_, GetPlayerSettings().keys[0], true);
        int passes = 0;
        // The loop calls this hook once a pass, which makes it the place to move the clock, take
        // notes and decide when to stop.
        GetSessionHooks().dispatchGameEvent = [this, last, &passes] {
            platform::testing::StepClock(kStepMs);
            if (const World* world = GetWorld()) {
                // A command is noted when it differs from the last one noted, so a level played
                // for hundreds of passes adds a single newline.
                if (commands_.empty() || commands_.back() != char(world->playCommand)) {
                    commands_ += char(world->playCommand);
                }
                if (world->playCommand == '\n' && (levelsPlayed_.empty() || levelsPlayed_.back() != world->levelId)) {
                    levelsPlayed_.push_back(world->levelId);
                }
            }
            // Read before the dispatch below, which handles the event and may change or end the
            // World.
            const std::uint16_t event = GetPendingGameEvent();
            if (event != 0) {
                events_.push_back(event);
            }
            const int none = DispatchGameEvent();
            // The pass that handles the awaited event is not counted. Without that event the loop
            // quits on pass 3001, and the check after MainLoop then fails instead of the test
            // hanging.
            if (event == last || ++passes > kMaxPasses) {
                RequestQuit();
            }
            return none;
        };
        MainLoop();
        EXPECT_LE(passes, kMaxPasses) << "the walk never got there";
    }

    static constexpr int kMaxPasses = 3000;
    platform::HWND window_ = 0;
    std::string commands_;
    std::vector<std::uint32_t> levelsPlayed_;
    std::vector<std::uint16_t> events_;
};

TEST_F(DemoPlayRunTest, TheRightKeyWalksTheTrainingSetToItsEnd) {
    ASSERT_NE(StartSet(demo::kTrainingSetId), nullptr);
    WalkUntil(kGameEventGameEnded);
    // The end of the game is the only event posted: going from the first walk to the second is
    // done by play commands alone.
    EXPECT_EQ(events_, std::vector<std::uint16_t>{kGameEventGameEnded});
    EXPECT_EQ(levelsPlayed_,
              (std::vector<std::uint32_t>{demo::kTrainingFirstLevelId, demo::kTrainingFirstLevelId + 1}));
    // Each walk ends at its exit; after the last the set is done, and a set without the hub ends the game.
    EXPECT_EQ(commands_, "2F\n(F\n(R<\n");
    EXPECT_EQ(GetWorld(), nullptr);
    EXPECT_EQ(GetRunFlags(), kRunFlagsMenus);
}

TEST_F(DemoPlayRunTest, TheTimeTrialKeepsItsTimeThenGoesOnToTheHub) {
    ASSERT_NE(StartSet(demo::kTimeTrialSetId), nullptr);
    // Finishing the trial resumes into the next set instead of ending the game, so this is the
    // event to stop at.
    WalkUntil(kGameEventResume);
    const World* world = GetWorld();
    ASSERT_NE(world, nullptr);
    // Compares the first six commands, as more may follow once the hub is loading. The 'J' between
    // '(' and 'R' is what the training set's walks do not have.
    EXPECT_EQ(commands_.substr(0, 6), "2F\n(JR") << "the best-time screen comes between";
    ASSERT_NE(world->levelSet, nullptr);
    EXPECT_EQ(LevelSetGetId(*world->levelSet), demo::kDemoHubSetId);
    HighScoreList* scores = GetHighScoreList();
    ASSERT_NE(scores, nullptr);
    // The trial's level id comes right after the two training levels, hence the offset of 2.
    const std::int64_t best = HighScoreListGetBest(*scores, demo::kTimeTrialSetId, demo::kTrainingFirstLevelId + 2);
    EXPECT_GT(best, 0) << "the walk took its seconds";
    EXPECT_TRUE(std::filesystem::exists(dir_.File(kHiScoresFileName))) << "written as the place was taken";
}

// The first world set's first level ends through the best-time screen; seconds into the next level the
// polled Escape still opens the pause menu.
TEST_F(DemoPlayRunTest, EscapeSecondsIntoTheLevelAfterTheBestTimeScreenOpensThePauseMenu) {
    ASSERT_NE(StartSet(demo::kStraightWalkSetId), nullptr);
    const std::uint32_t walkKey = GetPlayerSettings().keys[0];
    platform::testing::PostKey(window_, walkKey, true);
    int passes = 0;
    int passesInNextLevel = 0;
    std::uint32_t firstLevel = 0;
    GetSessionHooks().dispatchGameEvent = [&] {
        platform::testing::StepClock(kStepMs);
        const World* world = GetWorld();
        // The newline and 0 are left out, so commands_ holds just the commands run between
        // stretches of play.
        if (world != nullptr && world->playCommand != '\n' && world->playCommand != 0) {
            if (commands_.empty() || commands_.back() != char(world->playCommand)) {
                commands_ += char(world->playCommand);
            }
        }
        // Remembers the first level actually in play, so that the next one can be told by its
        // different id.
        if (world != nullptr && firstLevel == 0 && world->playCommand == '\n') {
            firstLevel = world->levelId;
        }
        // Counts only passes in play on a later level. The first releases the walk key, so the
        // player stops, and Escape goes down after 4000 ms of stepped time.
        if (world != nullptr && firstLevel != 0 && world->levelId != firstLevel && world->playCommand == '\n') {
            ++passesInNextLevel;
            if (passesInNextLevel == 1) {
                platform::testing::PostKey(window_, walkKey, false);
            } else if (passesInNextLevel == 4000 / int(kStepMs)) {
                platform::testing::PostKey(window_, platform::VK_ESCAPE, true);
            }
        }
        const std::uint16_t event = GetPendingGameEvent();
        if (event != 0) {
            events_.push_back(event);
        }
        const int none = DispatchGameEvent();
        // Stops once the pause event has been dispatched, or at the pass limit if Escape is never
        // noticed.
        if (event == kGameEventPause || ++passes > kMaxPasses) {
            RequestQuit();
        }
        return none;
    };
    MainLoop();
    EXPECT_NE(commands_.find('J'), std::string::npos) << "the best-time screen came between: " << commands_;
    // Guards the test itself: a pause that came sooner would not have been caused by the Escape
    // posted above.
    EXPECT_GE(passesInNextLevel, 4000 / int(kStepMs)) << "the next level was played for seconds";
    EXPECT_EQ(events_, std::vector<std::uint16_t>{kGameEventPause});
}

} // namespace
