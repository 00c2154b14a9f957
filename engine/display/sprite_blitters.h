#pragma once

// The software blitters: they decode a sprite frame's coded rows straight into locked 15-bit (5-5-5)
// or 16-bit (5-6-5) pixels. One decoder per pack format is written once as a template; every
// combination of depth, clipping, mirroring and effect is its own instance with its own tight loop,
// chosen once per frame before any pixel is touched.
//
// The codes are trusted: the pack loader has checked once that every row stays inside its data, that
// every colour index lies in the colour table, and that no row produces more pixels than its width.
#include <cstdint>

// Rectangles in the locked canvas's local pixel coordinates; right and bottom are exclusive. Held in
// int so a frame placed far off the canvas cannot wrap.
struct BlitRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const BlitRect&, const BlitRect&) = default;
};

// The locked pixels: pointer to the top row, signed byte distance to the row below, depth 15 or 16
// (any other depth draws nothing).
struct BlitSurface {
    std::uint8_t* pixels = nullptr;
    std::int32_t pitch = 0;
    std::uint16_t depth = 0;
};

// A mask of one byte per pixel of its rectangle, row by row; a non-zero byte selects the pixel.
struct BlitMask {
    BlitRect rect;
    const std::uint8_t* mask = nullptr;
};

// One frame to draw. `clip` lies inside `pixelRect` and inside the surface; `codes` is the frame's
// first row (u16 count in machine order, then the codes).
struct BlitFrame {
    BlitRect clip;
    BlitRect pixelRect;
    const std::uint8_t* codes = nullptr;
    bool mirrored = false;
};

// The effect inputs of a byte-coded frame: its colour table and what SpriteDrawOptions selected (a
// tint of 0, a level of 0 and null masks mean the effect is off).
struct ByteFrameEffects {
    const std::uint16_t* colours = nullptr;
    std::uint32_t colourCount = 0; // entries of `colours` that the codes may index
    bool halfIntensity = false;
    const BlitMask* shade = nullptr;
    const BlitMask* hide = nullptr;
    std::uint32_t tint = 0;  // level << 24 | red << 16 | green << 8 | blue, 5 bits each
    std::uint16_t level = 0; // translucency 0-31
};

// The effect member a byte-coded draw takes: the first that applies, in this order.
enum class ByteEffect : std::uint8_t { kLevelTint, kLevel, kTint, kHideShade, kHide, kShade, kHalf, kPlain };
ByteEffect ChooseByteEffect(const ByteFrameEffects& effects);

// 0xB001 word codes (no colour table, no effects).
void BlitWordFrame(const BlitSurface& surface, const BlitFrame& frame, const std::uint8_t* blendTable);
// 0xB002 byte codes with a colour table. Only the plain and half-intensity members mirror; the
// effect members always run left to right from the pixel rect's left edge.
void BlitByteFrame(const BlitSurface& surface, const BlitFrame& frame, const std::uint8_t* blendTable,
                   const ByteFrameEffects& effects);

// True at the first pixel the frame would write inside `test` (already cut to the pixel rect).
// Skipped pixels never hit; blended ones do.
bool HitTestWordFrame(const std::uint8_t* codes, const BlitRect& pixelRect, const BlitRect& test, bool mirrored);
bool HitTestByteFrame(const std::uint8_t* codes, const BlitRect& pixelRect, const BlitRect& test, bool mirrored);

// The stored 5-5-5 colour as a depth-16 pixel: red and green move up one bit, green's lowest bit 0.
constexpr std::uint16_t SpriteColourTo565(std::uint16_t c555) {
    return static_cast<std::uint16_t>(c555 + (c555 & 0x7FE0));
}
