// The session's game events on the demo data: a new single-player game starts in the hub set, event 1
// makes the World with its player and event 4 takes it down again, leaving no handle behind.
#include "tools/demo/tests/demo_game_fixture.h"

#include <gtest/gtest.h>

namespace {

// Follows the roster's level set from choice to use: one test carries the hub set through a game
// by posting and dispatching events, the other calls the fitting step directly before and after
// network play is switched on. Each call builds on the roster state left by the one before, so
// their order matters.
class DemoSessionTest : public DemoGameTest {};

TEST_F(DemoSessionTest, EventOneMakesTheWorldOfTheHubAndEventFourEndsIt) {
    SessionRosterResetLevel(GetSessionRoster());
    // Held as a pointer so the later checks compare identity, not just the id.
    LevelSet* hub = SessionRosterGetLevelSet(GetSessionRoster());
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(LevelSetGetId(*hub), demo::kDemoHubSetId);
    EXPECT_EQ(SessionRosterFitLevelSet(GetSessionRoster()), 0);
    SetUpSinglePlayerRoster();

    PostGameEvent(kGameEventStartGame);
    EXPECT_EQ(DispatchGameEvent(), 0);
    World* world = GetWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(GetRunFlags(), kRunFlagsPlaying);
    EXPECT_EQ(world->levelSet, hub);
    EXPECT_EQ(WorldGetPlayerCount(*world), 1);
    EXPECT_EQ(world->playCommand, '2');

    PostGameEvent(kGameEventGameOver);
    // Once this returns, the world pointer above is stale and must not be followed.
    EXPECT_EQ(DispatchGameEvent(), 0);
    EXPECT_EQ(GetWorld(), nullptr);
    EXPECT_EQ(GetRunFlags(), kRunFlagsMenus);
    EXPECT_EQ(SessionRosterGetLevelSet(GetSessionRoster()), hub) << "the roster keeps its set for the next game";
}

TEST_F(DemoSessionTest, ANetworkGameTakesTheFirstSetOfItsModeAndSinglePlayKeepsTheWorldSet) {
    SessionRosterSetLevelSet(GetSessionRoster(), LoadLevelSet(demo::kDemoSetId));
    EXPECT_EQ(SessionRosterFitLevelSet(GetSessionRoster()), 0);
    NetSetMode(2);
    const struct {
        std::uint16_t versus;
        std::uint32_t set;
    } cases[] = {{0, 18005}, {1, 18006}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.versus);
        GetSessionRoster().options[0] = c.versus;
        // 1 means the set was replaced, 0 that it already fitted. The second row starts with 18005
        // left by the first, so versus 1 has to swap it for 18006.
        EXPECT_EQ(SessionRosterFitLevelSet(GetSessionRoster()), 1);
        EXPECT_EQ(LevelSetGetId(*SessionRosterGetLevelSet(GetSessionRoster())), c.set);
        EXPECT_EQ(SessionRosterFitLevelSet(GetSessionRoster()), 0) << "the set fits now";
    }
}

} // namespace
