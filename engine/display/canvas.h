#pragma once

// Every drawing surface is a Canvas: a record in a memory handle named "CANVAS" (tag: its flags).
// All drawing acts on the current canvas; a 16-deep stack lets a routine borrow another canvas and
// give the previous one back. Rectangles move between canvases in blit batches, through GDI or
// DirectDraw as the two canvases' kinds decide. Coordinates are global: a canvas's bounds place it
// in the global plane, and its top-left is the canvas origin.
#include <cstdint>

#include "engine/core/memory_handles.h"
#include "engine/display/direct_draw.h"
#include "engine/display/geometry.h"
#include "engine/display/palette.h"
#include "platform/gdi.h"
#include "platform/window.h"

using Canvas = MemHandle;

// Kinds: the low byte of the creation flags.
inline constexpr std::uint16_t kCanvasDevice = 0;    // a DC opened on a named device
inline constexpr std::uint16_t kCanvasMemory = 1;    // a memory DC with a compatible bitmap
inline constexpr std::uint16_t kCanvasOffscreen = 2; // a DIB section, or a DirectDraw surface
inline constexpr std::uint16_t kCanvasWindow = 3;    // a window's client area
inline constexpr std::uint16_t kCanvasNoKind = 255;

// Pixel-format codes: the top 4 bits of the flags. Code 0 follows the default depth.
inline constexpr std::uint16_t kCanvasFormat24 = 0xA000;
inline constexpr std::uint16_t kCanvasFormat16 = 0xB000;
inline constexpr std::uint16_t kCanvasFormat15 = 0xC000;
inline constexpr std::uint16_t kCanvasFormat8 = 0xD000;
inline constexpr std::uint16_t kCanvasFormat4 = 0xE000;
inline constexpr std::uint16_t kCanvasFormat1 = 0xF000;

// Storage of an offscreen canvas.
inline constexpr std::uint16_t kCanvasStorageDib = 2;
inline constexpr std::uint16_t kCanvasStorageSurface = 3;

// Canvas error codes (category CANVAS, level FATAL).
inline constexpr std::uint16_t kCanvasErrCreate = 1;
inline constexpr std::uint16_t kCanvasErrMemory = 3;

// Which canvases CanvasReplacePalette touches.
inline constexpr std::uint16_t kCanvasWhichAll = 0x700;
inline constexpr std::uint16_t kCanvasWhichDevice = 0x300;
inline constexpr std::uint16_t kCanvasWhichMemory = 0x400;
inline constexpr std::uint16_t kCanvasWhichWindow = 0x200;

inline constexpr int kCanvasStackDepth = 16;

// The record in the handle, in the stored order. Kind-specific fields follow the shared ones.
struct CanvasRecord {
    std::uint16_t flags = 0;
    Rect16 bounds;
    Rect16 port;
    std::uint32_t palette = 0;
    std::uint32_t foreColour = 0;
    std::uint32_t backColour = 0;
    std::uint16_t lockCount = 0;
    platform::HDC dc = nullptr;
    // kind 1, and kind 2 as a DIB section: the bitmap the DC held before ours.
    platform::HBITMAP savedBitmap = nullptr;
    // kind 3
    platform::HWND window = 0;
    platform::RECT screenRect; // the client area in screen coordinates
    // kinds 0 and 3: the primary surface while DirectDraw is in use
    platform::DirectDrawSurface* primary = nullptr;
    // kind 2
    std::uint16_t storage = 0;
    DisplaySurfaceRecord surface; // header, pixels and (storage 3) the surface and its pitch
    platform::RECT clip;          // global coordinates
    platform::HBITMAP dibSection = nullptr;
};

// Module state back to the start: no current canvas, empty stack, default depth 8, no batch.
void CanvasReset();

// arg by kind: 0 the address of four C strings (driver, device, output, init data); 1 and 2 the size
// as height << 16 | width; 3 the window. Writes the handle (0 on failure); 1 on success.
std::uint16_t CanvasCreate(Canvas* canvas, std::uintptr_t arg, std::uint16_t flags);
std::uint16_t CanvasDestroy(Canvas* canvas);

Canvas CanvasSetCurrent(Canvas canvas);
Canvas CanvasGetCurrent();
// Refused (0, nothing changes) when 16 pushes are outstanding.
Canvas CanvasPush(Canvas canvas);
// Answers the canvas it leaves; refused (0) on an empty stack.
Canvas CanvasPop();

std::uint16_t CanvasGetKind(Canvas canvas);
std::uint16_t CanvasGetDepth(Canvas canvas);
void CanvasSetDefaultDepth(std::uint16_t depth);
std::uint16_t CanvasGetDefaultDepth();
std::uint32_t CanvasGetPalette(Canvas canvas);
platform::HDC CanvasGetDC(Canvas canvas);
void CanvasGetBounds(Rect16* rect, Canvas canvas);
void CanvasGetPort(Rect16* rect, Canvas canvas);
void CanvasGetClip(Rect16* rect, Canvas canvas);
// 5-bit components; 0 at depths other than 15 and 16.
std::uint16_t CanvasPackRgb(Canvas canvas, std::uint16_t r, std::uint16_t g, std::uint16_t b);

void CanvasLocalToGlobalPoint(Point16* point, Canvas canvas);
void CanvasGlobalToLocalPoint(Point16* point, Canvas canvas);
void CanvasGlobalToLocalRect(Rect16* rect, Canvas canvas);
std::int16_t CanvasGlobalToLocalX(std::int16_t x, Canvas canvas);
std::int16_t CanvasGlobalToLocalY(std::int16_t y, Canvas canvas);

// Null: the origin goes to (0, 0) and the port becomes the bounds. A rect: the port becomes it and
// the bounds move with the port's top-left. An offscreen canvas's clip becomes the new port.
void CanvasSetPort(Canvas canvas, const Rect16* rect);
// Null means the port; an empty rect changes nothing.
void CanvasSetClip(Canvas canvas, const Rect16* rect);

std::uint16_t CanvasSetPalette(Canvas canvas, std::uint32_t palette);
std::uint16_t CanvasReplacePalette(std::uint32_t oldPalette, std::uint32_t newPalette, std::uint16_t which);
std::uint16_t CanvasRealizeAll();
std::uint16_t CanvasRealizePalette(Canvas canvas);

// Offscreen canvases only: the top row of the picture and the signed distance to the row below
// (negative for a bottom-up DIB section), the depth, and the bounds less the origin.
std::uint16_t CanvasLockPixels(Canvas canvas, void** pixels, std::int32_t* pitch, std::uint16_t* depth,
                               Rect16* localBounds);
void CanvasUnlockPixels(Canvas canvas);
// Bits of one stored pixel of an offscreen canvas (its header's bit count: a 24-bit surface stores 3
// bytes a pixel, a 24-bit DIB section 4); 0 for other kinds.
std::uint16_t CanvasGetStorageBits(Canvas canvas);

void CanvasBeginBlit(Canvas destination, Canvas source, std::uint16_t flags);
int CanvasBlitRect(int x, int y, int width, int height, int srcX, int srcY);
int CanvasBlitSourceRect(int x, int y, const Rect16& source);
void CanvasEndBlit();

std::uint16_t CanvasCopyRect(Canvas destination, int x, int y, int width, int height, Canvas source, int srcX, int srcY,
                             int srcWidth, int srcHeight);
std::uint16_t CanvasCopyRectAt(Canvas destination, int x, int y, Canvas source, const Rect16& sourceRect);
void CanvasCopyClipped(Canvas destination, int x, int y, Canvas source, const Rect16* sourceRect);
