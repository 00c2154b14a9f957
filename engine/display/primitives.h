#pragma once

// Fills, outlines and lines on the current canvas. Offscreen canvases are written directly; GDI
// canvases get a brush or pen of the colour. Colours are 0x01000000 | n, whose n is written as it
// stands (on the 15/16-bit back buffer: the pixel value), or an RGB value (0x00BBGGRR), which a
// 15/16-bit canvas packs to its own format and any other canvas maps to the current palette.
#include <cstdint>

#include "engine/display/canvas.h"
#include "engine/display/geometry.h"

// The pixel value or palette index a colour gives on the canvas.
std::uint16_t CanvasColourToIndex(Canvas canvas, std::uint32_t colour);

// Local coordinates of the current canvas; cut to its clip.
void FillRectIndex(const Rect16& rect, std::uint16_t index);
void FrameRectIndex(const Rect16& rect, std::uint16_t index);
void DrawLineIndex(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint16_t index);

// Global coordinates.
void FillRectColour(const Rect16& rect, std::uint32_t colour);
void FrameRectColour(const Rect16& rect, std::uint32_t colour);
void DrawLineColour(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint32_t colour);
