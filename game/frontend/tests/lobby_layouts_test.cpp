// The demo data's layouts of the network and in-game screens, built by the game's factory: each gives its
// class with every part the class looks for.
#include "tools/fixtures/lobby_layouts.h"

#include <typeinfo>

#include "engine/ui/ui_scrolling.h"
#include "game/frontend/best_times_screen.h"
#include "game/frontend/level_choice_screen.h"
#include "game/frontend/level_end_screen.h"
#include "game/frontend/lobby_screen.h"
#include "game/frontend/pause_menu_screen.h"
#include "game/frontend/player_slot_widget.h"
#include "game/frontend/screen_parts.h"
#include "game/frontend/session_browser_screen.h"
#include "game/frontend/standings_screen.h"
#include "game/frontend/tests/front_end_fixture.h"

namespace {

class LobbyLayoutsTest : public fetest::FrontEndTest {
protected:
    // The layouts are registered after the base has set up and before Start brings up the front
    // end. The numbers are those that Show takes in the tests.
    void SetUp() override {
        FrontEndTest::SetUp();
        AddLayoutBytes(504, fixtures::XuiSessionBrowser());
        AddLayoutBytes(506, fixtures::XuiLobby());
        AddLayoutBytes(507, fixtures::XuiLevelChoice());
        AddLayoutBytes(511, fixtures::XuiPauseMenu());
        AddLayoutBytes(512, fixtures::XuiLevelEnd());
        AddLayoutBytes(516, fixtures::XuiStandings());
        AddLayoutBytes(517, fixtures::XuiBestTimes());
        Start();
    }
};

TEST_F(LobbyLayoutsTest, EachLayoutBuildsItsScreenWithItsParts) {
    struct Case {
        std::int16_t number;
        std::string built;
        // Ids that FindWidget has to find. For parts with consecutive ids the case names one far
        // along the run, such as kLobbyFirstColour + 7, so a layout with too few of them fails.
        std::vector<std::uint16_t> parts;
    };
    const std::vector<Case> cases = {
        {504, typeid(SessionBrowserScreen).name(), {kBrowserHostPanel, kBrowserSessionName, kBrowserJoinPanel}},
        {506,
         typeid(LobbyScreen).name(),
         {kLobbyName, kLobbyChatEntry, kLobbyStart, kLobbyReady, kLobbyFirstColour + 7, kLobbySetTitle,
          kLobbyFirstOption + 4}},
        {507, typeid(LevelChoiceScreen).name(), {kChoiceLevelLine, kChoicePicture, kChoiceFirstTime + 4, kChoiceFile}},
        {511, typeid(PauseMenuScreen).name(), {kPauseLoad, kPauseQuit}},
        {512, typeid(LevelEndScreen).name(), {kLevelEndPicture, kLevelEndText3, kLevelEndContinue}},
        {516, typeid(StandingsScreen).name(), {1, 12}},
        {517, typeid(BestTimesScreen).name(), {kBestTimesLevelName, kBestTimesFirstPlace + 4}},
    };
    for (const Case& c : cases) {
        // The screen is not released here, unlike one taken straight from the factory, and the
        // pointer is used only until the next Show.
        UiScreen* screen = Show(c.number);
        ASSERT_NE(screen, nullptr) << c.number;
        // Dereferencing gives typeid the class of the object itself. The names have to be equal,
        // so a plain UiScreen or a derived class would fail.
        EXPECT_EQ(std::string(typeid(*screen).name()), c.built) << c.number;
        for (std::uint16_t id : c.parts) {
            EXPECT_NE(screen->FindWidget(id), nullptr) << c.number << " " << id;
        }
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
}

TEST_F(LobbyLayoutsTest, TheLobbyAndStandingsFindEverySlotAndTheBrowserItsList) {
    auto* lobby = dynamic_cast<LobbyScreen*>(Show(506));
    ASSERT_NE(lobby, nullptr);
    for (int i = 0; i < 8; ++i) {
        // An ASSERT, because the next line goes through the pointer and a missing slot would end
        // the test program.
        ASSERT_NE(lobby->Slot(i), nullptr) << i;
        EXPECT_NE(lobby->Slot(i)->FindWidget(kSlotPictureButton), nullptr);
    }
    lobby->Slot(3)->SetName("Ann");
    // The name is set through the slot but read from its child by position, which ties SetName to
    // the order of the children in the layout. Moving them there breaks this even if every id
    // stays. That slot and child are both 3 is chance.
    EXPECT_STREQ(GetPartText(lobby->Slot(3)->GetChild(3)), "Ann") << "child 3 is the name";
    auto* standings = Show(516);
    ASSERT_NE(standings, nullptr);
    EXPECT_NE(dynamic_cast<PlayerSlotWidget*>(standings->FindWidget(9)), nullptr);
    auto* browser = Show(504);
    ASSERT_NE(browser, nullptr);
    // A missing widget and one of another class both give null here.
    auto* list = dynamic_cast<ScrollList*>(browser->FindWidget(kBrowserList));
    ASSERT_NE(list, nullptr);
    // Finding the list is not enough: its pane has to have been built with it.
    EXPECT_NE(list->GetListPane(), nullptr);
}

} // namespace
