/*
 * Keeps one global screen record and moves finished pixels from the back buffer to a window canvas
 * that a hook supplies. The screen rect has to be set before the buffer and the dirty list are
 * created, since both are made from it at that moment and a later change does not rebuild them.
 * The buffer comes before the list, which is handed its handle. Functions that draw on the window
 * push its canvas, draw, and pop it again.
 */
#include "engine/display/screen.h"

#include "engine/display/primitives.h"

namespace {

struct ScreenState {
    Rect16 rect{0, 0, 640, 480};
    std::int16_t width = 640;
    std::int16_t height = 480;
    Canvas backBuffer = 0;
    DirtyRectList dirtyList = 0;
    ScreenWindowCanvasFn windowCanvas = nullptr;
    ScreenCaretDrawFn caretDraw = nullptr;
};

ScreenState g_screen;

// Saves a canvas's clip and gives it back when the scope ends.
class ClipKeeper {
public:
    explicit ClipKeeper(Canvas canvas) : canvas_(canvas) { CanvasGetClip(&saved_, canvas); }
    ~ClipKeeper() { CanvasSetClip(canvas_, &saved_); }
    // A copy would put the saved clip back a second time, at a later moment.
    ClipKeeper(const ClipKeeper&) = delete;
    ClipKeeper& operator=(const ClipKeeper&) = delete;

private:
    Canvas canvas_;
    Rect16 saved_;
};

} // namespace

void ScreenSetWindowHooks(ScreenWindowCanvasFn windowCanvas, ScreenCaretDrawFn caretDraw) {
    g_screen.windowCanvas = windowCanvas;
    g_screen.caretDraw = caretDraw;
}

void ScreenReset() {
    // The list was given the back buffer's handle, so it goes first. The record is overwritten
    // last, because that would lose both handles.
    ScreenDirtyListDestroy();
    BackBufferDestroy();
    g_screen = ScreenState{};
}

void SetScreenRect(const Rect16& rect) {
    g_screen.rect = rect;
    g_screen.width = std::int16_t(Rect16Width(rect));
    g_screen.height = std::int16_t(Rect16Height(rect));
}

void GetScreenRect(Rect16* rect) {
    if (rect != nullptr) {
        *rect = g_screen.rect;
    }
}

std::int16_t GetScreenWidth() {
    return g_screen.width;
}
std::int16_t GetScreenHeight() {
    return g_screen.height;
}

std::uint16_t BackBufferCreate() {
    BackBufferDestroy();
    // Height goes in the upper 16 bits and width in the lower: 640 by 480 gives 0x01E00280. The
    // uint16_t cast of the width stops a negative value from spreading its sign over the height.
    const std::uintptr_t size = (std::uintptr_t(std::uint16_t(g_screen.height)) << 16) | std::uint16_t(g_screen.width);
    if (!CanvasCreate(&g_screen.backBuffer, size, 0x102)) {
        return 1;
    }
    CanvasSetPort(g_screen.backBuffer, &g_screen.rect);
    BackBufferClear();
    return 0;
}

void BackBufferDestroy() {
    if (g_screen.backBuffer != 0) {
        CanvasDestroy(&g_screen.backBuffer);
    }
}

Canvas GetBackBuffer() {
    return g_screen.backBuffer;
}

Canvas ScreenWindowCanvas() {
    // The hook is asked on every call, so the answer can change between calls. It is 0 while no
    // hook is set.
    return g_screen.windowCanvas != nullptr ? g_screen.windowCanvas() : 0;
}

void BackBufferPush() {
    CanvasPush(g_screen.backBuffer);
}
void BackBufferPop() {
    CanvasPop();
}
void WindowCanvasPush() {
    CanvasPush(ScreenWindowCanvas());
}
void WindowCanvasPop() {
    CanvasPop();
}

void BackBufferClear() {
    BackBufferPush();
    FillRectColour(g_screen.rect, 0);
    BackBufferPop();
}

void ScreenCopyToWindow(const Rect16* rect) {
    const Canvas window = ScreenWindowCanvas();
    if (window == 0 || g_screen.backBuffer == 0) {
        return;
    }
    Rect16 bounds;
    CanvasGetBounds(&bounds, g_screen.backBuffer);
    Rect16 cut;
    if (!Rect16Intersect(cut, rect != nullptr ? *rect : bounds, bounds)) {
        return;
    }
    CanvasCopyRectAt(window, cut.left, cut.top, g_screen.backBuffer, cut);
}

void ScreenPresent(const Rect16* rect) {
    WindowCanvasPush();
    const Canvas window = CanvasGetCurrent();
    {
        // This block closes before the pop, so the clip is restored while the window canvas is
        // still pushed.
        ClipKeeper keep(window);
        CanvasSetClip(window, &g_screen.rect);
        const Rect16 area = rect != nullptr ? *rect : g_screen.rect;
        ScreenCopyToWindow(&area);
        // The caret is drawn after the copy, which would otherwise paint over it.
        if (g_screen.caretDraw != nullptr && window != 0) {
            g_screen.caretDraw(area);
        }
    }
    WindowCanvasPop();
}

void ScreenPaintBorders(const Rect16* rect, std::uint16_t clearPicture) {
    WindowCanvasPush();
    const Canvas window = CanvasGetCurrent();
    if (window != 0) {
        ClipKeeper keep(window);
        Rect16 bounds;
        CanvasGetBounds(&bounds, window);
        CanvasSetClip(window, rect != nullptr ? rect : &bounds);
        const Rect16& s = g_screen.rect;
        if (clearPicture) {
            FillRectColour(s, 0);
        }
        // The top and bottom bands take the full width and the side bands only the screen's rows,
        // so no pixel belongs to two bands. With bounds (0, 0, 800, 600) and screen (80, 60, 720,
        // 540), the left band is (0, 60, 80, 540).
        FillRectColour(Rect16{bounds.left, bounds.top, bounds.right, s.top}, 0);
        FillRectColour(Rect16{bounds.left, s.top, s.left, s.bottom}, 0);
        FillRectColour(Rect16{s.right, s.top, bounds.right, s.bottom}, 0);
        FillRectColour(Rect16{bounds.left, s.bottom, bounds.right, bounds.bottom}, 0);
    }
    WindowCanvasPop();
}

void ScreenFillRect(const Rect16* rect, std::uint32_t colour) {
    WindowCanvasPush();
    FillRectColour(rect != nullptr ? *rect : g_screen.rect, colour);
    WindowCanvasPop();
}

// Returns 1 on success and 0 on failure, the opposite of BackBufferCreate.
std::uint16_t ScreenDirtyListCreate(std::uint16_t count) {
    ScreenDirtyListDestroy();
    g_screen.dirtyList = DirtyRectCreate(count, g_screen.rect);
    if (g_screen.dirtyList == 0) {
        return 0;
    }
    DirtyRectSetCurrent(g_screen.dirtyList);
    DirtyRectSetScreen(ScreenWindowCanvas());
    DirtyRectSetBuffer(g_screen.backBuffer);
    return 1;
}

void ScreenDirtyListDestroy() {
    if (g_screen.dirtyList != 0) {
        DirtyRectDestroy(&g_screen.dirtyList);
    }
}

DirtyRectList ScreenDirtyList() {
    return g_screen.dirtyList;
}
