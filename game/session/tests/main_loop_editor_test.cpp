/*
 * Runs the main loop for two passes under the editor's run flags and checks the exact order of the
 * calls in a frame. The hooks write to one shared list, so a swapped, missing or extra step shows
 * as a difference.
 */
#include <string>
#include <vector>

#include "game/session/tests/loop_fixture.h"

namespace {

using EditorLoopTest = LoopTest;

TEST_F(EditorLoopTest, UnderFlags15KeysGoThroughTheMenuPumpAndTheFrameTickRuns) {
    MainLoopStartStopwatches();
    SetRunFlags(kRunFlagsEditor);
    std::vector<std::string> steps;
    SessionHooks& h = GetSessionHooks();
    h.netSendBundles = [&] { steps.push_back("bundles"); };
    h.netApplyWorldMessages = [&](std::uint16_t type) { steps.push_back(std::to_string(type)); };
    h.gameViewTrack = [&](int) { steps.push_back("track"); };
    h.discardSoundRecords = [&] { steps.push_back("603"); };
    h.gameViewUpdate = [&] { steps.push_back("update"); };
    GetAppLayers().uiTick = [&] { steps.push_back("ui"); };
    GetAppLayers().netPump = [&] {
        steps.push_back("pump");
        return 0;
    };
    int passes = 0;
    h.dispatchGameEvent = [&] {
        platform::testing::StepClock(66);
        // The second pass is watched from here on: its background pump came before.
        if (++passes == 2) {
            steps.clear();
            // The quit request does not cut the pass short: the steps expected below come after
            // it.
            RequestQuit();
        }
        return 1;
    };
    platform::testing::Post(window_, platform::WM_KEYDOWN, 'A', 0);
    // Read before the loop too, so that the 0 at the end is known to be the loop's doing.
    EXPECT_EQ(GetJoinWait(), 1);
    MainLoop();
    EXPECT_TRUE(WasDispatched(platform::WM_KEYDOWN));
    EXPECT_EQ(steps,
              (std::vector<std::string>{"bundles", "pump", "601", "600", "602", "track", "603", "update", "ui"}));
    EXPECT_EQ(GetJoinWait(), 0);
}

} // namespace
