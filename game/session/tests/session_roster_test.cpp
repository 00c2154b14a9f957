/*
 * Exercises the session roster, which holds the level choice, the five options and the players'
 * loading progress. A level is either a level set or a path, and setting one drops the other. Fake
 * level sets come in through hooks, and their live count shows whether the roster releases the
 * sets it was given. The progress tests also use the shared player table, because loaded and chunk
 * flags count only for slots with a player in them.
 */
#include "game/session/session_roster.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/session/net_mode.h"
#include "game/session/player_table.h"
#include "game/session/tests/fake_level_sets.h"

namespace {

class RosterTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetRosterLevelSetHooks(fakesets::Hooks());
        NetSetMode(kNetModeSingle);
        PlayerTableReset();
    }
    void TearDown() override {
        // Clearing comes first, while the fake hooks are still installed. After it the live count
        // has to be zero, so a set that was not released fails the test that left it.
        SessionRosterClear(roster);
        EXPECT_EQ(fakesets::Live(), 0);
        SetRosterLevelSetHooks({});
        NetSetMode(kNetModeSingle);
        PlayerTableReset();
    }
    LevelSet* Load(std::uint32_t id) { return GetRosterLevelSetHooks().load(id); }
    void Join(std::uint32_t id) {
        PlayerRecord r{};
        r.id = id;
        ASSERT_GE(PlayerTableAdd(r), 0);
    }
    SessionRoster roster;
};

TEST_F(RosterTest, ResetState) {
    EXPECT_EQ(roster.playerCount, 1);
    EXPECT_EQ(roster.usesLevelSet, 0);
    EXPECT_EQ(roster.reserved, 0xFFFF);
    EXPECT_EQ((std::array<std::uint16_t, 5>{1, 1, 1, 0, 1}), roster.options);
    EXPECT_STREQ(roster.players[7].GetName(), "Unknown");
}

TEST_F(RosterTest, PathAfterSetDropsTheSetsUseAndSetClearsThePath) {
    SessionRosterSetLevelSet(roster, Load(18000));
    EXPECT_EQ(SessionRosterUsesLevelSet(roster), 1);
    // A nonzero size is planted here so that the zero checked below can only come from setting the
    // path.
    roster.expectedSize = 99;
    SessionRosterSetLevelPath(roster, "C:\\Levels\\Mine.lvl");
    EXPECT_EQ(SessionRosterUsesLevelSet(roster), 0);
    EXPECT_EQ(roster.expectedSize, 0u);
    char name[16];
    // The name of a path is the part after the last backslash, so "C:\Levels\Mine.lvl" becomes
    // "Mine.lvl".
    SessionRosterGetLevelName(roster, name, sizeof name);
    EXPECT_STREQ(name, "Mine.lvl");

    SessionRosterSetLevelSet(roster, Load(18001));
    EXPECT_STREQ(SessionRosterGetLevelPath(roster), "");
    EXPECT_EQ(SessionRosterUsesLevelSet(roster), 1);
    EXPECT_EQ(fakesets::Live(), 1); // the first set went with the change
    // The size of 8 covers seven characters and the terminator, which "Entry 1" fills exactly.
    SessionRosterGetLevelName(roster, name, 8);
    EXPECT_STREQ(name, "Entry 1");
}

// In single mode 18008 and 18010 may stay, while 18006 and the unknown 4242 are replaced by 18000.
// In mode 2 the first option decides: 1 leads to 18006 and 0 to 18005. The return value tells
// whether the set was switched, so a set that already fits gives 0.
TEST_F(RosterTest, FitLevelSetByMode) {
    struct Case {
        std::uint16_t mode;
        std::uint16_t option0;
        std::uint32_t current;
        int switched;
        std::uint32_t after;
    } cases[] = {
        {kNetModeSingle, 1, 18006, 1, 18000},
        {kNetModeSingle, 1, 18008, 0, 18008},
        {kNetModeSingle, 1, 18010, 0, 18010},
        {kNetModeSingle, 1, 4242, 1, 18000},
        {2, 1, 18000, 1, 18006},
        {2, 0, 18000, 1, 18005},
        {2, 0, 18005, 0, 18005},
    };
    for (const Case& c : cases) {
        NetSetMode(c.mode);
        roster.options[0] = c.option0;
        SessionRosterSetLevelSet(roster, Load(c.current));
        EXPECT_EQ(SessionRosterFitLevelSet(roster), c.switched) << c.current;
        EXPECT_EQ(fakesets::Fake(roster.levelSet)->id, c.after) << c.current;
    }
    // With a path chosen there is no level set to fit, so the call reports no switch.
    SessionRosterSetLevelPath(roster, "x.lvl");
    EXPECT_EQ(SessionRosterFitLevelSet(roster), 0);
}

TEST_F(RosterTest, ResetLevelTakesTheHub) {
    SessionRosterSetLevelPath(roster, "x.lvl");
    SessionRosterResetLevel(roster);
    ASSERT_NE(roster.levelSet, nullptr);
    EXPECT_EQ(fakesets::Fake(roster.levelSet)->id, 18008u);
}

TEST_F(RosterTest, ChunkDueAndStartSignalCountPlayersInTheTable) {
    Join(100);
    Join(200);
    SessionRosterMarkLoaded(roster, 0);
    SessionRosterRequestChunk(roster, 1);
    // A chunk is due once every seated player has either loaded or asked for one. Here slot 0 has
    // loaded and slot 1 has asked, which makes two of two. The start signal counts loaded players
    // only and stays 0.
    EXPECT_TRUE(SessionRosterChunkDue(roster));
    EXPECT_EQ(roster.startSignal, 0);
    SessionRosterClearChunkRequests(roster);
    EXPECT_FALSE(SessionRosterChunkDue(roster));
    SessionRosterMarkLoaded(roster, 1);
    // Everyone has loaded and no request is left, so no chunk is due. The last loaded mark raises
    // the start signal by itself.
    EXPECT_FALSE(SessionRosterChunkDue(roster));
    EXPECT_EQ(roster.startSignal, 1);
}

TEST_F(RosterTest, ALeaversFlagDoesNotStartTheGame) {
    Join(100);
    Join(200);
    Join(300);
    SessionRosterMarkLoaded(roster, 2);
    ASSERT_EQ(PlayerTableRemove(300), 1);
    SessionRosterMarkLoaded(roster, 7); // never in the table
    // Three loaded flags are now set, for slots 2, 7 and 0, but only slots 0 and 1 are seated.
    // Comparing the bare number of flags with the two players would start the game too early.
    SessionRosterMarkLoaded(roster, 0);
    EXPECT_EQ(roster.startSignal, 0);
    SessionRosterRequestChunk(roster, 2);
    EXPECT_FALSE(SessionRosterChunkDue(roster));
    SessionRosterMarkLoaded(roster, 1);
    EXPECT_EQ(roster.startSignal, 1);
}

// With the first option at 0 the other four are forced to 0, 1, 1, 0. With it at 1 the options
// stay as they were.
TEST_F(RosterTest, CoopRules) {
    roster.options = {0, 1, 0, 0, 1};
    SessionRosterApplyCoopRules(roster);
    EXPECT_EQ((std::array<std::uint16_t, 5>{0, 0, 1, 1, 0}), roster.options);
    roster.options = {1, 1, 0, 0, 1};
    SessionRosterApplyCoopRules(roster);
    EXPECT_EQ((std::array<std::uint16_t, 5>{1, 1, 0, 0, 1}), roster.options);
}

TEST(PlayerInfo, CopyLeavesTheTextAndSettersCut) {
    PlayerInfo a;
    a.SetName(std::string(40, 'n').c_str());
    a.SetCharacter(2);
    a.SetColour(5);
    a.SetReady(1);
    a.SetText("hello");
    PlayerInfo b;
    b.SetText("old");
    // Both texts are filled beforehand, so the empty text afterwards shows that the assignment
    // clears the target's text, neither keeping "old" nor taking "hello". The 40-character name
    // was already cut to 31 by the setter.
    b = a;
    EXPECT_EQ(std::string(b.GetName()), std::string(31, 'n'));
    EXPECT_EQ(b.GetCharacter(), 2);
    EXPECT_EQ(b.GetColour(), 5);
    EXPECT_EQ(b.GetReady(), 1);
    EXPECT_STREQ(b.Text(), "");
}

} // namespace
