/*
 * Sends three level-end events through the installed front end's event dispatch and checks that a
 * level-end screen comes out on top, carrying the mode paired with the event.
 */
#include "game/frontend/front_end_install.h"

#include <gtest/gtest.h>

#include "game/frontend/level_end_screen.h"
#include "game/frontend/play_commands.h"
#include "game/frontend/tests/front_end_fixture.h"
#include "tools/fixtures/lobby_layouts.h"

namespace {

class FrontEndInstallTest : public fetest::FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        // Must come before Start(), which opens the layouts added so far.
        AddLayoutBytes(512, fixtures::XuiLevelEnd());
        Start();
        InstallGameFrontEnd();
    }
    void TearDown() override {
        // FrontEndTest's own teardown names neither the movie hooks nor the play commands, so they
        // are reset here first.
        SetUiMovieHooks({});
        PlayCommandsReset();
        FrontEndTest::TearDown();
    }
};

// Without its mode the screen waits for a click on a button it may not show, and takes no key.
TEST_F(FrontEndInstallTest, EachLevelEndEventTellsTheLevelEndScreenWhichEndItShows) {
    const struct {
        std::uint16_t event;
        std::uint16_t mode;
    } cases[] = {{kGameEventLevelEnd9, 17}, {kGameEventLevelEnd10, 18}, {kGameEventLevelEnd12, 19}};
    for (const auto& c : cases) {
        PostGameEvent(c.event);
        // Posting only leaves the event pending; the dispatch acts on it, so kGameEventLevelEnd10
        // must give mode 18 by the next line.
        DispatchGameEvent();
        auto* screen = TopAs<LevelEndScreen>();
        ASSERT_NE(screen, nullptr) << c.event;
        EXPECT_EQ(screen->GetMode(), c.mode) << c.event;
    }
}

} // namespace
