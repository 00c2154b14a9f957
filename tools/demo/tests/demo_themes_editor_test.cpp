// The ten world themes on the demo data in the editor: each theme's graphics file loads through the World's
// catalogue without a second file, and each theme draws one level in its own look.
#include "tools/demo/tests/demo_theme_walk.h"
#include "tools/demo/tests/demo_world_fixture.h"

namespace {

using DemoThemesEditorTest = DemoWorldFixture;

TEST_F(DemoThemesEditorTest, EveryThemeLoadsWithoutASecondFileAndDrawsItsOwnLook) {
    theme_walk::ExpectEveryThemeLoads(*world_, dir_.Path());
}

TEST_F(DemoThemesEditorTest, AThemeChangedUnderARunningLevelShowsTheNewThemesLook) {
    theme_walk::ExpectThemeChangesShowTheNewLook(*world_, dir_.Path());
}

} // namespace
