/*
 * Sets up a drawable screen for the life of one ScreenWorld object and takes it down when that
 * object leaves scope. The constructor resets the display layers, makes a window, optionally
 * starts the display interface, then builds the canvases that drawing and presenting use. The
 * window canvas sits in the shared g_window, which the screen layer reads through
 * WindowCanvasHook, so one ScreenWorld may exist at a time.
 */
#pragma once

// The screen as start-up leaves it, for the benchmarks that draw and present: a window canvas, a
// 640 x 480 back buffer and the screen list, on the headless display.
#include "engine/core/memory_handles.h"
#include "engine/display/canvas.h"
#include "engine/display/direct_draw.h"
#include "engine/display/dirty_rect_list.h"
#include "engine/display/screen.h"
#include "platform/backend.h"
#include "platform/display_testing.h"
#include "platform/window.h"

namespace bench {

inline Canvas g_window = 0;
inline Canvas WindowCanvasHook() {
    return g_window;
}

inline platform::LRESULT BenchWindowProc(platform::HWND h, std::uint32_t m, platform::WPARAM w, platform::LPARAM l) {
    return platform::DefWindowProc(h, m, w, l);
}

class ScreenWorld {
public:
    explicit ScreenWorld(bool directDraw) {
        platform::ForceHeadless(true);
        platform::DisplayTestReset();
        MemHandleInit(1000, 200);
        DisplayReset();
        CanvasReset();
        ScreenReset();
        platform::WNDCLASS c;
        c.lpfnWndProc = BenchWindowProc;
        c.lpszClassName = "DisplayBench";
        platform::RegisterClass(c);
        window_ = platform::CreateWindowEx(0, "DisplayBench", "bench", 0, 0, 0, 640, 480);
        // With directDraw false, DisplayInit is not even called. If it returns false, set-up goes
        // on without a mode.
        if (directDraw && DisplayInit()) {
            DisplaySetWindow(window_);
            DisplaySetCooperation(1);
            DisplaySetMode(640, 480, 16);
        }
        CanvasSetDefaultDepth(16);
        SetScreenRect(Rect16{0, 0, 640, 480});
        CanvasCreate(&g_window, window_, kCanvasWindow);
        ScreenSetWindowHooks(WindowCanvasHook, nullptr);
        BackBufferCreate();
        ScreenDirtyListCreate(32);
    }
    ~ScreenWorld() {
        ScreenReset();
        // The canvas goes before the window it was created on.
        CanvasDestroy(&g_window);
        DisplayReset();
        platform::DestroyWindow(window_);
        platform::UnregisterClass("DisplayBench");
        MemHandleShutdown();
    }

private:
    platform::HWND window_ = 0;
};

} // namespace bench
