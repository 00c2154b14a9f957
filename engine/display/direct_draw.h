#pragma once

// The display layer over DirectDraw: the device, full-screen control, display modes and depth, the
// primary surface, the system-memory surfaces behind offscreen canvases, and the fast blits to the
// primary. While the device cannot be had the layer is inactive, every call answers 0, and the canvas
// layer draws through GDI.
#include <cstdint>

#include "platform/display.h"
#include "platform/gdi.h"

// The part of an offscreen canvas that this layer fills, in this order. The header block (40-byte
// BITMAPINFOHEADER and 256 colour entries) comes from MemAlloc; the pitch is the surface's own.
struct DisplaySurfaceRecord {
    platform::HDC dc = nullptr; // borrowed from the surface; none normally
    std::uint8_t* header = nullptr;
    void* pixels = nullptr;
    platform::DirectDrawSurface* surface = nullptr;
    std::int32_t pitch = 0;
};

// Releases the primary and the device and forgets the window: inactive, as at program start.
void DisplayReset();

// The main window the device cooperates with (set by the main window services before
// DisplaySetCooperation).
void DisplaySetWindow(platform::HWND window);

std::uint16_t DisplayInit();
std::uint16_t DisplayIsActive();
// Mode 1: exclusive full screen; any other mode: normal.
std::uint16_t DisplaySetCooperation(std::uint16_t mode);
// A 5-5-5 mode lists with bit count 16, so depth 15 is never found.
std::uint16_t DisplayModeSupported(std::uint16_t width, std::uint16_t height, std::uint16_t depth);
// The current mode's bit count, 15 for a 16-bit 5-5-5 mode; 0 when it cannot be read.
std::uint16_t DisplayGetDepth();
std::uint16_t DisplaySetMode(std::int16_t width, std::int16_t height, std::uint16_t depth);
std::uint16_t DisplayCreatePrimary(platform::DirectDrawSurface** surface);
std::uint16_t DisplayGetPrimary(platform::DirectDrawSurface** surface);
std::uint16_t DisplayCreateSurface(DisplaySurfaceRecord* record, std::uint16_t depth, std::int16_t width,
                                   std::int16_t height);
std::uint16_t DisplayReleaseSurface(DisplaySurfaceRecord* record);
// Whether the last failed DisplayCreateSurface has reported its fault itself (no header memory).
bool DisplayLastSurfaceFailureReported();
std::uint16_t DisplayBlitFast(platform::DirectDrawSurface* destination, int x, int y, int width, int height,
                              platform::DirectDrawSurface* source, int srcX, int srcY);
// Shut-down: the primary and the device go.
void DisplayRelease();

// The shared description: after a primary or an offscreen surface is made it holds that surface's.
const platform::DDSURFACEDESC& DisplaySharedDescription();
