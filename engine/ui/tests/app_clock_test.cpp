/*
 * Tests window timers, the pausable clock, the mode handler stack, the message pump and mouse
 * positions on a clock that moves when a test steps it. Timer tests step the clock, call
 * WindowTimerTick to count the time down, then WindowTimerFire to deliver one due timer.
 * Deliveries are recorded by TimerProc in gTimersSeen and handler messages by Handler in gSeen, so
 * the tests can compare order as well as number.
 */
#include "engine/ui/app_clock.h"

#include "engine/ui/tests/shell_fixture.h"

namespace {

std::vector<platform::WPARAM> gTimersSeen;

platform::LRESULT TimerProc(platform::HWND hwnd, std::uint32_t message, platform::WPARAM wParam,
                            platform::LPARAM lParam) {
    if (message == platform::WM_TIMER) {
        gTimersSeen.push_back(wParam);
        return 0;
    }
    return platform::DefWindowProc(hwnd, message, wParam, lParam);
}

struct Seen {
    char handler;
    std::uint32_t message;
    platform::LPARAM lParam;
};
std::vector<Seen> gSeen;

// Each letter makes a separate function, so handlers can be told apart both by address and by the
// name they record. Messages outside the range from enter to resume are ignored.
template <char Name>
platform::LRESULT Handler(platform::HWND, std::uint32_t message, platform::WPARAM, platform::LPARAM lParam) {
    if (message >= kMsgHandlerEnter && message <= kMsgResume) {
        gSeen.push_back({Name, message, lParam});
    }
    return 0;
}

class AppClockTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        gTimersSeen.clear();
        gSeen.clear();
        // Time starts at 1000, which is why the real-time expectation of the pause test begins
        // with that number.
        platform::testing::SetSteppedClock(1000);
        AppClockReset();
        platform::WNDCLASS wc;
        wc.lpfnWndProc = TimerProc;
        wc.lpszClassName = "timers";
        ASSERT_TRUE(platform::RegisterClass(wc));
        window_ = platform::CreateWindowEx(0, "timers", "timers", 0, 0, 0, 64, 64);
        ASSERT_NE(window_, 0u);
    }
    platform::HWND window_ = 0;
};

// After 100 ms both periods, 100 and 66, have run out. One call fires one timer, so it takes two
// calls to deliver both, and the third answers 0.
TEST_F(AppClockTest, TwoDueTimersFireOnAlternateCalls) {
    ASSERT_EQ(WindowTimerAdd(window_, 1, 100), 0);
    ASSERT_EQ(WindowTimerAdd(window_, 2, 66), 0);
    platform::testing::StepClock(100);
    WindowTimerTick();
    EXPECT_EQ(WindowTimerFire(), window_);
    EXPECT_EQ(WindowTimerFire(), window_);
    EXPECT_EQ(WindowTimerFire(), 0u);
    EXPECT_EQ(gTimersSeen, (std::vector<platform::WPARAM>{1, 2}));
    // Round-robin: after slot 1 fired, slot 0 is tried before slot 1 again.
    platform::testing::StepClock(100);
    WindowTimerTick();
    WindowTimerFire();
    EXPECT_EQ(gTimersSeen.back(), 1u);
}

TEST_F(AppClockTest, ALateTimerFiresOnceAndReloadsItsFullPeriod) {
    WindowTimerAdd(window_, 5, 100);
    // Three whole periods and a half have passed, yet one firing is due. The remaining time then
    // restarts at 100, not at the 50 that would keep the original rhythm.
    platform::testing::StepClock(350);
    WindowTimerTick();
    EXPECT_EQ(WindowTimerRemaining(window_, 5), 0);
    EXPECT_EQ(WindowTimerFire(), window_);
    EXPECT_EQ(WindowTimerFire(), 0u) << "no catch-up";
    EXPECT_EQ(WindowTimerRemaining(window_, 5), 100);
}

// The step is larger than 65536. A difference cut to 4464 would leave 60536 of the 65000 ms to
// wait, and nothing would fire.
TEST_F(AppClockTest, ALongPauseCountsInFull) {
    WindowTimerAdd(window_, 9, 65000);
    platform::testing::StepClock(70000); // 4464 if the difference were cut to 16 bits
    WindowTimerTick();
    EXPECT_EQ(WindowTimerFire(), window_);
}

// There are four slots, so a fifth add answers 1. Removing id 3 frees a slot for id 5, while
// removing the unknown id 9 fails. A remaining time of -1 means there is no such timer.
TEST_F(AppClockTest, SlotsRunOutAndRemoveFindsByWindowAndId) {
    for (std::uint16_t id = 1; id <= 4; ++id) {
        EXPECT_EQ(WindowTimerAdd(window_, id, 50), 0);
    }
    EXPECT_EQ(WindowTimerAdd(window_, 5, 50), 1);
    EXPECT_EQ(WindowTimerRemove(window_, 9), 1);
    EXPECT_EQ(WindowTimerRemove(window_, 3), 0);
    EXPECT_EQ(WindowTimerAdd(window_, 5, 50), 0);
    WindowTimerRemoveAll(window_);
    EXPECT_EQ(WindowTimerRemaining(window_, 5), -1);
}

// ClockPause answers the state before the call. The clock counts 1000 before the pause and 500
// after it; the 5000 in between show up in the real time alone.
TEST_F(AppClockTest, PausingTheClockStopsItsTime) {
    ClockStart();
    platform::testing::StepClock(1000);
    EXPECT_EQ(ClockPause(true), 0);
    platform::testing::StepClock(5000);
    EXPECT_EQ(ClockPause(false), 1);
    platform::testing::StepClock(500);
    EXPECT_EQ(ClockNow(), 1500u);
    EXPECT_EQ(ClockRealNow(), 1000u + 6500u);
}

// A successful push answers the handler it covers. With a, b and c covered under d the stack is
// full, so the fourth push answers null and neither d nor e gets a message.
TEST_F(AppClockTest, PushIsRefusedAtDepthThreeAndSendsNothing) {
    SetModeHandler(0, Handler<'a'>, 0);
    EXPECT_EQ(PushModeHandler(0, Handler<'b'>, 0), Handler<'a'>);
    EXPECT_EQ(PushModeHandler(0, Handler<'c'>, 0), Handler<'b'>);
    EXPECT_EQ(PushModeHandler(0, Handler<'d'>, 0), Handler<'c'>);
    gSeen.clear();
    EXPECT_EQ(PushModeHandler(0, Handler<'e'>, 0), nullptr);
    EXPECT_TRUE(gSeen.empty());
    EXPECT_EQ(GetModeHandler(), Handler<'d'>);
    EXPECT_EQ(ModeHandlerDepth(), 3);
}

TEST_F(AppClockTest, PushAndPopSuspendAndResumeTheCoveredHandler) {
    SetModeHandler(0, Handler<'a'>, 0);
    gSeen.clear();
    PushModeHandler(0, Handler<'b'>, 0);
    EXPECT_EQ(PopModeHandler(0, 0), Handler<'b'>);
    EXPECT_EQ(PopModeHandler(0, 0), nullptr) << "nothing covered";
    // Two messages for the push and two for the pop; the second pop, with nothing covered, adds
    // none. The handler entered or resumed learns from lParam which handler it takes over from.
    ASSERT_EQ(gSeen.size(), 4u);
    EXPECT_EQ(gSeen[0].handler, 'a');
    EXPECT_EQ(gSeen[0].message, kMsgSuspend);
    EXPECT_EQ(gSeen[1].handler, 'b');
    EXPECT_EQ(gSeen[1].message, kMsgHandlerEnter);
    EXPECT_EQ(HandlerFromParam(gSeen[1].lParam), Handler<'a'>);
    EXPECT_EQ(gSeen[2].handler, 'b');
    EXPECT_EQ(gSeen[2].message, kMsgHandlerLeave);
    EXPECT_EQ(gSeen[3].handler, 'a');
    EXPECT_EQ(gSeen[3].message, kMsgResume);
    EXPECT_EQ(HandlerFromParam(gSeen[3].lParam), Handler<'b'>);
}

TEST_F(AppClockTest, SettingNoHandlerLeavesTheCurrentAndEveryCoveredOneTopFirst) {
    SetModeHandler(0, Handler<'a'>, 0);
    PushModeHandler(0, Handler<'b'>, 0);
    PushModeHandler(0, Handler<'c'>, 0);
    // Clearing here drops the messages of the set-up pushes, so what remains comes from the one
    // call below. Covered handlers are told to leave without being resumed first.
    gSeen.clear();
    EXPECT_EQ(SetModeHandler(0, nullptr, 0), Handler<'c'>);
    ASSERT_EQ(gSeen.size(), 3u);
    std::string order = {gSeen[0].handler, gSeen[1].handler, gSeen[2].handler};
    EXPECT_EQ(order, "cba");
    for (const Seen& s : gSeen) {
        EXPECT_EQ(s.message, kMsgHandlerLeave);
    }
    EXPECT_EQ(GetModeHandler(), nullptr);
    EXPECT_EQ(ModeHandlerDepth(), 0);
}

// The key message is posted first but comes out last. The two mouse messages keep their own order.
// An empty queue answers 0, which differs from the quit answer.
TEST_F(AppClockTest, PumpTakesMouseMessagesFirstAndAnswers18ForQuit) {
    platform::testing::Post(window_, platform::WM_KEYUP, 'A', 0);
    platform::testing::Post(window_, platform::WM_RBUTTONUP, 0, platform::MAKELPARAM(3, 4));
    platform::testing::Post(window_, platform::WM_MOUSEMOVE, 0, platform::MAKELPARAM(1, 2));
    EXPECT_EQ(PumpMessage(), platform::WM_RBUTTONUP);
    EXPECT_EQ(PumpMessage(), platform::WM_MOUSEMOVE);
    EXPECT_EQ(PumpMessage(), platform::WM_KEYUP);
    EXPECT_EQ(PumpMessage(), 0u);
    platform::PostQuitMessage(0);
    EXPECT_EQ(PumpMessage(), kPumpQuit);
}

TEST_F(AppClockTest, MousePositionOfAMouseMessageIsItsLParam) {
    // Packed into 16 bits, -5 becomes 65531, so the low word has to be read as signed to get the
    // position back.
    Point16 p = MessageMousePos(window_, platform::WM_LBUTTONDOWN, 0, platform::MAKELPARAM(std::uint32_t(-5), 40));
    EXPECT_EQ(p, (Point16{-5, 40}));
}

} // namespace
