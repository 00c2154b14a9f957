/*
 * Paints rects and lines on the current canvas from a single 16-bit index. The functions that take
 * a colour turn it into that index, move global coordinates to local ones and pass both to their
 * index counterparts. Rects then split by canvas kind: offscreen ones are cut and written between
 * a pixel lock and its unlock, others go to GDI with a temporary brush. Lines use a GDI pen on
 * every kind of canvas. Nothing is kept between calls, and each layer asks for the current canvas
 * again, so it must not change midway.
 */
#include "engine/display/primitives.h"

#include "engine/display/dib_bitmap.h"
#include "engine/display/palette.h"

using namespace platform;

namespace {

// Cuts a local rect to the canvas's clip (global) and its own bounds; false when nothing is left.
bool CutToClip(Canvas canvas, const Rect16& local, Rect16& out) {
    Rect16 bounds;
    Rect16 clip;
    CanvasGetBounds(&bounds, canvas);
    CanvasGetClip(&clip, canvas);
    // The clip is global, so the rect goes there and back. With bounds.left 100 and clip.left 120,
    // a local span of 10 to 50 becomes 110 to 150, is cut to 120 to 150 and returns as 20 to 50.
    Rect16 global = local;
    Rect16Offset(global, bounds.left, bounds.top);
    // The cut to the bounds matters even with a clip, since FillOffscreen writes the result
    // straight into pixel memory.
    if (!Rect16Intersect(global, global, clip) || !Rect16Intersect(global, global, bounds)) {
        return false;
    }
    Rect16Offset(global, -bounds.left, -bounds.top);
    out = global;
    return true;
}

// Fills already-cut local rects of an offscreen canvas through its pixel lock.
void FillOffscreen(Canvas canvas, const Rect16* rects, int count, std::uint16_t index) {
    void* pixels = nullptr;
    std::int32_t pitch = 0;
    std::uint16_t depth = 0;
    Rect16 local;
    if (!CanvasLockPixels(canvas, &pixels, &pitch, &depth, &local)) {
        return;
    }
    // The stored width of a pixel, not the depth: 15 is stored in 16 bits, and 24 in 3 or 4 bytes by storage.
    const std::uint16_t bits = CanvasGetStorageBits(canvas);
    for (int i = 0; i < count; ++i) {
        Rect16 cut;
        if (CutToClip(canvas, rects[i], cut)) {
            DibFillRows(static_cast<std::uint8_t*>(pixels), pitch, bits, cut, index);
        }
    }
    CanvasUnlockPixels(canvas);
}

// A GDI canvas fills or frames with a solid brush of the palette-index colour.
void WithIndexBrush(Canvas canvas, const Rect16& rect, std::uint16_t index, int (*paint)(HDC, const RECT*, HBRUSH)) {
    HDC dc = CanvasGetDC(canvas);
    if (dc == nullptr) {
        return;
    }
    HBRUSH brush = CreateSolidBrush(PALETTEINDEX(index));
    const RECT r = Rect16ToRect(rect);
    paint(dc, &r, brush);
    DeleteObject(brush);
}

} // namespace

std::uint16_t CanvasColourToIndex(Canvas canvas, std::uint32_t colour) {
    if ((colour >> 24) == 0x01) {
        return std::uint16_t(colour & 0xFFFF);
    }
    const std::uint16_t depth = CanvasGetDepth(canvas);
    // Each 8-bit component drops to 5 bits, for depth 16 too: 0x00FF8040 has red 64, green 128 and
    // blue 255, packed from 8, 16 and 31.
    if (depth == 15 || depth == 16) {
        return CanvasPackRgb(canvas, (colour & 0xFF) >> 3, ((colour >> 8) & 0xFF) >> 3, ((colour >> 16) & 0xFF) >> 3);
    }
    return std::uint16_t(PaletteColourToIndex(PaletteGetCurrent(), colour, 0));
}

void FillRectIndex(const Rect16& rect, std::uint16_t index) {
    const Canvas canvas = CanvasGetCurrent();
    if (Rect16IsEmpty(rect)) {
        return;
    }
    if (CanvasGetKind(canvas) == kCanvasOffscreen) {
        FillOffscreen(canvas, &rect, 1, index);
        return;
    }
    WithIndexBrush(canvas, rect, index, FillRect);
}

void FrameRectIndex(const Rect16& rect, std::uint16_t index) {
    const Canvas canvas = CanvasGetCurrent();
    if (Rect16IsEmpty(rect)) {
        return;
    }
    if (CanvasGetKind(canvas) == kCanvasOffscreen) {
        // The side bands leave out the top and bottom rows, so the corners are not filled twice. A
        // 10 x 5 rect at 0, 0 has sides covering rows 1 to 3.
        const Rect16 bands[4] = {
            MakeRect16(rect.left, rect.top, rect.right, rect.top + 1),
            MakeRect16(rect.left, rect.top + 1, rect.left + 1, rect.bottom - 1),
            MakeRect16(rect.right - 1, rect.top + 1, rect.right, rect.bottom - 1),
            MakeRect16(rect.left, rect.bottom - 1, rect.right, rect.bottom),
        };
        FillOffscreen(canvas, bands, 4, index);
        return;
    }
    WithIndexBrush(canvas, rect, index, FrameRect);
}

void DrawLineIndex(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint16_t index) {
    HDC dc = CanvasGetDC(CanvasGetCurrent());
    if (dc == nullptr) {
        return;
    }
    HPEN pen = CreatePen(PS_SOLID, 1, PALETTEINDEX(index));
    HPEN old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    // GDI leaves out the end point, so the pixel at x2, y2 is not drawn.
    LineTo(dc, x2, y2);
    // The old pen goes back first, because GDI objects must not be deleted while selected into a
    // DC.
    SelectObject(dc, old);
    DeleteObject(pen);
}

void FillRectColour(const Rect16& rect, std::uint32_t colour) {
    const Canvas canvas = CanvasGetCurrent();
    const std::uint16_t index = CanvasColourToIndex(canvas, colour);
    Rect16 clip;
    CanvasGetClip(&clip, canvas);
    Rect16 cut;
    if (!Rect16Intersect(cut, rect, clip)) {
        return;
    }
    CanvasGlobalToLocalRect(&cut, canvas);
    FillRectIndex(cut, index);
}

void FrameRectColour(const Rect16& rect, std::uint32_t colour) {
    const Canvas canvas = CanvasGetCurrent();
    const std::uint16_t index = CanvasColourToIndex(canvas, colour);
    // Not cut to the clip here, unlike the fill: a cut rect would get outlines along the clip's
    // edge, where the real frame has none.
    Rect16 local = rect;
    CanvasGlobalToLocalRect(&local, canvas);
    FrameRectIndex(local, index);
}

void DrawLineColour(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint32_t colour) {
    const Canvas canvas = CanvasGetCurrent();
    const std::uint16_t index = CanvasColourToIndex(canvas, colour);
    DrawLineIndex(CanvasGlobalToLocalX(x1, canvas), CanvasGlobalToLocalY(y1, canvas), CanvasGlobalToLocalX(x2, canvas),
                  CanvasGlobalToLocalY(y2, canvas), index);
}
