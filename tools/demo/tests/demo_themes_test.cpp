// The ten world themes on the demo data in the game: each theme's files load through the World's catalogue,
// with the second file and its sounds, and the game's view of the yard in each theme matches its golden
// (GP2_REBASELINE=1 writes them anew).
#include "tools/demo/tests/demo_theme_walk.h"
#include "tools/demo/tests/demo_view_frame.h"
#include "tools/demo/tests/demo_world_fixture.h"
#include "tools/fixtures/demo_level.h"

namespace {

using DemoThemesTest = DemoWorldFixture;

TEST_F(DemoThemesTest, EveryThemeLoadsFindsWhatItIsAskedForAndDrawsItsOwnLook) {
    theme_walk::ExpectEveryThemeLoads(*world_, dir_.Path());
}

TEST_F(DemoThemesTest, AThemeChangedUnderARunningLevelShowsTheNewThemesLook) {
    theme_walk::ExpectThemeChangesShowTheNewLook(*world_, dir_.Path());
}

using DemoThemeViewTest = DemoViewFrame;

// The yard loaded as a level of each theme: the game changes the theme only with the level, so the players
// placed at its start wear the theme's outfit.
TEST_F(DemoThemeViewTest, TheYardInEachThemeShowsItsBlocksGoldAndCharactersAsALevelOfThatThemeDoes) {
    std::set<std::uint32_t> looks;
    for (int theme = 0; theme < demo::kDemoThemeCount; ++theme) {
        const std::string stem = WorldThemeStem(theme);
        SCOPED_TRACE(stem);
        const std::string yard = theme_walk::WriteThemeLevel(dir_.Path(), theme, fixtures::DemoWideLevel());
        ASSERT_EQ(WorldLoadLevelFile(*world_, yard.c_str()), 1);
        ASSERT_EQ(WorldStartLevel(*world_), 1);
        EXPECT_EQ(world_->theme, theme);
        GameViewFollowCell(kYardMiddle);
        SetLevelSeconds(75);
        StatusBarTimeChanged();
        const golden::Picture changed = Frame();
        EXPECT_TRUE(looks.insert(golden::Checksum(changed.scanlines)).second) << "looks like an earlier theme";
        golden::ExpectMatchesGolden("theme_" + stem, changed);
    }
    EXPECT_TRUE(platform::testing::ShownBoxes().empty());
}

} // namespace
