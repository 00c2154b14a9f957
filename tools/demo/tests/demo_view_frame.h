#pragma once

// One frame of the demo's hub level as the program shows it: the wide yard loaded and started with the
// game view (and, in the game, the status bar) in place, the view over the yard's middle, the level
// clock at 75 seconds, the single player's lives on the bar, and the view's update drawing and presenting into the back
// buffer.
#include <gtest/gtest.h>

#include "engine/display/screen.h"
#include "game/session/game_core.h"
#include "game/session/game_events.h"
#include "game/session/game_view.h"
#include "game/session/main_loop.h"
#include "game/session/status_bar.h"
#include "game/world/level_set.h"
#include "game/world/world.h"
#include "tools/demo/demo_world.h"
#include "tools/demo/tests/demo_world_fixture.h"
#include "tools/demo/tests/golden_image.h"

inline constexpr CellPoint kYardMiddle{14, 2, 12};

class DemoViewFrame : public DemoWorldFixture {
protected:
    void SetUp() override {
        DemoWorldFixture::SetUp();
        GameViewReset();
        StatusBarReset();
        MainLoopReset();
        SetRunFlags(kRunFlagsPlaying);
        GameViewInstallGameHooks();
        GetGameViewHooks().windowActive = [] { return true; };
        SetScreenRect(Rect16{0, 0, 640, 480});
        ASSERT_EQ(BackBufferCreate(), 0);
        ASSERT_EQ(GameViewStart(), 1);
        WorldCreatePlayers(*world_);
        set_ = LoadLevelSet(demo::kDemoHubSetId);
        ASSERT_NE(set_, nullptr);
        WorldSetLevelSet(*world_, set_);
        ASSERT_EQ(WorldLoadLevelFromSet(*world_, demo::kDemoWideLevelId), 1);
        ASSERT_EQ(WorldStartLevel(*world_), 1);
        // The editor knows no start positions; both programs look at the yard's middle, where the game's
        // first start is.
        GameViewFollowCell(kYardMiddle);
        SetLevelSeconds(75);
        StatusBarTimeChanged();
    }
    void TearDown() override {
        GameViewReset();
        StatusBarReset();
        if (world_ != nullptr) {
            WorldSetLevelSet(*world_, nullptr);
        }
        DeleteLevelSet(set_);
        BackBufferDestroy();
        GameCoreReset();
        GameEventsReset();
        MainLoopReset();
        DemoWorldFixture::TearDown();
    }
    // The back buffer after the frame's update.
    static golden::Picture Frame() {
        GameViewUpdate();
        return golden::ReadCanvas(GetBackBuffer(), 640, 480);
    }

    LevelSet* set_ = nullptr;
};
