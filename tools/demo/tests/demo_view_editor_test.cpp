// The editor's frame of the demo hub level: the view keeps 10 rows free above and 30 below, and there is no
// status bar.
#include "tools/demo/tests/demo_view_frame.h"

namespace {

using DemoViewEditorTest = DemoViewFrame;

TEST_F(DemoViewEditorTest, TheYardFillsTheEditorsViewAndMatchesTheGolden) {
    EXPECT_EQ(GameViewRect(), (Rect16{0, 10, 640, 450}));
    EXPECT_EQ(StatusBarDirtyList(), 0u) << "the editor has no status bar";
    const golden::Picture picture = Frame();
    EXPECT_GT(picture.lit, 640 * 440 / 3);
    golden::ExpectMatchesGolden("game_view_editor_frame", picture);
}

TEST_F(DemoViewEditorTest, TheLevelsBackgroundFillsTheViewBehindTheBlocks) {
    ExpectTheBackgroundFillsTheView(GameViewRect());
}

TEST_F(DemoViewEditorTest, AThemeChangedUnderTheMonkShowsItAsALevelOfTheNewThemeDoes) {
    ExpectThemeChangesDressTheMonkAnew();
}

} // namespace
