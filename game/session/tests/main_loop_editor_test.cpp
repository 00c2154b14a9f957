#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/stopwatch.h"
#include "engine/ui/app_clock.h"
#include "engine/ui/app_layers.h"
#include "engine/ui/app_startup.h"
#include "game/session/main_loop.h"
#include "platform/testing.h"

namespace {

std::vector<std::uint32_t> gDispatched;

platform::LRESULT Proc(platform::HWND hwnd, std::uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam) {
    gDispatched.push_back(message);
    return platform::DefWindowProc(hwnd, message, wParam, lParam);
}

class EditorLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::ResetAll();
        AppShellReset();
        MainLoopReset();
        StopwatchClearAll();
        platform::testing::SetSteppedClock(1000);
        gDispatched.clear();
        platform::WNDCLASS wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "edit";
        ASSERT_TRUE(platform::RegisterClass(wc));
        window_ = platform::CreateWindowEx(0, "edit", "edit", 0, 0, 0, 64, 64);
    }
    void TearDown() override {
        platform::testing::ResetAll();
        AppShellReset();
        MainLoopReset();
    }
    platform::HWND window_ = 0;
};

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
            RequestQuit();
        }
        return 1;
    };
    platform::testing::Post(window_, platform::WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(GetJoinWait(), 1);
    MainLoop();
    EXPECT_NE(std::find(gDispatched.begin(), gDispatched.end(), platform::WM_KEYDOWN), gDispatched.end());
    EXPECT_EQ(steps,
              (std::vector<std::string>{"bundles", "pump", "601", "600", "602", "track", "603", "update", "ui"}));
    EXPECT_EQ(GetJoinWait(), 0);
}

} // namespace
