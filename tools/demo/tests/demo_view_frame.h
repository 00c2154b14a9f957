#pragma once

// One frame of the demo's hub level as the program shows it: the wide yard loaded and started with the
// game view (and, in the game, the status bar) in place, the view over the yard's middle, the level
// clock at 75 seconds, the single player's lives on the bar, and the view's update drawing and presenting into the back
// buffer.
#include <gtest/gtest.h>

#include "engine/display/screen.h"
#include "engine/display/tile_layer.h"
#include "game/session/dev_keys.h"
#include "game/session/game_core.h"
#include "game/session/game_events.h"
#include "game/session/game_view.h"
#include "game/session/main_loop.h"
#include "game/session/status_bar.h"
#include "game/world/level.h"
#include "game/world/level_set.h"
#include "game/world/monk_think.h"
#include "game/world/world.h"
#include "tools/demo/demo_world.h"
#include "tools/demo/tests/demo_theme_walk.h"
#include "tools/demo/tests/demo_world_fixture.h"
#include "tools/demo/tests/golden_image.h"

inline constexpr CellPoint kYardMiddle{14, 2, 12};
// Where the small demo level's Monk stands.
inline constexpr CellPoint kMonkCell{4, 2, 11};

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

    // Behind the level lies its background picture, repeated over the whole view; another choice shows
    // another picture, and a picture that does not exist falls back to the first.
    void ExpectTheBackgroundFillsTheView(const Rect16& view) {
        ASSERT_NE(world_->level, nullptr);
        EXPECT_EQ(world_->level->background, 11000u);
        EXPECT_NE(TileLayerRect(0), Rect16{}) << "the level start built the backdrop";
        const golden::Picture first = Frame();
        EXPECT_EQ(LitIn(first, view), Rect16Width(view) * Rect16Height(view)) << "no black left behind the blocks";
        EXPECT_EQ(LevelSetBackground(*world_->level, 11001), 1);
        EXPECT_EQ(world_->level->background, 11001u);
        GameViewInvalidate();
        const golden::Picture second = Frame();
        EXPECT_NE(second.scanlines, first.scanlines);
        EXPECT_EQ(LevelSetBackground(*world_->level, 11999), 1);
        EXPECT_EQ(world_->level->background, 11000u);
        GameViewInvalidate();
        EXPECT_EQ(Frame().scanlines, first.scanlines);
    }
    // The demo level's Monk in the World, as both programs spawn it: after each theme change it shows in the
    // frame as a level of the new theme shows it, not in the pictures of the theme it was made in.
    void ExpectThemeChangesDressTheMonkAnew() {
        WorldViewHooks view = GetWorldViewHooks();
        view.spawnMonks = [](World& world) { WorldSpawnMonks(world); };
        SetWorldViewHooks(view);
        const auto frameOf = [this](int theme, bool fresh) {
            if (fresh) {
                EXPECT_EQ(WorldLoadLevelFile(*world_, theme_walk::WriteThemeLevel(dir_.Path(), theme).c_str()), 1);
                EXPECT_EQ(WorldStartLevel(*world_), 1);
            } else {
                EXPECT_EQ(WorldSetTheme(*world_, theme), 1);
            }
            EXPECT_NE(WorldFindCharacter(*world_, kFirstMonkId), nullptr) << "the Monk is in the World";
            GameViewFollowCell(kMonkCell);
            GameViewInvalidate();
            return golden::Checksum(Frame().scanlines);
        };
        const int themes[] = {0, 3, 9};
        std::vector<std::uint32_t> fresh;
        for (int theme : themes) {
            fresh.push_back(frameOf(theme, true));
        }
        ASSERT_NE(fresh[0], fresh[1]);
        frameOf(themes[0], true);
        for (std::size_t i = 1; i < fresh.size(); ++i) {
            SCOPED_TRACE(themes[i]);
            EXPECT_EQ(frameOf(themes[i], false), fresh[i]);
        }
    }
    static int LitIn(const golden::Picture& picture, const Rect16& rect) {
        int lit = 0;
        const std::size_t stride = 1 + std::size_t(picture.width) * 3;
        for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x) {
                const std::uint8_t* p = &picture.scanlines[std::size_t(y) * stride + 1 + std::size_t(x) * 3];
                lit += (p[0] | p[1] | p[2]) != 0 ? 1 : 0;
            }
        }
        return lit;
    }

    LevelSet* set_ = nullptr;
};
