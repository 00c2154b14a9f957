/*
 * Gives each test a loop with nothing left over from the last one. SetUp resets the platform,
 * shell, loop and stopwatches, then sets the clock to 5000 ms, from where a test steps it by hand.
 * Messages posted to window_ reach Proc, which notes their numbers for WasDispatched to look up.
 */
#pragma once

// A clean shell and loop over the headless platform, a stepped clock and one window whose procedure
// notes every message it is handed.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/stopwatch.h"
#include "engine/ui/app_clock.h"
#include "engine/ui/app_layers.h"
#include "engine/ui/app_startup.h"
#include "game/session/main_loop.h"
#include "platform/testing.h"

class LoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::ResetAll();
        AppShellReset();
        MainLoopReset();
        StopwatchClearAll();
        platform::testing::SetSteppedClock(5000);
        Dispatched().clear();
        platform::WNDCLASS wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "loop";
        ASSERT_TRUE(platform::RegisterClass(wc));
        window_ = platform::CreateWindowEx(0, "loop", "loop", 0, 0, 0, 64, 64);
    }
    void TearDown() override {
        platform::testing::ResetAll();
        AppShellReset();
        MainLoopReset();
    }

    static std::vector<std::uint32_t>& Dispatched() {
        // One list serves the whole program, because a window procedure is a plain function with
        // no fixture to reach; SetUp therefore has to empty it.
        static std::vector<std::uint32_t> seen;
        return seen;
    }
    static bool WasDispatched(std::uint32_t message) {
        return std::find(Dispatched().begin(), Dispatched().end(), message) != Dispatched().end();
    }
    static platform::LRESULT Proc(platform::HWND hwnd, std::uint32_t message, platform::WPARAM wParam,
                                  platform::LPARAM lParam) {
        Dispatched().push_back(message);
        return platform::DefWindowProc(hwnd, message, wParam, lParam);
    }

    platform::HWND window_ = 0;
};
