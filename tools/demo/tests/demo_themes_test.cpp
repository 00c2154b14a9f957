// The ten world themes on the demo data in the game: each theme's files load through the World's catalogue,
// with the second file and its sounds, and each theme's picture of one level matches its golden.
#include "tools/demo/tests/demo_theme_walk.h"
#include "tools/demo/tests/demo_world_fixture.h"

namespace {

using DemoThemesTest = DemoWorldFixture;

TEST_F(DemoThemesTest, EveryThemeLoadsFindsWhatItIsAskedForAndDrawsItsOwnLook) {
    theme_walk::ExpectEveryThemeLoads(*world_, dir_.Path());
}

} // namespace
