/*
 * Checks the pause menu by calling its handlers directly and reading the game event each one
 * leaves. Activate is the step that matters most: it notes whether Escape is held at that moment
 * and enables Load and Save for the current net mode and level source. Tests therefore set keys,
 * mode and roster first and activate afterwards, as often as they need on one screen.
 */
#include "game/frontend/pause_menu_screen.h"

#include <gtest/gtest.h>

#include "game/frontend/tests/screen_fixture.h"
#include "game/frontend/tests/small_level_sets.h"
#include "game/session/game_events.h"
#include "platform/window.h"

namespace {

class PauseMenuTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        screen_ = new PauseMenuScreen();
        // Relies on the button ids being consecutive from kPauseLoad to kPauseQuit; an id outside
        // that run would get no widget here.
        for (std::uint16_t id = kPauseLoad; id <= kPauseQuit; ++id) {
            AddPlainPart(*screen_, id);
        }
    }
    void TearDown() override {
        screen_->Release();
        // The roster's set goes while the hooks that release it are still in.
        SessionRosterClear(GetSessionRoster());
        SetRosterLevelSetHooks(RosterLevelSetHooks{});
        ScreenTest::TearDown();
    }
    // Hands the key release straight to the screen and leaves the Keys() table alone, so a test
    // sets the held state itself.
    std::uint16_t Release(std::uint32_t key) {
        return screen_->KeyUp(UiEvent(platform::WM_KEYUP, nullptr, {}, key, 0));
    }
    PauseMenuScreen* screen_ = nullptr;
};

// The press that opened the menu is still down when it activates, and its release must not close
// the menu again. That first release uses up the note, so the second one resumes. Other keys leave
// no event.
TEST_F(PauseMenuTest, TheOpeningEscapesReleaseDoesNotResumeTheNextOneDoes) {
    Keys()[platform::VK_ESCAPE] = true;
    screen_->Activate();
    EXPECT_EQ(screen_->EscapeWasDown(), 1);
    Release(platform::VK_ESCAPE);
    EXPECT_EQ(TakeEvent(), 0) << "the key that opened the menu";
    Release(platform::VK_ESCAPE);
    EXPECT_EQ(TakeEvent(), kGameEventResume);

    // Opened some other way: the first release resumes.
    Keys()[platform::VK_ESCAPE] = false;
    screen_->Activate();
    Release(platform::VK_ESCAPE);
    EXPECT_EQ(TakeEvent(), kGameEventResume);
    Release('A');
    EXPECT_EQ(TakeEvent(), 0);
}

// Load needs only single play, while Save also needs a level that came from a set: a level given
// by its path can be loaded over but not saved. In both network modes neither is enabled, whatever
// the level's source.
TEST_F(PauseMenuTest, LoadAndSaveAreEnabledPerMode) {
    InstallSmallLevelSets();
    struct Case {
        std::uint16_t netMode;
        bool fromSet;
        std::uint16_t load;
        std::uint16_t save;
    };
    for (const Case& c : {Case{kNetModeSingle, true, 1, 1}, Case{kNetModeSingle, false, 1, 0}, Case{4, true, 0, 0},
                          Case{2, false, 0, 0}}) {
        NetSetMode(c.netMode);
        if (c.fromSet) {
            SessionRosterSetLevelSet(GetSessionRoster(), LoadSmallLevelSet(7));
        } else {
            SessionRosterSetLevelPath(GetSessionRoster(), "/x/Mine.lvl");
        }
        screen_->Activate();
        EXPECT_EQ(screen_->FindWidget(kPauseLoad)->IsEnabled(), c.load) << c.netMode << c.fromSet;
        EXPECT_EQ(screen_->FindWidget(kPauseSave)->IsEnabled(), c.save) << c.netMode << c.fromSet;
    }
}

// The click is sent as an event from the button, while quitting is a free function and needs no
// click. Outside a hosted game it ends the game at once.
TEST_F(PauseMenuTest, ResumeAndQuitOutsideAHostedGame) {
    screen_->HandleEvent(UiEvent(screen_->FindWidget(kPauseResume), kUiClicked));
    EXPECT_EQ(TakeEvent(), kGameEventResume);
    PauseMenuQuit();
    EXPECT_EQ(TakeEvent(), kGameEventGameOver);
}

} // namespace
