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

TEST_F(DemoThemeViewTest, TheYardInEachThemeShowsItsBlocksGoldAndCharactersAsALevelOfThatThemeDoes) {
    std::set<std::uint32_t> looks;
    for (int theme = 0; theme < demo::kDemoThemeCount; ++theme) {
        const std::string stem = WorldThemeStem(theme);
        SCOPED_TRACE(stem);
        ASSERT_EQ(WorldSetTheme(*world_, theme), 1);
        const golden::Picture changed = Frame();
        EXPECT_TRUE(looks.insert(golden::Checksum(changed.scanlines)).second) << "looks like an earlier theme";
        golden::ExpectMatchesGolden("theme_" + stem, changed);
    }
    EXPECT_TRUE(platform::testing::ShownBoxes().empty());
}

} // namespace
