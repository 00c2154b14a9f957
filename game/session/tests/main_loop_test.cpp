/*
 * Drives MainLoop and counts what a pass does under different run flags: pump messages, serve
 * timers, yield, run frame and play steps, or quit. A test sets the flags and some counting hooks,
 * then usually calls RunPasses, whose dispatchGameEvent hook moves the stepped clock and at last
 * asks to quit. As time moves only there, the expected counts follow from passes times
 * milliseconds. Tests that count timed steps call MainLoopStartStopwatches first, because SetUp
 * has cleared the stopwatches.
 */
#include "game/session/main_loop.h"

#include <chrono>
#include <functional>
#include <vector>

#include "engine/ui/app_dispatch.h"
#include "game/session/tests/loop_fixture.h"
#include "platform/system.h"

namespace {

// The wParam of each kMsgLoopPass, in order: 1 from a pass that found a message, 0 from one that
// found none.
std::vector<platform::WPARAM> gLoopPasses;

platform::LRESULT LoopHandler(platform::HWND, std::uint32_t message, platform::WPARAM wParam, platform::LPARAM) {
    if (message == kMsgLoopPass) {
        gLoopPasses.push_back(wParam);
    }
    return 0;
}

class MainLoopTest : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        gLoopPasses.clear();
        SetModeHandler(0, LoopHandler, 0);
    }
    // Each pass steps the clock by ms; the loop is told to quit after `passes` passes.
    void RunPasses(int passes, std::uint32_t ms) {
        // The hook refers to this local, so each call installs a fresh hook before it enters the
        // loop.
        int n = 0;
        GetSessionHooks().dispatchGameEvent = [&n, passes, ms] {
            platform::testing::StepClock(ms);
            if (++n >= passes) {
                RequestQuit();
            }
            return 1;
        };
        MainLoop();
        passes_ = n;
    }
    int passes_ = 0;
};

TEST_F(MainLoopTest, MenuModePumpsOneMessageAPassAndServesTimersWhenIdle) {
    // The menus, and an inactive window alone: both pump and serve timers, neither runs a frame.
    for (std::uint16_t flags : {kRunFlagsMenus, kRunInactive}) {
        SCOPED_TRACE(flags);
        MainLoopReset();
        SetRunFlags(flags);
        gLoopPasses.clear();
        // Both rounds share the window and these lists. A WM_TIMER still noted from the first
        // round would satisfy the check of the second without any timer having fired.
        Dispatched().clear();
        WindowTimerRemoveAll(window_);
        platform::testing::Post(window_, platform::WM_USER + 1);
        platform::testing::Post(window_, platform::WM_USER + 2);
        WindowTimerAdd(window_, 3, 50);
        int frames = 0;
        GetSessionHooks().inputPollAll = [&] { ++frames; };
        GetSessionHooks().gameViewUpdate = [&] { ++frames; };
        RunPasses(4, 30);
        EXPECT_EQ(passes_, 4);
        EXPECT_TRUE(WasDispatched(platform::WM_USER + 1));
        EXPECT_TRUE(WasDispatched(platform::WM_USER + 2));
        // The two posted messages take up passes one and two, one each, and passes three and four
        // find the queue empty. The 50 ms timer is overdue by then, as the clock has moved 90 ms
        // in pass three.
        EXPECT_EQ(gLoopPasses, (std::vector<platform::WPARAM>{1, 1, 0, 0}));
        EXPECT_TRUE(WasDispatched(platform::WM_TIMER)) << "the idle passes fire the due timer";
        EXPECT_EQ(frames, 0) << "no frame tick without bit 2";
    }
}

TEST_F(MainLoopTest, OnlyAPassThatFoundNoMessageAndNoDueTimerGivesTheProcessorBack) {
    std::vector<bool> yielded;
    // Four passes of 30 ms each, noting for each whether it yielded.
    auto run = [&yielded] {
        yielded.clear();
        // Marks the entry of the current pass. This relies on dispatchGameEvent running earlier in
        // the pass than the yield, since back() needs the entry pushed there.
        GetSessionHooks().idleYield = [&yielded] { yielded.back() = true; };
        GetSessionHooks().dispatchGameEvent = [&yielded] {
            platform::testing::StepClock(30);
            yielded.push_back(false);
            if (yielded.size() >= 4) {
                RequestQuit();
            }
            return 1;
        };
        MainLoop();
    };
    WindowTimerTick(); // the timer counts from here
    WindowTimerAdd(window_, 3, 50);
    platform::testing::Post(window_, platform::WM_USER + 1);
    run();
    // A message; the timer due at 60 ms; nothing (20 ms left); the timer again at 120 ms.
    EXPECT_EQ(yielded, (std::vector<bool>{false, false, true, false}));

    MainLoopReset();
    MainLoopStartStopwatches();
    SetRunFlags(kRunFlagsPlaying);
    run();
    EXPECT_EQ(yielded, std::vector<bool>(4, false)) << "play keeps its pace: no menu pump, no yield";
}

TEST_F(MainLoopTest, AnIdlePassSleepsOnTheSystemClockButLeavesASteppedClockAlone) {
    auto twentyPasses = [] {
        MainLoopReset();
        // The count lives inside the lambda, so it lasts from pass to pass and starts at 0 again
        // in each call of twentyPasses.
        GetSessionHooks().dispatchGameEvent = [n = 0]() mutable {
            if (++n >= 20) {
                RequestQuit();
            }
            return 1;
        };
        MainLoop();
    };
    std::uint32_t before = platform::TimeMs();
    twentyPasses();
    EXPECT_EQ(platform::TimeMs(), before) << "a stepped clock moves only when the test steps it";

    platform::testing::UseRealClock();
    auto start = std::chrono::steady_clock::now();
    twentyPasses();
    // Twenty passes taking at least 20 ms together means that an idle pass sleeps 1 ms or more on
    // average. The time is taken from the standard library's clock, independent of the platform's.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

TEST_F(MainLoopTest, PlayingRunsAPlayAndANetworkStepEvery66MsAndDropsKeys) {
    MainLoopStartStopwatches();
    SetRunFlags(kRunFlagsPlaying);
    int play = 0, net = 0;
    GetSessionHooks().gamePlayStep = [&] { ++play; };
    GetSessionHooks().gameNetStep = [&] { ++net; };
    Dispatched().clear();
    platform::testing::Post(window_, platform::WM_KEYDOWN, 'A', 0);
    platform::testing::Post(window_, platform::WM_LBUTTONDOWN, 0, 0);
    platform::testing::Post(window_, platform::WM_USER + 7);
    // A step falls due on every sixth pass, as 6 * 11 = 66, so 60 passes give 660 / 66 = 10 steps.
    RunPasses(60, 11); // 660 ms
    EXPECT_EQ(play, 10);
    EXPECT_EQ(net, 10);
    EXPECT_FALSE(WasDispatched(platform::WM_KEYDOWN));
    EXPECT_FALSE(WasDispatched(platform::WM_LBUTTONDOWN));
    EXPECT_TRUE(WasDispatched(platform::WM_USER + 7));
    EXPECT_TRUE(gLoopPasses.empty()) << "no menu pump while playing";
}

TEST_F(MainLoopTest, ASlowPassRunsEachStepOnceWithoutCatchingUp) {
    MainLoopStartStopwatches();
    SetRunFlags(kRunFlagsPlaying);
    int play = 0, net = 0;
    GetSessionHooks().gamePlayStep = [&] { ++play; };
    GetSessionHooks().gameNetStep = [&] { ++net; };
    // Each pass of 200 ms spans three whole periods of 66 ms, so a loop that caught up would reach
    // about nine steps instead of three.
    RunPasses(3, 200);
    EXPECT_EQ(play, 3);
    EXPECT_EQ(net, 3);
}

TEST_F(MainLoopTest, FifteenPlayStepsAddASecondToTheLevelClock) {
    MainLoopStartStopwatches();
    SetRunFlags(kRunFlagsPlaying);
    SetLevelClockRunning(true);
    int redraws = 0;
    GetSessionHooks().statusBarRedrawTime = [&] { ++redraws; };
    // 31 steps are 15 + 15 + 1: two full seconds, each with one redraw of the time, and one step
    // left in the counter.
    RunPasses(31, 66);
    EXPECT_EQ(GetLevelSeconds(), 2u);
    EXPECT_EQ(GetLevelStepCounter(), 1u);
    EXPECT_EQ(redraws, 2);

    GetSessionHooks().isSimulating = [] { return false; };
    // If these 15 steps counted, the counter would go from 1 to 16 and a third second would be
    // added.
    RunPasses(15, 66);
    EXPECT_EQ(GetLevelSeconds(), 2u) << "only the simulating side counts";
}

TEST_F(MainLoopTest, APendingPlayCommandRunsInsteadOfTheSteps) {
    MainLoopStartStopwatches();
    SetRunFlags(kRunFlagsPlaying);
    int play = 0, commands = 0, controls = 0;
    GetSessionHooks().gamePlayStep = [&] { ++play; };
    GetSessionHooks().sendLocalControls = [&] { ++controls; };
    // Returns true on the first two frames, which then skip the controls and the play step, and
    // false on the last two, which run both.
    GetSessionHooks().runPendingPlayCommand = [&] { return ++commands <= 2; };
    RunPasses(4, 66);
    EXPECT_EQ(commands, 4);
    EXPECT_EQ(controls, 2);
    EXPECT_EQ(play, 2);
}

TEST_F(MainLoopTest, APendingPlayCommandAlsoRunsWhileAScreenHasStoppedTheGame) {
    // A screen over a single game (the best-time screen) stops it; the command that waits behind the
    // screen must still be carried out every frame, or the screen never closes.
    MainLoopStartStopwatches();
    SetRunFlags(kRunFlagsStoppedGame);
    int play = 0, commands = 0, views = 0;
    GetSessionHooks().gamePlayStep = [&] { ++play; };
    GetSessionHooks().gameViewUpdate = [&] { ++views; };
    GetSessionHooks().runPendingPlayCommand = [&] { return ++commands <= 2; };
    RunPasses(4, 66);
    EXPECT_EQ(commands, 4) << "the command is offered on every frame";
    EXPECT_EQ(views, 2) << "only the frames without a pending command update the view";
    EXPECT_EQ(play, 0) << "a stopped game takes no play step";
}

TEST_F(MainLoopTest, QuitEndsTheLoopAtOnce) {
    int frames = 0;
    GetSessionHooks().inputPollAll = [&] { ++frames; };
    SetRunFlags(kRunFlagsStoppedGame);
    // No hook asks to quit in this test, so WM_QUIT is what has to end the loop.
    platform::PostQuitMessage(0);
    MainLoop();
    EXPECT_EQ(frames, 0) << "WM_QUIT from the menu pump ends the pass before the frame";

    platform::testing::ResetAll();
    SetRunFlags(kRunFlagsPlaying);
    platform::PostQuitMessage(0);
    MainLoop();
    // The count carries over from the first loop, where it stayed 0, so the one frame belongs to
    // the second.
    EXPECT_EQ(frames, 1) << "the play pump ends the loop after its frame";
}

TEST_F(MainLoopTest, FrameBitAcquiresAndReleasesTheInput) {
    std::vector<std::string> calls;
    GetSessionHooks().inputAcquireKeyboard = [&](bool on) { calls.push_back(on ? "kbd on" : "kbd off"); };
    GetSessionHooks().inputAcquireAll = [&](bool on) { calls.push_back(on ? "all on" : "all off"); };
    SetRunFlags(kRunFlagsMenus);
    AddRunFlags(kRunFrames);
    AddRunFlags(kRunGame);
    ClearRunFlags(kRunFrames);
    EXPECT_EQ(GetRunFlags(), kRunMenus | kRunGame);
    // Setting the menu flags and adding kRunGame cause no call. Gaining kRunFrames acquires just
    // the keyboard, while losing it releases all input, so the two calls are not mirror images.
    EXPECT_EQ(calls, (std::vector<std::string>{"kbd on", "all off"}));
}

} // namespace
