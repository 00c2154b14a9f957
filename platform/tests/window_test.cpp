/*
 * These tests drive the window layer as a program would: they post messages, step a fake clock or
 * inject desktop events, then check what PeekMessage and GetMessage hand back and what reaches the
 * window procedure. The fixture gives each test one hidden 640 by 480 window whose procedure logs
 * every call into a shared list before passing it to DefWindowProc. That list shows which messages
 * were sent or dispatched and in what order, so tests clear it just before the step they measure.
 * Time starts at 1000 and moves only by stepping or by a headless wait, which makes the expected
 * times exact.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include "platform/system.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace platform {
namespace {

// One call of the window procedure, kept in arrival order so that tests can compare whole
// sequences.
struct Seen {
    HWND hwnd;
    std::uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Seen> g_seen;

// Logs first and then defers to DefWindowProc, so the default handling of closing and painting is
// what gets tested. The exit code 3 is distinctive: a quit carrying 3 must have come from a
// WM_DESTROY handled here and not from a test's own PostQuitMessage.
LRESULT RecordingProc(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    g_seen.push_back({hwnd, message, wParam, lParam});
    if (message == WM_DESTROY) {
        PostQuitMessage(3);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Reduces the log to message numbers, since the parameters of most sequences are checked
// separately or not at all.
std::vector<std::uint32_t> SeenMessages() {
    std::vector<std::uint32_t> out;
    for (const Seen& s : g_seen) {
        out.push_back(s.message);
    }
    return out;
}

class WindowTest : public ::testing::Test {
protected:
    // The reset comes first because it empties the class table; registering the same name for the
    // next test would otherwise fail. The window is created without WS_VISIBLE, so it starts
    // hidden, inactive and unfocused.
    void SetUp() override {
        testing::ResetAll();
        testing::SetSteppedClock(1000);
        g_seen.clear();
        WNDCLASS cls;
        cls.lpfnWndProc = RecordingProc;
        cls.lpszClassName = "Glimmerpit2";
        // Four bytes make one 32-bit slot, at offset 0.
        cls.cbWndExtra = 4;
        ASSERT_TRUE(RegisterClass(cls));
        // The name differs in case from the registered one, so every test also relies on the
        // lookup ignoring case.
        hwnd = CreateWindowEx(0, "glimmerpit2", "Glimmerpit2", WS_POPUP, 0, 0, 640, 480);
        ASSERT_NE(hwnd, 0u);
        // Creation sends WM_CREATE to the procedure, which must not appear in a test's expected
        // list.
        g_seen.clear();
    }
    void TearDown() override { testing::ResetAll(); }
    HWND hwnd = 0;
};

// The key message is oldest but lies outside the mouse range, so the filter has to step over it.
// Taking two messages out of the middle must leave WM_KEYDOWN ahead of WM_USER + 1.
TEST_F(WindowTest, RangeFilterTakesOldestMatchingAndLeavesTheRestInOrder) {
    PostMessage(hwnd, WM_KEYDOWN, 'A', 0);
    PostMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(1, 2));
    PostMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_MOUSEMOVE);
    ASSERT_TRUE(PeekMessage(msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_LBUTTONDOWN);
    EXPECT_EQ(GET_X_LPARAM(msg.lParam), 3);
    EXPECT_EQ(GET_Y_LPARAM(msg.lParam), 4);
    EXPECT_FALSE(PeekMessage(msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    ASSERT_TRUE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u);
    EXPECT_FALSE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));
}

// Two peeks without removal see the same message; the one removal then empties the queue, which
// the last peek confirms.
TEST_F(WindowTest, NoRemoveLeavesTheMessageForTheNextCall) {
    PostMessage(hwnd, WM_COMMAND, 4, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(msg, 0, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_COMMAND);
    ASSERT_TRUE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(msg, 0, 0, 0, PM_NOREMOVE));
}

// A message keeps the time at which it was posted, 1000 and 1050 here, however late it is read. A
// thread message has window 0, so it is found only when no window filter is given.
TEST_F(WindowTest, MessagesCarryTheirTimeAndTheWindowFilterHolds) {
    PostMessage(hwnd, WM_USER, 1, 2);
    testing::StepClock(50);
    PostThreadMessage(WM_USER + 2, 0, 0);
    MSG msg;
    // No window has this handle, so neither queued message matches and both stay queued.
    EXPECT_FALSE(PeekMessage(msg, hwnd + 100, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(msg, hwnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.time, 1000u);
    ASSERT_TRUE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, 0u);
    EXPECT_EQ(msg.time, 1050u);
    EXPECT_EQ(GetMessageTime(), 1050u);
}

// The quit request is a flag and not a queue entry, so WM_USER comes out first although it was
// posted later. Taking WM_QUIT clears the flag, and the final peek finds nothing.
TEST_F(WindowTest, QuitComesAfterPostedMessagesAndOnlyOnce) {
    PostQuitMessage(7);
    PostMessage(hwnd, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessage(msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_FALSE(GetMessage(msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));
}

// A mouse-only peek must neither return the quit nor use it up; the unfiltered peek still finds
// it.
TEST_F(WindowTest, QuitIsHeldBackByARangeThatExcludesIt) {
    PostQuitMessage(0);
    MSG msg;
    EXPECT_FALSE(PeekMessage(msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
}

// WM_USER is already queued when G is translated, so WM_CHAR can come before it only by being put
// at the front of the queue.
TEST_F(WindowTest, TranslatePutsTheCharacterNextAheadOfLaterMessages) {
    testing::PostKey(hwnd, VK_SHIFT, true);
    testing::PostKey(hwnd, 'G', true);
    PostMessage(hwnd, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_EQ(msg.wParam, VK_SHIFT);
    EXPECT_FALSE(TranslateMessage(msg)); // Shift alone makes no character
    ASSERT_TRUE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('G'));
    EXPECT_TRUE(TranslateMessage(msg));
    ASSERT_TRUE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_CHAR);
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('G'));
    ASSERT_TRUE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
}

// The first half follows a posted message through to the procedure with its parameters intact. The
// second half checks that each call on a destroyed window's handle returns false or 0 and never
// reaches the procedure.
TEST_F(WindowTest, DispatchReachesTheProcedureAndStaleHandlesFailQuietly) {
    PostMessage(hwnd, WM_COMMAND, 258, 9);
    EXPECT_EQ(testing::Pump(), 1);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, WM_COMMAND);
    EXPECT_EQ(g_seen[0].wParam, 258u);
    EXPECT_EQ(g_seen[0].lParam, 9);

    HWND stale = hwnd;
    ASSERT_TRUE(DestroyWindow(hwnd));
    g_seen.clear();
    EXPECT_FALSE(IsWindow(stale));
    EXPECT_FALSE(PostMessage(stale, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(stale, WM_USER, 0, 0), 0);
    MSG msg;
    // The message is built by hand because PostMessage refuses the stale handle.
    msg.hwnd = stale;
    msg.message = WM_USER;
    EXPECT_EQ(DispatchMessage(msg), 0);
    EXPECT_FALSE(DestroyWindow(stale));
    EXPECT_FALSE(ShowWindow(stale, SW_SHOW));
    EXPECT_TRUE(g_seen.empty());
}

// WM_USER was posted first, so it is dispatched first and heads the expected list. WM_CLOSE then
// makes DefWindowProc destroy the window, and the quit code 3 comes from RecordingProc's
// WM_DESTROY branch.
TEST_F(WindowTest, CloseThroughTheDefaultProcedureDestroysAndQuits) {
    PostMessage(hwnd, WM_USER, 0, 0); // queued for the window: dropped with it
    PostMessage(hwnd, WM_CLOSE, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessage(msg, 0, 0, 0));
    DispatchMessage(msg);
    ASSERT_TRUE(GetMessage(msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_CLOSE);
    DispatchMessage(msg);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(GetMessage(msg, 0, 0, 0));
    EXPECT_EQ(msg.wParam, 3u);
    std::vector<std::uint32_t> expected = {WM_USER, WM_CLOSE, WM_DESTROY, WM_NCDESTROY};
    EXPECT_EQ(SeenMessages(), expected);
}

// Showing sends its messages directly, so they are logged before any pump. Painting is different:
// it stays pending until a message loop asks for it.
TEST_F(WindowTest, ShowingActivatesAndPaintsOnceDispatched) {
    EXPECT_EQ(GetActiveWindow(), 0u);
    // ShowWindow answers whether the window was visible before, so false is the right result for a
    // first showing.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWNORMAL));
    EXPECT_EQ(GetActiveWindow(), hwnd);
    EXPECT_EQ(GetFocus(), hwnd);
    std::vector<std::uint32_t> expected = {WM_SIZE, WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS};
    EXPECT_EQ(SeenMessages(), expected);
    // Entry 2 is WM_ACTIVATE in the sequence checked just above.
    EXPECT_EQ(LOWORD(g_seen[2].wParam), WA_ACTIVE);
    g_seen.clear();
    EXPECT_TRUE(GetUpdateRect(hwnd, nullptr, false));
    EXPECT_EQ(testing::Pump(), 1);
    EXPECT_EQ(SeenMessages(), std::vector<std::uint32_t>{WM_PAINT});
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, false));
    // DefWindowProc validated the window during WM_PAINT, so no second paint is due.
    EXPECT_EQ(testing::Pump(), 0);
}

// The size message must come before the messages of losing activation. Restoring through OpenIcon
// also makes the window active again.
TEST_F(WindowTest, MinimisingMakesTheWindowIconicAndInactive) {
    ShowWindow(hwnd, SW_SHOWNORMAL);
    g_seen.clear();
    ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_EQ(GetActiveWindow(), 0u);
    ASSERT_GE(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, WM_SIZE);
    EXPECT_EQ(g_seen[0].wParam, SIZE_MINIMIZED);
    EXPECT_TRUE(OpenIcon(hwnd));
    EXPECT_FALSE(IsIconic(hwnd));
    EXPECT_EQ(GetActiveWindow(), hwnd);
}

// The timer is set at 1000 with period 100. At 1099 only 99 ms have passed, so nothing is due. At
// 1549 several periods have passed but one WM_TIMER comes, after which counting restarts from
// 1549.
TEST_F(WindowTest, TimersFireWhenDueWithoutCatchingUp) {
    ASSERT_EQ(SetTimer(hwnd, 5, 100), 5u);
    MSG msg;
    testing::StepClock(99);
    EXPECT_FALSE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));
    testing::StepClock(450);
    ASSERT_TRUE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_FALSE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));
    EXPECT_TRUE(KillTimer(hwnd, 5));
    testing::StepClock(1000);
    EXPECT_FALSE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));
    EXPECT_FALSE(KillTimer(hwnd, 5));
}

// With an empty queue GetMessage sleeps for the 66 ms left on the timer, which moves the stepped
// clock from 1000 to 1066 and makes the timer due.
TEST_F(WindowTest, HeadlessGetMessageWaitsForATimerOnTheSteppedClock) {
    SetTimer(hwnd, 1, 66);
    MSG msg;
    ASSERT_TRUE(GetMessage(msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(TimeMs(), 1066u);
}

// No timer, message or quit is pending, so waiting could never end and GetMessage answers WM_QUIT
// itself.
TEST_F(WindowTest, HeadlessGetMessageWithNothingToComeAnswersQuit) {
    MSG msg;
    EXPECT_FALSE(GetMessage(msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
}

TEST_F(WindowTest, ExtraWindowBytesAndStyle) {
    // The old value of an untouched slot is 0, as the extra bytes start zeroed.
    EXPECT_EQ(SetWindowLong(hwnd, 0, 1234), 0);
    EXPECT_EQ(GetWindowLong(hwnd, 0), 1234);
    EXPECT_EQ(GetWindowLong(hwnd, 4), 0); // beyond the class's 4 bytes
    EXPECT_EQ(static_cast<std::uint32_t>(GetWindowLong(hwnd, GWL_STYLE)), WS_POPUP);
    RECT r;
    ASSERT_TRUE(GetClientRect(hwnd, r));
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 480);
}

// The second registration differs only in case and is refused, leaving the first class in place.
TEST_F(WindowTest, ClassesAreFoundWithoutRegardToCaseAndRegisteredOnce) {
    WNDCLASS again;
    again.lpfnWndProc = RecordingProc;
    again.lpszClassName = "GLIMMERPIT2";
    EXPECT_FALSE(RegisterClass(again));
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "x", 0, 0, 0, 10, 10), 0u);
}

// The count starts at 0 and each hide needs a matching show to bring it back.
TEST_F(WindowTest, ShowCursorCountsLikeTheSystem) {
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_EQ(ShowCursor(false), -2);
    EXPECT_EQ(ShowCursor(true), -1);
    EXPECT_EQ(ShowCursor(true), 0);
}

// F4 with Alt down passes through DefWindowProc as a key, a system command and a close in turn,
// and destroying the window then requests the quit. The first pump clears the paint that showing
// left behind.
TEST_F(WindowTest, AltF4ClosesThroughTheDefaultProcedure) {
    ShowWindow(hwnd, SW_SHOWNORMAL);
    testing::Pump();
    testing::PostKey(hwnd, VK_MENU, true);
    testing::PostKey(hwnd, VK_F4, true);
    testing::Pump();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(testing::QuitRequested());
}

// Either stop signal closes every window through its procedure once, as the close box would, and the
// program quits through its own WM_DESTROY; a second signal before the close is read ends the process.
TEST_F(WindowTest, AStopSignalClosesEveryWindowOnceAndASecondEndsTheProcess) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // Each pass starts afresh, dropping the fixture's window as well, so that exactly two
        // windows exist when the signal arrives.
        testing::ResetAll();
        g_seen.clear();
        WNDCLASS cls;
        cls.lpfnWndProc = RecordingProc;
        cls.lpszClassName = "Glimmerpit2";
        ASSERT_TRUE(RegisterClass(cls));
        const HWND first = CreateWindowEx(0, "Glimmerpit2", "one", WS_POPUP, 0, 0, 640, 480);
        const HWND second = CreateWindowEx(0, "Glimmerpit2", "two", WS_POPUP, 0, 0, 640, 480);
        g_seen.clear();
        // A signal that is being ignored would be left alone by CloseWindowsOnStopSignals, so the
        // default action is set first.
        std::signal(signal, SIG_DFL);
        CloseWindowsOnStopSignals();
        ASSERT_EQ(std::raise(signal), 0) << "the handler keeps the process";
        MSG msg;
        // Destroying the first window already requests the quit, but the second WM_CLOSE is in the
        // queue and queued messages come first. Both windows are therefore gone before the loop
        // ends.
        while (GetMessage(msg, 0, 0, 0)) {
            DispatchMessage(msg);
        }
        EXPECT_EQ(msg.wParam, 3u);
        EXPECT_FALSE(IsWindow(first));
        EXPECT_FALSE(IsWindow(second));
        const std::vector<std::uint32_t> expected = {WM_CLOSE, WM_DESTROY, WM_NCDESTROY,
                                                     WM_CLOSE, WM_DESTROY, WM_NCDESTROY};
        EXPECT_EQ(SeenMessages(), expected);
        // This runs in a child process. The first raise is caught and puts the default action
        // back, so the second kills the child; reaching the exit with 0 would fail the check.
        EXPECT_EXIT(
            {
                CloseWindowsOnStopSignals();
                std::raise(signal);
                std::raise(signal);
                std::exit(0);
            },
            ::testing::KilledBySignal(signal), "");
    }
}

// An ignored signal sets no flag, so the peek finds no WM_CLOSE and the window survives.
TEST_F(WindowTest, AStopSignalIgnoredAtStartStaysIgnored) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        std::signal(signal, SIG_IGN);
        CloseWindowsOnStopSignals();
        std::raise(signal);
        MSG msg;
        EXPECT_FALSE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));
        EXPECT_TRUE(IsWindow(hwnd));
        std::signal(signal, SIG_DFL);
    }
}

} // namespace
} // namespace platform

namespace platform {
namespace {

// A button held when the desktop takes focus away would never see its release, so a WM_LBUTTONUP
// is queued at the last position, 30, 40, ahead of the focus messages.
TEST_F(WindowTest, DesktopFocusLossReleasesTheButtonBeforeDeactivating) {
    ShowWindow(hwnd, SW_SHOWNORMAL);
    testing::Pump();
    HostEvent down;
    down.kind = HostEventKind::kButtonDown;
    down.x = 30;
    down.y = 40;
    testing::InjectHostEvent(down);
    HostEvent lost;
    lost.kind = HostEventKind::kFocusLost;
    testing::InjectHostEvent(lost);
    EXPECT_EQ(GetActiveWindow(), 0u) << "the fact changes when the desktop says so";
    // Injected events are only queued at this point, so clearing here loses none of the expected
    // messages.
    g_seen.clear();
    testing::Pump();
    std::vector<std::uint32_t> expected = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KILLFOCUS, WM_ACTIVATE, WM_ACTIVATEAPP};
    EXPECT_EQ(SeenMessages(), expected);
    EXPECT_EQ(g_seen[1].lParam, MAKELPARAM(30, 40));
}

// The minimised state changes at injection, before the program reads WM_SIZE. The exposure queues
// no message but marks the window for painting, so WM_PAINT comes once the queue is empty.
TEST_F(WindowTest, DesktopMinimiseAndExposeReachTheWindow) {
    ShowWindow(hwnd, SW_SHOWNORMAL);
    testing::Pump();
    HostEvent minimised;
    minimised.kind = HostEventKind::kMinimized;
    testing::InjectHostEvent(minimised);
    EXPECT_TRUE(IsIconic(hwnd));
    HostEvent exposed;
    exposed.kind = HostEventKind::kExposed;
    testing::InjectHostEvent(exposed);
    g_seen.clear();
    testing::Pump();
    EXPECT_EQ(SeenMessages(), (std::vector<std::uint32_t>{WM_SIZE, WM_PAINT}));
    EXPECT_EQ(g_seen[0].wParam, SIZE_MINIMIZED);
}

} // namespace
} // namespace platform
