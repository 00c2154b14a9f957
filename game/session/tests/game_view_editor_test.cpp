/*
 * Checks the editor's view rectangle: top at 10, bottom 30 above the screen's, capped at 640 and
 * 450.
 */
#include <gtest/gtest.h>

#include "game/session/game_view.h"

namespace {

TEST(GameViewEditor, TheEditorsViewLeavesRoomAboveAndBelow) {
    EXPECT_EQ(GameViewRectFor(Rect16{0, 0, 800, 600}), (Rect16{0, 10, 640, 450}));
    EXPECT_EQ(GameViewRectFor(Rect16{0, 0, 640, 480}), (Rect16{0, 10, 640, 450}));
    EXPECT_EQ(GameViewRectFor(Rect16{0, 0, 320, 200}), (Rect16{0, 10, 320, 170}));
}

} // namespace
