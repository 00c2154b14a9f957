/*
 * Checks the main menu, screen 501, through the keys a player would press: hot keys for each
 * panel, letter codes typed into it, quick start, network start and quitting. SetUp starts the
 * front end and shows the menu; a test then sends keys and looks at which screen is on top, which
 * mode the menu is in, and which global flags or pending events were set. Codes and hot keys share
 * the same letters, so several tests are about which of the two a key counts as. Whenever a test
 * shows 501 again it must fetch the menu pointer again.
 */
#include "game/frontend/main_menu_screen.h"

#include "game/frontend/tests/front_end_fixture.h"
#include "game/session/net_directplay.h"
#include "game/session/net_session.h"
#include "game/session/tests/fake_level_sets.h"
#include "platform/net_testing.h"

namespace {

using fetest::FrontEndTest;

class MainMenuTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        // The screens that keys and codes lead to from here: 502 by 'o', 504 by 'h' or 'j', 506 by
        // 'n' and 512 by a typed code.
        for (std::uint16_t n : {502, 504, 506, 512}) {
            SpyLayout(n);
        }
        Start();
        // A failed assertion in SetUp keeps the test body from running, so the tests can use the
        // menu pointer without checking it.
        ASSERT_NE(Show(501), nullptr);
        menu = TopAs<MainMenuScreen>();
        ASSERT_NE(menu, nullptr);
    }
    // Network session and transport are global and are put back before the front end itself is
    // torn down.
    void TearDown() override {
        NetSessionReset();
        NetDirectPlayReset();
        FrontEndTest::TearDown();
    }
    void Type(const std::string& text) {
        for (char c : text) {
            Char(c);
        }
    }
    bool Shown(std::uint16_t panel) const { return menu->FindWidget(panel)->IsVisible() != 0; }

    // Points at the screen on top at the time it was fetched; the fixture does not release it.
    MainMenuScreen* menu = nullptr;
};

TEST_F(MainMenuTest, ReadShowsTheMainPanelAndLeavesNetworkingStopped) {
    EXPECT_EQ(menu->GetMode(), kMainMenuModeMain);
    EXPECT_TRUE(Shown(kMainPanel));
    EXPECT_FALSE(Shown(kSinglePanel));
    EXPECT_FALSE(Shown(kNetworkPanel));
    EXPECT_EQ(NetGetMode(), kNetModeNone);
    const struct {
        std::uint16_t mode;
        bool main, single, network;
    } cases[] = {{kMainMenuModeSingle, false, true, false},
                 {kMainMenuModeNetwork, false, false, true},
                 {kMainMenuModeMain, true, false, false}};
    for (const auto& c : cases) {
        // Set to single play before every switch, so the check below can tell the panels apart:
        // returning to the main panel stops networking, while the other two leave the mode as it
        // was.
        NetSetMode(kNetModeSingle);
        menu->SetMode(c.mode);
        EXPECT_EQ(Shown(kMainPanel), c.main) << c.mode;
        EXPECT_EQ(Shown(kSinglePanel), c.single) << c.mode;
        EXPECT_EQ(Shown(kNetworkPanel), c.network) << c.mode;
        EXPECT_EQ(NetGetMode(), c.mode == kMainMenuModeMain ? kNetModeNone : kNetModeSingle) << c.mode;
    }
}

// Each case types a string and checks the last completed code, the two flags and the screen on
// top. Only the entry 1 code leaves the menu.
TEST_F(MainMenuTest, TypedCodes) {
    const CheatCodeTable& codes = MainMenuCheatCodes();
    // These five letters are hot keys of the main panel. A code starting with one of them would
    // trigger the key before it could be typed, so the table must not hold such a code.
    for (const auto& code : codes) {
        EXPECT_FALSE(std::string("smocq").find(code[0]) != std::string::npos) << code.data();
    }
    EXPECT_EQ(codes[0][1], '\0') << "entry 0 is one letter";
    const std::string level = codes[1].data();
    const std::string extra = codes[2].data();
    const std::string warp = codes[3].data();
    const std::string lobby = codes[4].data();
    // A last code of -1 means none was completed, as in the final case, which stops one letter
    // short.
    const struct {
        std::string typed;
        int last;
        std::uint16_t extraFlag, lobbyFlag;
        std::uint32_t top;
    } cases[] = {
        {std::string(1, codes[0][0]), 0, 0, 0, 501},
        {extra, 2, 1, 0, 501},
        {lobby, 4, 0, 1, 501},
        {warp, 3, 0, 0, 501},
        {level, 1, 0, 0, 512},
        // A wrong letter ends the attempt; the letter then starts another code.
        {extra.substr(0, 2) + warp, 3, 0, 0, 501},
        // Nearly complete is not complete.
        {extra.substr(0, extra.size() - 1), -1, 0, 0, 501},
    };
    for (const auto& c : cases) {
        // Last code and flags outlive the screen, so they are cleared before each case; otherwise
        // the unfinished code at the end would report the one before it.
        MainMenuReset();
        Show(501);
        menu = TopAs<MainMenuScreen>();
        Type(c.typed);
        EXPECT_EQ(GetLastMainMenuCode(), c.last) << c.typed;
        EXPECT_EQ(GetExtraLevelsFlag(), c.extraFlag) << c.typed;
        EXPECT_EQ(GetLobbyPictureFlag(), c.lobbyFlag) << c.typed;
        EXPECT_EQ(Top(), c.top) << c.typed;
        if (c.top == 512) {
            EXPECT_EQ(manager_->GetTopScreen()->GetMode(), kLevelEndCodeMode) << "the level end in its code mode";
        }
    }
}

// The first two letters leave entry 2 in progress. The 's' does not continue it and cannot begin
// another code, so the attempt drops to -1 and the key opens the single-play panel.
TEST_F(MainMenuTest, AWrongLetterThatIsAHotKeyActsAsOne) {
    const std::string extra = MainMenuCheatCodes()[2].data();
    Type(extra.substr(0, 2));
    EXPECT_EQ(menu->GetCodeState().entry, 2);
    Press('s');
    EXPECT_EQ(menu->GetCodeState().entry, -1);
    EXPECT_EQ(menu->GetMode(), kMainMenuModeSingle);
}

// The same key depends on the panel: 's' opens single play from the main panel but does nothing
// once there, and 'o' opens the options only from the main panel. 27 is Escape, which goes back to
// the main panel.
TEST_F(MainMenuTest, HotKeysPerMode) {
    SetRosterLevelSetHooks(fakesets::Hooks());
    const struct {
        std::uint16_t mode;
        char key;
        std::uint32_t top;
        std::uint16_t modeAfter;
    } cases[] = {
        {kMainMenuModeMain, 's', 501, kMainMenuModeSingle},
        {kMainMenuModeMain, 'm', 501, kMainMenuModeNetwork},
        {kMainMenuModeMain, 'o', 502, 0},
        {kMainMenuModeMain, 'x', 501, kMainMenuModeMain},
        {kMainMenuModeSingle, 27, 501, kMainMenuModeMain},
        {kMainMenuModeSingle, 'n', 506, 0},
        {kMainMenuModeSingle, 's', 501, kMainMenuModeSingle},
        {kMainMenuModeNetwork, 27, 501, kMainMenuModeMain},
        {kMainMenuModeNetwork, 'o', 501, kMainMenuModeNetwork},
    };
    for (const auto& c : cases) {
        Show(501);
        menu = TopAs<MainMenuScreen>();
        menu->SetMode(c.mode);
        Press(c.key);
        EXPECT_EQ(Top(), c.top) << c.mode << " " << c.key;
        // Where another screen has come up there is no menu mode to compare, so the 0 in those
        // cases is not looked at.
        if (c.top == 501) {
            EXPECT_EQ(TopAs<MainMenuScreen>()->GetMode(), c.modeAfter) << c.mode << " " << c.key;
        }
    }
}

// One key does the whole job: the set is loaded into the roster, the net mode becomes single play,
// the player's name is copied to the first roster entry and the start event is left pending.
TEST_F(MainMenuTest, QuickStartLoadsItsSetAndStartsAGame) {
    SetRosterLevelSetHooks(fakesets::Hooks());
    PlayerSettingsSetName("Solo");
    Press('c');
    ASSERT_NE(SessionRosterGetLevelSet(GetSessionRoster()), nullptr);
    EXPECT_EQ(fakesets::Fake(SessionRosterGetLevelSet(GetSessionRoster()))->id, kQuickStartSet);
    EXPECT_EQ(GetPendingGameEvent(), kGameEventStartGame);
    EXPECT_EQ(NetGetMode(), kNetModeSingle);
    EXPECT_STREQ(GetSessionRoster().players[0].GetName(), "Solo");
    // After the warp code the other set.
    ClearPendingGameEvent();
    Type(MainMenuCheatCodes()[3].data());
    Press('c');
    EXPECT_EQ(fakesets::Fake(SessionRosterGetLevelSet(GetSessionRoster()))->id, kQuickStartHardSet);
}

// With no hooks there is nothing to load a set with. The player gets one message box, and no start
// event may be left behind.
TEST_F(MainMenuTest, QuickStartWithoutItsSetSaysSoAndStays) {
    SetRosterLevelSetHooks({});
    Press('c');
    EXPECT_EQ(Boxes(), std::vector<std::string>{kLevelSetMissingText});
    EXPECT_EQ(GetPendingGameEvent(), 0);
    EXPECT_EQ(Top(), 501u);
}

TEST_F(MainMenuTest, NetworkNeedsTheTransport) {
    for (char key : {'h', 'j'}) {
        Show(501);
        menu = TopAs<MainMenuScreen>();
        menu->SetMode(kMainMenuModeNetwork);
        // Clears the boxes of the previous key, since the check below expects exactly one.
        platform::testing::ClearShownBoxes();
        platform::testing::FailNetStart(true);
        Press(key);
        EXPECT_EQ(Boxes(), std::vector<std::string>{kNetworkStartupFailedText}) << key;
        EXPECT_EQ(Top(), 501u);
        // The failed press left the network panel open, so the same key is simply pressed again,
        // now with a working transport.
        platform::testing::FailNetStart(false);
        platform::testing::UseLoopbackNet(true);
        Press(key);
        EXPECT_EQ(Top(), 504u) << key;
        EXPECT_EQ(NetGetMode(), key == 'h' ? kNetModeHost : kNetModeJoin);
        // The next key must again begin with networking stopped.
        NetStop();
    }
}

// The wait ends when the channels do or when the limit is reached, whichever comes first. Channels
// playing for 500 ms hold the quit for 500 to 600 ms; for 60000 ms it gives up at
// kQuitChannelWaitMs, with 100 ms of slack.
TEST_F(MainMenuTest, QuitWaitsForTheChannelsAtMostThreeSeconds) {
    const struct {
        std::uint32_t channelsFor;
        std::uint32_t waitedAtLeast, waitedAtMost;
    } cases[] = {{0, 0, 0}, {500, 500, 600}, {60000, kQuitChannelWaitMs, kQuitChannelWaitMs + 100}};
    for (const auto& c : cases) {
        MainLoopReset();
        Show(501);
        Char('q');
        // The key acts only after its press countdown. Taking the start time afterwards puts the
        // whole wait inside the single tick that follows, and with silent channels that tick must
        // take no time at all.
        Ticks(kUiPressCountdown);
        const std::uint32_t start = platform::TimeMs();
        channelsEndAt = start + c.channelsFor;
        Ticks(1);
        const std::uint32_t waited = platform::TimeMs() - start;
        EXPECT_EQ(QuitRequested(), 1) << c.channelsFor;
        EXPECT_GE(waited, c.waitedAtLeast) << c.channelsFor;
        EXPECT_LE(waited, c.waitedAtMost) << c.channelsFor;
    }
}

} // namespace
