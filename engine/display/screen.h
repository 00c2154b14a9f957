#pragma once

// The screen: the game and the UI draw into one back buffer the size of the screen rect, and frames
// reach the main window's client area by copying rectangles of it to the window canvas at the same
// coordinates. The part of the client area outside the screen rect is painted black. The start-up
// dirty-rectangle list over the screen rect lives here too.
#include <cstdint>

#include "engine/display/canvas.h"
#include "engine/display/dirty_rect_list.h"
#include "engine/display/geometry.h"

// The main window services own the window canvas and the text caret; they tell this layer where to
// find them, so the display layer needs nothing from the layers above it.
using ScreenWindowCanvasFn = Canvas (*)();
using ScreenCaretDrawFn = void (*)(const Rect16& rect);
void ScreenSetWindowHooks(ScreenWindowCanvasFn windowCanvas, ScreenCaretDrawFn caretDraw);

// Destroys the screen list and the back buffer, forgets the hooks; the screen rect is (0, 0, 640, 480).
void ScreenReset();

void SetScreenRect(const Rect16& rect);
void GetScreenRect(Rect16* rect);
std::int16_t GetScreenWidth();
std::int16_t GetScreenHeight();

// 0 on success, 1 when no canvas was made.
std::uint16_t BackBufferCreate();
void BackBufferDestroy();
Canvas GetBackBuffer();
Canvas ScreenWindowCanvas();
void BackBufferPush();
void BackBufferPop();
void WindowCanvasPush();
void WindowCanvasPop();
void BackBufferClear();

// Null: the back buffer's bounds. The rect is cut to the back buffer's bounds first.
void ScreenCopyToWindow(const Rect16* rect);
// Null: the whole screen rect. The window canvas's clip is given back afterwards.
void ScreenPresent(const Rect16* rect);
// Null: the window canvas's bounds.
void ScreenPaintBorders(const Rect16* rect, std::uint16_t clearPicture);
// Null: the whole screen rect, on the window canvas.
void ScreenFillRect(const Rect16* rect, std::uint32_t colour);

std::uint16_t ScreenDirtyListCreate(std::uint16_t count);
void ScreenDirtyListDestroy();
DirtyRectList ScreenDirtyList();
