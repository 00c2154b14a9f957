/*
 * Starts the app twice, with 800 x 600 x 16 offered by the display layer and then without it, and
 * checks which mode ends up in the environment record.
 */
#include "engine/ui/app_startup.h"

#include "engine/ui/tests/shell_fixture.h"

namespace {

class EditorStartTest : public ShellTest {};

TEST_F(EditorStartTest, TheEditorAsksFor800x600WhenListedElse640x480) {
    for (bool listed : {true, false}) {
        SCOPED_TRACE(listed);
        Fresh();
        RegisterMainClass();
        GetAppLayers().displayModeSupported = [listed](std::uint16_t w, std::uint16_t h, std::uint16_t depth) {
            return listed && w == 800 && h == 600 && depth == 16;
        };
        platform::testing::AnswerNextBox(platform::IDYES);
        ASSERT_EQ(StartApp(), 1);
        EXPECT_EQ(GetEnvironmentRecord().width, listed ? 800 : 640);
        EXPECT_EQ(GetEnvironmentRecord().height, listed ? 600 : 480);
        // The queued Yes answers the mode question of the listed run; a desktop already at 640 x
        // 480 asks nothing.
        EXPECT_EQ(platform::testing::ShownBoxes().size(), listed ? 1u : 0u) << "the desktop is in 640 x 480";
        StopApp();
    }
}

} // namespace
