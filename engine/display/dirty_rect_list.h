#pragma once

// Dirty-rectangle lists: whatever changes marks its screen rectangle in the current list, and once a
// frame the list's owner flushes it: the rectangles are redrawn into a buffer canvas and copied (or
// handed to a present procedure) to the screen canvas. Rectangles are widened to a 4 x 2 grid and
// merged as they come; a full set becomes one rectangle of the list's bounds. Two sets let a
// rectangle be asked for at one flush (AddOnce) or at two in a row (Add).
#include <cstdint>

#include "engine/core/memory_handles.h"
#include "engine/display/canvas.h"
#include "engine/display/geometry.h"

using DirtyRectList = MemHandle;
// Rectangles in global coordinates of the canvases.
using DirtyRectProc = void (*)(std::uint16_t count, const Rect16* rects);

// No current list, as at program start.
void DirtyRectReset();

// 0 when no memory or for capacity 0.
DirtyRectList DirtyRectCreate(std::uint16_t capacity, const Rect16& bounds);
void DirtyRectDestroy(DirtyRectList* list);
DirtyRectList DirtyRectSetCurrent(DirtyRectList list);
DirtyRectList DirtyRectGetCurrent();

// Every call below acts on the current list and does nothing without one (setters answer 0).
Canvas DirtyRectSetScreen(Canvas canvas);
Canvas DirtyRectSetBuffer(Canvas canvas);
DirtyRectProc DirtyRectSetDrawProc(DirtyRectProc proc);
DirtyRectProc DirtyRectSetPresentProc(DirtyRectProc proc);
void DirtyRectAdd(const Rect16& rect);
void DirtyRectAddOnce(const Rect16& rect);
// Moves every rectangle of both sets; with a clip each is cut to it, and one cut to nothing is dropped.
void DirtyRectOffset(std::int16_t dx, std::int16_t dy, const Rect16* clip);
void DirtyRectFlush();

// For tests and tools: the rectangles of the current list's sets.
std::uint16_t DirtyRectGetAddSet(Rect16* out, std::uint16_t max);
std::uint16_t DirtyRectGetKeepSet(Rect16* out, std::uint16_t max);
