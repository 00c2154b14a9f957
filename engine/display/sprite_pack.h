#pragma once

// Sprite packs: every picture of the game is a frame of an 'XPK' resource held in a MemHandle. This
// module gives the frames' geometry (full cell and stored pixels, with horizontal mirroring), draws
// them through the software blitters, and hit-tests them.
#include <cstdint>

#include "engine/core/memory_handles.h"
#include "engine/display/canvas.h"
#include "engine/display/geometry.h"

using SpritePackHandle = MemHandle;

// SpriteDrawFlags.
using SpriteDrawFlags = std::uint16_t;
inline constexpr SpriteDrawFlags kSpriteOrientationMask = 0x07; // 1 about the hot spot, 2 pixels stay, 4 cell stays
inline constexpr SpriteDrawFlags kSpriteMirrorInCell = 0x04;
inline constexpr SpriteDrawFlags kSpriteTint = 0x08;
inline constexpr SpriteDrawFlags kSpriteTranslucent = 0x10;
inline constexpr SpriteDrawFlags kSpriteOwnColours = 0x20;
inline constexpr SpriteDrawFlags kSpriteShadeMask = 0x40;
inline constexpr SpriteDrawFlags kSpriteHideMask = 0x80;
inline constexpr SpriteDrawFlags kSpriteHalfIntensity = 0x100;

// What the flags select from. Mask rectangles are in the local coordinates of the canvas drawn on;
// each mask holds one byte per pixel of its rectangle, row by row. A colour table given with 0x20
// must hold as many entries as the pack's own.
struct SpriteDrawOptions {
    std::uint32_t tint = 0;  // level << 24 | red << 16 | green << 8 | blue, 5 bits each
    std::uint16_t level = 0; // translucency 0-31; 0 means none
    const std::uint16_t* colours = nullptr;
    Rect16 shadeRect;
    const std::uint8_t* shadeMask = nullptr;
    Rect16 hideRect;
    const std::uint8_t* hideMask = nullptr;
};

// The 'XPK' resource with that id, checked and in machine order; 0 when it is missing, has no valid
// tag or is not a sound pack (the refusal is reported as a warning of category DRAWING).
SpritePackHandle SpritePackGet(std::uint16_t id);

// Takes a pack's data held in a handle: checks the whole pack against the handle's size and brings it
// to machine order. Answers the handle, or 0 (with a warning through the error handler) when the data
// is not a sound pack; a refused handle is left to its owner.
SpritePackHandle SpritePackFromHandle(MemHandle handle, std::uint16_t id = 0);
// Frees the handle (a resource goes back to the resource manager) and zeroes the variable.
void SpritePackRelease(SpritePackHandle* pack);

std::uint16_t SpritePackFrameCount(SpritePackHandle pack);
// Empty (all 0) for a frame not below the count or a null pack.
void SpritePackFrameRect(Rect16& out, SpritePackHandle pack, std::uint16_t frame, std::int16_t x, std::int16_t y,
                         SpriteDrawFlags flags);
void SpritePackPixelRect(Rect16& out, SpritePackHandle pack, std::uint16_t frame, std::int16_t x, std::int16_t y,
                         SpriteDrawFlags flags);

// The locked pixels of a canvas and where they sit: `bounds` in global coordinates (its top-left is
// the origin), `visible` the global area drawing may touch (the canvas's clip cut to its port).
struct SpriteDrawTarget {
    std::uint8_t* pixels = nullptr;
    std::int32_t pitch = 0;
    std::uint16_t depth = 0;
    Rect16 bounds;
    Rect16 visible;
};

// Draws a frame with its hot spot at (x, y) on a locked target; the out rect (may be null) gets the
// global area drawn. 1 when something was drawn.
std::uint16_t SpritePackDrawOn(const SpriteDrawTarget& target, Rect16* out, SpritePackHandle pack, std::uint16_t frame,
                               std::int16_t x, std::int16_t y, SpriteDrawFlags flags, const SpriteDrawOptions* options);

// Brackets a series of draws with one pixel lock of a canvas (0: the current canvas). A canvas whose
// pixels cannot be locked (a window canvas) draws nothing until the series ends.
void SpritePackBeginDraw(Canvas canvas);
// The same over pixels already locked by the caller.
void SpritePackBeginDrawOn(const SpriteDrawTarget& target);
void SpritePackEndDraw();
// Draws on the series in force; without one, on the current canvas under a lock held for this call
// alone. The visible area is the canvas's clip cut to its port, read at every draw.
std::uint16_t SpritePackDraw(Rect16* out, SpritePackHandle pack, std::uint16_t frame, std::int16_t x, std::int16_t y,
                             SpriteDrawFlags flags, const SpriteDrawOptions* options);
// Marks the frame's pixel rect at that placement for redrawing (twice, as DirtyRectAdd does).
void SpritePackInvalidate(SpritePackHandle pack, std::uint16_t frame, std::int16_t x, std::int16_t y,
                          SpriteDrawFlags flags);

// Ends any series in force, releasing its lock (tests start clean).
void SpritePackReset();

// 1 when (px, py), or any point of the rect, falls on a pixel the frame placed at (x, y) draws.
std::uint16_t SpritePackHitTest(std::int16_t px, std::int16_t py, SpritePackHandle pack, std::uint16_t frame,
                                std::int16_t x, std::int16_t y, SpriteDrawFlags flags);
std::uint16_t SpritePackHitTestRect(const Rect16& rect, SpritePackHandle pack, std::uint16_t frame, std::int16_t x,
                                    std::int16_t y, SpriteDrawFlags flags);
