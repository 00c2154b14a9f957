/*
 * Keeps the shell's pausable clock, its window timers and its current mode handler, and takes
 * single messages off the queue. Timers work in two parts: WindowTimerTick counts them down and
 * WindowTimerFire sends the message for one that is due, so both must be called regularly. Mode
 * changes go out as leave, suspend, resume and enter messages through MainDispatch, and gCurrent
 * is switched between them so that each is sent while the handler it concerns is current. All
 * state is global and AppClockReset clears it.
 */
#include "engine/ui/app_clock.h"

#include <array>

#include "engine/ui/app_dispatch.h"
#include "engine/ui/app_entry.h"
#include "engine/ui/app_layers.h"
#include "engine/ui/main_window.h"
#include "platform/system.h"

namespace {

struct PausableClock {
    std::uint16_t running = 0;
    // Running time up to lastUpdate only; ClockUpdate must run before it is read.
    std::uint32_t accumulated = 0;
    std::uint32_t lastUpdate = 0;
    std::uint32_t start = 0;
};
PausableClock gClock;

struct WindowTimer {
    std::uint16_t id = 0;
    platform::HWND window = 0; // 0: a free slot
    std::uint16_t period = 0;
    std::uint16_t remaining = 0;
};
std::array<WindowTimer, kWindowTimerSlots> gTimers;
// Slot 3 at load, so that slot 0 is tried first.
std::uint16_t gFiredLast = kWindowTimerSlots - 1;
std::uint32_t gLastCountdown = 0;

ModeHandler gCurrent = nullptr;
// The entry at gDepth - 1 lies directly below the current handler. An entry may be null when a
// handler was pushed while none was current.
std::array<ModeHandler, kModeHandlerStackDepth> gStack{};
std::uint16_t gDepth = 0;
std::uint16_t gEntering = 0;

void ClockUpdate() {
    std::uint32_t now = platform::TimeMs();
    if (gClock.running != 0) {
        // Unsigned subtraction gives the right span even when the system counter wraps between two
        // updates.
        gClock.accumulated += now - gClock.lastUpdate;
    }
    gClock.lastUpdate = now;
}

void Enter(platform::HWND window, ModeHandler handler, platform::WPARAM param, ModeHandler previous) {
    // Set before the message goes out, so that the new handler is already current when it is told
    // to enter. A null handler gets no message.
    gCurrent = handler;
    if (handler != nullptr) {
        gEntering = 1;
        SendAppMessage(window, kMsgHandlerEnter, param, HandlerParam(previous));
        gEntering = 0;
    }
}

} // namespace

platform::LPARAM HandlerParam(ModeHandler handler) {
    return reinterpret_cast<platform::LPARAM>(handler);
}

ModeHandler HandlerFromParam(platform::LPARAM lParam) {
    return reinterpret_cast<ModeHandler>(lParam);
}

void ClockStart() {
    gClock.accumulated = 0;
    gClock.start = gClock.lastUpdate = platform::TimeMs();
    gClock.running = 1;
}

int ClockPause(bool pause) {
    // Settles the time so far under the old state before the flag changes. Started at 1000, paused
    // at 1500 and resumed at 4000, the clock reads 700 at 4200: 500 from before the pause and 200
    // after it.
    ClockUpdate();
    int wasPaused = gClock.running == 0 ? 1 : 0;
    gClock.running = pause ? 0 : 1;
    return wasPaused;
}

std::uint32_t ClockNow() {
    ClockUpdate();
    return gClock.accumulated;
}

std::uint32_t ClockRealNow() {
    ClockUpdate();
    return gClock.lastUpdate;
}

void ClockStop() {}

int WindowTimerAdd(platform::HWND window, std::uint16_t id, std::uint16_t periodMs) {
    for (WindowTimer& t : gTimers) {
        if (t.window == 0) {
            t = WindowTimer{id, window, periodMs, periodMs};
            return 0;
        }
    }
    return 1;
}

int WindowTimerRemove(platform::HWND window, std::uint16_t id) {
    for (WindowTimer& t : gTimers) {
        if (t.window == window && t.id == id) {
            t = WindowTimer{};
            return 0;
        }
    }
    return 1;
}

void WindowTimerRemoveAll(platform::HWND window) {
    for (WindowTimer& t : gTimers) {
        if (t.window == window) {
            t = WindowTimer{};
        }
    }
}

void WindowTimerTick() {
    std::uint32_t now = platform::TimeMs();
    // A whole u32 difference: a pause of more than 65 s must not wrap round to a short one.
    std::uint32_t elapsed = now - gLastCountdown;
    gLastCountdown = now;
    for (WindowTimer& t : gTimers) {
        // Stops at 0 and stays there until the timer is fired, so several missed periods give one
        // message, not several. Cut to 16 bits, a gap of 65636 ms would have counted as 100.
        t.remaining = elapsed < t.remaining ? std::uint16_t(t.remaining - elapsed) : std::uint16_t(0);
    }
}

platform::HWND WindowTimerFire() {
    for (int step = 1; step <= kWindowTimerSlots; ++step) {
        // After slot 1 the order is 2, 3, 0, 1. The slot fired last is tried last, so a timer with
        // a very short period cannot keep the others from their turn.
        int slot = (gFiredLast + step) % kWindowTimerSlots;
        WindowTimer& t = gTimers[std::size_t(slot)];
        if (t.window != 0 && t.remaining == 0) {
            // Reloaded before the message goes out: the handler may remove or re-add the timer.
            t.remaining = t.period;
            gFiredLast = std::uint16_t(slot);
            // Copied because the handler may clear the slot during SendMessage, and the answer
            // must still name the window.
            platform::HWND window = t.window;
            platform::SendMessage(window, platform::WM_TIMER, t.id, 0);
            return window;
        }
    }
    return 0;
}

int WindowTimerRemaining(platform::HWND window, std::uint16_t id) {
    for (const WindowTimer& t : gTimers) {
        if (t.window == window && t.id == id) {
            return t.remaining;
        }
    }
    return -1;
}

ModeHandler GetModeHandler() {
    return gCurrent;
}

ModeHandler SetModeHandler(platform::HWND window, ModeHandler handler, platform::WPARAM param) {
    ModeHandler previous = gCurrent;
    if (gCurrent != nullptr) {
        SendAppMessage(window, kMsgHandlerLeave, param, HandlerParam(handler));
    }
    // Each covered handler becomes current in turn to receive its own leave message. With A and B
    // covered by C, the order is C, B, A; the new handler is then told that C came before it.
    while (gDepth > 0) {
        gCurrent = gStack[--gDepth];
        gStack[gDepth] = nullptr;
        if (gCurrent != nullptr) {
            SendAppMessage(window, kMsgHandlerLeave, param, HandlerParam(handler));
        }
    }
    Enter(window, handler, param, previous);
    return previous;
}

ModeHandler PushModeHandler(platform::HWND window, ModeHandler handler, platform::WPARAM param) {
    if (gDepth >= kModeHandlerStackDepth) {
        return nullptr;
    }
    // The covered handler is null when none was current, so a null answer does not by itself mean
    // that the push was refused.
    ModeHandler covered = gCurrent;
    if (covered != nullptr) {
        SendAppMessage(window, kMsgSuspend, param, HandlerParam(handler));
    }
    gStack[gDepth++] = covered;
    Enter(window, handler, param, covered);
    return covered;
}

ModeHandler PopModeHandler(platform::HWND window, platform::WPARAM param) {
    if (gDepth == 0) {
        return nullptr;
    }
    ModeHandler leaving = gCurrent;
    // Read before the entry is cleared, because the leave message names the handler that takes
    // over. That handler becomes current only afterwards, in time for its resume message.
    ModeHandler below = gStack[gDepth - 1];
    if (leaving != nullptr) {
        SendAppMessage(window, kMsgHandlerLeave, param, HandlerParam(below));
    }
    gStack[--gDepth] = nullptr;
    gCurrent = below;
    if (below != nullptr) {
        SendAppMessage(window, kMsgResume, param, HandlerParam(leaving));
    }
    return leaving;
}

ModeHandler ReplaceModeHandler(platform::HWND window, ModeHandler handler, platform::WPARAM param) {
    ModeHandler previous = gCurrent;
    if (gCurrent != nullptr) {
        SendAppMessage(window, kMsgHandlerLeave, param, HandlerParam(handler));
    }
    Enter(window, handler, param, previous);
    return previous;
}

int ModeHandlerDepth() {
    return gDepth;
}

int ModeHandlerEntering() {
    return gEntering;
}

platform::LRESULT SendAppMessage(platform::HWND window, std::uint32_t message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) {
    return MainDispatch(window, message, wParam, lParam);
}

std::uint32_t PumpMessage() {
    platform::MSG msg;
    // The second, unfiltered look happens only when no mouse message is waiting; either call
    // removes what it finds.
    if (!platform::PeekMessage(msg, 0, platform::WM_MOUSEFIRST, platform::WM_MOUSELAST, platform::PM_REMOVE) &&
        !platform::PeekMessage(msg, 0, 0, 0, platform::PM_REMOVE)) {
        return 0;
    }
    if (msg.message == platform::WM_QUIT) {
        return kPumpQuit;
    }
    // A keystroke taken as an accelerator is not dispatched as well, but its message number is
    // still returned, so the caller sees that the queue was not empty.
    if (!(AppAcceleratorsLoaded() && GetAppLayers().translateAccelerator(GetMainWindow(), msg))) {
        platform::TranslateMessage(msg);
        platform::DispatchMessage(msg);
    }
    return msg.message;
}

Point16 MessageMousePos(platform::HWND, std::uint32_t message, platform::WPARAM, platform::LPARAM lParam) {
    Point16 point;
    if (message >= platform::WM_MOUSEFIRST && message <= platform::WM_MOUSELAST) {
        point.x = platform::GET_X_LPARAM(lParam);
        point.y = platform::GET_Y_LPARAM(lParam);
    } else {
        // Other messages do not carry a position in lParam, so the cursor's place at the time of
        // the call is used.
        platform::POINT cursor;
        platform::GetCursorPos(cursor);
        point.x = std::int16_t(cursor.x);
        point.y = std::int16_t(cursor.y);
    }
    AppCanvas canvas = GetWindowCanvas();
    if (canvas != 0) {
        GetAppLayers().canvasGlobalToLocal(point, canvas);
    }
    return point;
}

void AppClockReset() {
    gClock = PausableClock{};
    gTimers = {};
    gFiredLast = kWindowTimerSlots - 1;
    // Without this the first tick would count from 0 and make new timers due at once.
    gLastCountdown = platform::TimeMs();
    // The handlers are dropped without leave messages.
    gCurrent = nullptr;
    gStack = {};
    gDepth = 0;
    gEntering = 0;
}
