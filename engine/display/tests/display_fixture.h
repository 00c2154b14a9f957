/*
 * Serves as the common base of the display tests and checks each of them for leaks. SetUp resets
 * the platform first, then the error handler, memory handles and display modules, and notes the
 * number of GDI objects last. TearDown resets the layers that hold surfaces and canvases, and only
 * then compares the counts, so whatever is left over belongs to the test. The pixel helpers reach
 * canvases through a lock and the screen through its view, and they all count on 2 bytes a pixel.
 */
#pragma once

// A clean display world for each test: memory handles, the error handler (reports are recorded, not
// shown), the display stand-in, and every display module reset. Helpers make canvases and windows and
// read pixels back.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/error_handler.h"
#include "engine/core/memory_handles.h"
#include "engine/display/canvas.h"
#include "engine/display/direct_draw.h"
#include "engine/display/dirty_rect_list.h"
#include "engine/display/palette.h"
#include "engine/display/screen.h"
#include "platform/display_testing.h"
#include "platform/gdi.h"
#include "platform/testing.h"
#include "platform/window.h"

struct RecordedError {
    ErrorCategory category;
    std::uint16_t code;
};

inline std::vector<RecordedError>& RecordedErrors() {
    // The static inside an inline function is one list for the whole program, and it outlives each
    // test, which is why SetUp empties it.
    static std::vector<RecordedError> errors;
    return errors;
}

inline std::int16_t RecordError(ErrorReport* report) {
    RecordedErrors().push_back({report->category, report->code});
    return 1;
}

inline platform::LRESULT FixtureWindowProc(platform::HWND hwnd, std::uint32_t message, platform::WPARAM w,
                                           platform::LPARAM l) {
    return platform::DefWindowProc(hwnd, message, w, l);
}

class DisplayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::ResetAll();
        platform::DisplayTestReset();
        ErrorHandlerReset();
        // Set after the handler's reset and before the modules come up, so a report from any of
        // them lands in the recorded list.
        SetDefaultErrorHandler(RecordError);
        RecordedErrors().clear();
        ASSERT_EQ(MemHandleInit(1000, 200), 1);
        DisplayReset();
        CanvasReset();
        PaletteReset();
        DirtyRectReset();
        ScreenReset();
        // Pixel and SetPixel address 2 bytes a pixel, so a test that picks another pixel size
        // cannot use them.
        CanvasSetDefaultDepth(16);
        // Counted last, so objects that the resets leave standing appear at both ends and do not
        // look like leaks.
        gdiObjects_ = platform::GdiTestLiveObjects();
    }

    void TearDown() override {
        ScreenReset();
        CanvasReset();
        DisplayReset();
        EXPECT_EQ(platform::DisplayTestLiveSurfaces(), 0u) << "surfaces leaked";
        EXPECT_EQ(platform::GdiTestLiveObjects(), gdiObjects_) << "GDI objects leaked";
        // The memory handles stay up until the modules above have been reset and the counts are
        // taken.
        MemHandleShutdown();
        ErrorHandlerReset();
        platform::DisplayTestReset();
        platform::testing::ResetAll();
    }

    // DirectDraw as start-up brings it up: exclusive full screen in the first listed mode.
    void UseDirectDraw(std::uint16_t width = 640, std::uint16_t height = 480) {
        ASSERT_EQ(DisplayInit(), 1);
        DisplaySetWindow(Window(width, height));
        ASSERT_EQ(DisplaySetCooperation(1), 1);
        ASSERT_EQ(DisplaySetMode(std::int16_t(width), std::int16_t(height), 16), 1);
        // Read after the mode is set, so that new canvases take the depth of the display.
        CanvasSetDefaultDepth(DisplayGetDepth());
    }

    platform::HWND Window(std::int32_t width, std::int32_t height) {
        // The window is made once per test object. Later calls give back the same one and ignore
        // the size they ask for.
        if (window_ == 0) {
            platform::WNDCLASS c;
            c.lpfnWndProc = FixtureWindowProc;
            c.lpszClassName = "DisplayFixture";
            platform::RegisterClass(c);
            window_ = platform::CreateWindowEx(0, "DisplayFixture", "display test", 0, 0, 0, width, height);
        }
        return window_;
    }

    static Canvas Offscreen(int width, int height, std::uint16_t flags = kCanvasOffscreen) {
        Canvas c = 0;
        // The size travels in one word with the height in the upper half: 64 by 32 is (32 << 16) |
        // 64 = 0x200040. With kCanvasWindow the same argument carries a window handle instead.
        EXPECT_EQ(CanvasCreate(&c, (std::uintptr_t(height) << 16) | std::uintptr_t(width), flags), 1);
        return c;
    }

    Canvas WindowCanvas(std::int32_t width = 640, std::int32_t height = 480) {
        Canvas c = 0;
        EXPECT_EQ(CanvasCreate(&c, Window(width, height), kCanvasWindow), 1);
        return c;
    }

    // The address of a pixel of an offscreen canvas at global coordinates, read or written with f.
    template <typename F> static void AtPixel(Canvas canvas, int x, int y, F f) {
        void* pixels = nullptr;
        std::int32_t pitch = 0;
        std::uint16_t depth = 0;
        Rect16 local;
        Rect16 bounds;
        CanvasGetBounds(&bounds, canvas);
        if (!CanvasLockPixels(canvas, &pixels, &pitch, &depth, &local)) {
            ADD_FAILURE() << "no pixels";
            // f does not run without a lock, so Pixel then answers its starting value 0 along with
            // the recorded failure.
            return;
        }
        // The pitch is signed, because rows of a bottom-up canvas run toward lower addresses. With
        // bounds starting at (10, 20) and a pitch of -16, pixel (13, 22) lies at 2 * -16 + 3 * 2 =
        // -26 bytes from pixels. The coordinates are not checked against the bounds.
        f(static_cast<std::uint8_t*>(pixels) + std::ptrdiff_t(y - bounds.top) * pitch + (x - bounds.left) * 2);
        CanvasUnlockPixels(canvas);
    }

    static std::uint16_t Pixel(Canvas canvas, int x, int y) {
        std::uint16_t v = 0;
        AtPixel(canvas, x, y, [&](std::uint8_t* p) { std::memcpy(&v, p, 2); });
        return v;
    }

    static void SetPixel(Canvas canvas, int x, int y, std::uint16_t value) {
        AtPixel(canvas, x, y, [&](std::uint8_t* p) { std::memcpy(p, &value, 2); });
    }

    // Every pixel of an offscreen canvas gets a value made of its position (never 0).
    static void Pattern(Canvas canvas) {
        Rect16 b;
        CanvasGetBounds(&b, canvas);
        for (int y = b.top; y < b.bottom; ++y) {
            for (int x = b.left; x < b.right; ++x) {
                // Column 3 of row 2 gets (2 << 8) + 3 + 1 = 0x204. The values differ from pixel to
                // pixel as long as the canvas stays within 256 columns and 255 rows.
                SetPixel(canvas, x, y, std::uint16_t(((y - b.top) << 8) + (x - b.left) + 1));
            }
        }
    }

    static std::uint16_t ScreenPixel(int x, int y) {
        const platform::ScreenView view = platform::GetScreenView();
        std::uint16_t v;
        std::memcpy(&v, view.pixels + std::ptrdiff_t(y) * view.pitch + x * 2, 2);
        return v;
    }

    static void FillScreen(std::uint16_t value) {
        const platform::ScreenView view = platform::GetScreenView();
        for (std::uint32_t y = 0; y < view.height; ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(view.pixels + std::ptrdiff_t(y) * view.pitch);
            // Fills the visible width only and leaves any padding up to the pitch as it was.
            std::fill(row, row + view.width, value);
        }
    }

    platform::HWND window_ = 0;
    std::uint32_t gdiObjects_ = 0;
};
