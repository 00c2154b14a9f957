/*
 * Takes window messages in two stages. WinProc first handles what depends on whether the window is
 * active, then PassOn gives the rest to SendAppMessage while the window is active or to
 * DefWindowProc while it is not. MainDispatch is the second stage: it switches clock, sound and
 * input, keeps a few commands, and lets the current mode handler, or DefaultModeHandler when there
 * is none, answer what is left. The active flag is shared by both stages and by the paint code,
 * and Activate changes it before it tells the rest of the program.
 */
#include "engine/ui/app_dispatch.h"

#include "engine/ui/app_layers.h"
#include "engine/ui/app_startup.h"
#include "engine/ui/main_window.h"
#include "platform/system.h"

namespace {

// Changes only in Activate and in the test reset. WinProc compares it with an incoming WM_ACTIVATE
// to tell a real change from a repeat.
std::uint16_t gWindowActive = 0;
// Cleared by WM_CREATE and set by the first paint of an active window, so that paint takes the
// keyboard focus once per window.
std::uint16_t gFocusSet = 0;
ModeHandler gProgramHandler = EmptyModeHandler;

// A fade that never reports its end must not hold the close for ever.
constexpr std::uint32_t kCloseFadeLimitMs = 10000;

// Lets a message reach the application only while the window is active. The choice reads the flag
// at the moment of the call, so a caller that has just changed the flag must not use this for the
// message that changed it.
platform::LRESULT PassOn(platform::HWND window, std::uint32_t message, platform::WPARAM wParam,
                         platform::LPARAM lParam) {
    if (gWindowActive != 0) {
        return SendAppMessage(window, message, wParam, lParam);
    }
    // Numbers 10000 to 10008 mean nothing to the window system, so they are answered here and not
    // given to DefWindowProc.
    if (message >= kMsgFirstOwn && message <= kMsgLastOwn) {
        return 0;
    }
    return platform::DefWindowProc(window, message, wParam, lParam);
}

// Expects a real change of state, which WinProc has checked. The flag is written before AppResume
// or AppSuspend runs, so code they reach that asks WindowIsActive gets the new answer.
platform::LRESULT Activate(platform::HWND window, platform::WPARAM wParam, platform::LPARAM lParam) {
    bool active = platform::LOWORD(wParam) != platform::WA_INACTIVE;
    if (active) {
        gWindowActive = 1;
        AppResume();
        // A click on the minimised window restores it; other ways of activating it leave it
        // minimised.
        if (platform::IsIconic(window) && platform::LOWORD(wParam) == platform::WA_CLICKACTIVE) {
            platform::ShowWindow(window, platform::SW_SHOWNORMAL);
        }
        // Every display mode here is 16-bit, so there is never a display palette to realise.
        platform::SetFocus(window);
        platform::InvalidateRect(window, nullptr, true);
    } else {
        gWindowActive = 0;
        AppSuspend();
    }
    // Sent directly and not through PassOn: the flag is already 0 on deactivation, so PassOn would
    // give the message to DefWindowProc and MainDispatch would never pause clock and sound.
    return SendAppMessage(window, platform::WM_ACTIVATE, wParam, lParam);
}

platform::LRESULT Paint(platform::HWND window, platform::WPARAM wParam, platform::LPARAM lParam) {
    AppLayers& layers = GetAppLayers();
    if (layers.canvasGetCurrent() != 0) {
        if (layers.displayPaletteExists()) {
            layers.canvasRealizeAll();
        }
        // BeginPaint and EndPaint mark the update region as painted. Without the pair the system
        // would keep sending WM_PAINT for the same region.
        if (platform::GetUpdateRect(window, nullptr, false)) {
            platform::RECT paint;
            platform::BeginPaint(window, paint);
            // An inactive program's handler gets no WM_PAINT, so borders and picture are drawn
            // here from what the screen layer holds. When active, the handler reached through
            // PassOn draws them.
            if (gWindowActive == 0) {
                layers.screenPaintBorders(nullptr, false);
                layers.screenPresent(nullptr);
            }
            platform::EndPaint(window);
        }
        if (gWindowActive == 0) {
            return 1;
        }
        if (gFocusSet == 0) {
            platform::SetFocus(window);
            gFocusSet = 1;
        }
    }
    return PassOn(window, platform::WM_PAINT, wParam, lParam);
}

} // namespace

platform::LRESULT WinProc(platform::HWND window, std::uint32_t message, platform::WPARAM wParam,
                          platform::LPARAM lParam) {
    switch (message) {
    case platform::WM_CREATE:
        gFocusSet = 0;
        return PassOn(window, message, wParam, lParam);
    // The application hears of the destruction even while inactive, and before the display palette
    // goes. PostQuitMessage comes last and ends the message loop.
    case platform::WM_DESTROY:
        SendAppMessage(window, message, wParam, lParam);
        ReleaseDisplayPalette();
        platform::PostQuitMessage(0);
        return 0;
    case platform::WM_ACTIVATE:
        // Compares the new state with the recorded one. With the flag at 1, a WM_ACTIVATE carrying
        // WA_CLICKACTIVE gives true on both sides and is passed on, so AppResume does not run
        // twice for one activation.
        if ((platform::LOWORD(wParam) != platform::WA_INACTIVE) != (gWindowActive != 0)) {
            return Activate(window, wParam, lParam);
        }
        return PassOn(window, message, wParam, lParam);
    case platform::WM_PAINT:
        return Paint(window, wParam, lParam);
    case platform::WM_CLOSE:
        // A minimised window is destroyed at once, which skips the sound fade that
        // DefaultModeHandler runs on WM_CLOSE.
        if (platform::IsIconic(window)) {
            platform::DestroyWindow(window);
            return 0;
        }
        return PassOn(window, message, wParam, lParam);
    case platform::WM_ERASEBKGND:
        // Answering 1 tells the system that the background is done, so it does not wipe the window
        // with a brush before the canvas is painted.
        if (GetWindowCanvas() != 0) {
            return 1;
        }
        return PassOn(window, message, wParam, lParam);
    case platform::WM_QUERYNEWPALETTE:
        // A 16-bit display realises no palette entries, with or without a display palette.
        return 0;
    case platform::WM_PALETTECHANGED:
        if (static_cast<platform::HWND>(wParam) != window) {
            return 0;
        }
        return PassOn(window, message, wParam, lParam);
    default:
        return PassOn(window, message, wParam, lParam);
    }
}

platform::LRESULT MainDispatch(platform::HWND window, std::uint32_t message, platform::WPARAM wParam,
                               platform::LPARAM lParam) {
    AppLayers& layers = GetAppLayers();
    switch (message) {
    case platform::WM_ACTIVATE:
        // The two branches mirror each other: sound is paused before the focus is released, and
        // the focus is taken back before sound resumes. Neither branch returns, so the mode
        // handler also sees the change.
        if (platform::LOWORD(wParam) == platform::WA_INACTIVE) {
            ClockPause(true);
            layers.pauseAllSound();
            layers.releaseMidiFocus(window);
            layers.releaseSoundFocus(window);
            layers.inputAcquireAll(false);
        } else {
            ClockPause(false);
            layers.setMidiFocus(window);
            layers.setSoundFocus(window);
            layers.resumeAllSound();
            layers.inputAcquireAll(true);
            layers.cursorRestore();
        }
        break;
    case platform::WM_COMMAND: {
        std::uint16_t id = platform::LOWORD(wParam);
        // Comes back through the window as id 258, which no test here catches, so the mode handler
        // receives it under that id.
        if (id == kCommandRedirect) {
            platform::SendMessage(window, platform::WM_COMMAND, kCommandRedirected, 0);
            return 1;
        }
        if (id == kCommandIgnored || id == kCommandIgnoredToo) {
            return 1;
        }
        if (id == kMenuCommandClose) {
            platform::SendMessage(GetMainWindow(), platform::WM_CLOSE, 0, 0);
            return 1;
        }
        break;
    }
    case kMsgHandlerEnter:
    case kMsgResume:
        layers.setArrowCursor();
        break;
    case kMsgAppStart:
        // A core that fails to start is answered 1, with the window not shown and no handler set.
        // Success is answered 0.
        if (!layers.startGameCore()) {
            return 1;
        }
        ShowMainWindow();
        SetModeHandler(window, gProgramHandler, 0);
        return 0;
    case kMsgAppStop:
        layers.stopGameCore();
        SetModeHandler(window, nullptr, 0);
        return 0;
    // These go straight to the handler without being offered to the sound and MIDI layers, as
    // other messages are in the default case.
    case platform::WM_DESTROY:
    case platform::WM_MOVE:
    case platform::WM_CLOSE:
    case platform::WM_KEYDOWN:
    case platform::WM_TIMER:
        break;
    default:
        if (layers.handleSoundDeviceMessage(message, wParam, lParam) ||
            layers.handleMidiMessage(message, wParam, lParam)) {
            return 1;
        }
        break;
    }
    ModeHandler handler = GetModeHandler();
    if (handler != nullptr) {
        return handler(window, message, wParam, lParam);
    }
    return DefaultModeHandler(window, message, wParam, lParam);
}

platform::LRESULT DefaultModeHandler(platform::HWND window, std::uint32_t message, platform::WPARAM wParam,
                                     platform::LPARAM lParam) {
    AppLayers& layers = GetAppLayers();
    if (message == platform::WM_PAINT) {
        if (GetWindowCanvas() == 0) {
            return 1;
        }
        if (layers.getBackBuffer() != 0) {
            layers.screenPaintBorders(nullptr, false);
            if (gWindowActive != 0) {
                layers.screenPresent(nullptr);
            }
        } else {
            layers.screenPaintBorders(nullptr, true);
        }
        return 1;
    }
    if (message == platform::WM_CLOSE) {
        layers.fadeOutAmbientSound();
        layers.fadeOutPositionalSounds();
        std::uint32_t start = platform::TimeMs();
        // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFF00
        // to 0x00000100 it gives 0x200, or 512 ms. Background tasks must run inside the loop so
        // that the program's periodic work goes on while it waits. Afterwards DefWindowProc
        // answers WM_CLOSE by destroying the window.
        while (layers.soundFadesRunning() && platform::TimeMs() - start < kCloseFadeLimitMs) {
            ServiceBackgroundTasks();
        }
    }
    return platform::DefWindowProc(window, message, wParam, lParam);
}

platform::LRESULT ApplicationMenuProc(platform::HWND window, std::uint32_t message, platform::WPARAM wParam,
                                      platform::LPARAM lParam) {
    return platform::DefWindowProc(window, message, wParam, lParam);
}

platform::LRESULT EmptyModeHandler(platform::HWND window, std::uint32_t message, platform::WPARAM wParam,
                                   platform::LPARAM lParam) {
    return DefaultModeHandler(window, message, wParam, lParam);
}

void TickUi() {
    GetAppLayers().uiTick();
}

void SetProgramModeHandler(ModeHandler handler) {
    gProgramHandler = handler;
}

ModeHandler GetProgramModeHandler() {
    return gProgramHandler;
}

int WindowIsActive() {
    return gWindowActive;
}

void AppDispatchReset() {
    gWindowActive = 0;
    gFocusSet = 0;
    gProgramHandler = EmptyModeHandler;
}
