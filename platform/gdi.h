#pragma once

// The part of GDI the program draws with, in software over the same pixel buffers as the display:
// window DCs on the screen's pixels, memory DCs and bitmaps, DIB sections, rectangular clip regions,
// BitBlt/StretchBlt with five raster operations, solid brushes and pens, and palettes. Names, argument
// order and numbers are Windows'; handles are pointers to our own records except palettes, which are
// 32-bit ids because the program keeps them in 32-bit fields.
#include <cstdint>

#include "platform/gdi_types.h"

namespace platform {

class DirectDrawSurface;

struct DeviceContext;
struct GdiBitmap;
struct GdiBrush;
struct GdiPen;
struct GdiRegion;
using HDC = DeviceContext*;
using HBITMAP = GdiBitmap*;
using HBRUSH = GdiBrush*;
using HPEN = GdiPen*;
using HRGN = GdiRegion*;
using HPALETTE = std::uint32_t;
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr COLORREF PALETTEINDEX(std::uint16_t index) {
    return 0x01000000u | index;
}

struct RGBQUAD {
    std::uint8_t rgbBlue = 0;
    std::uint8_t rgbGreen = 0;
    std::uint8_t rgbRed = 0;
    std::uint8_t rgbReserved = 0;
};

struct PALETTEENTRY {
    std::uint8_t peRed = 0;
    std::uint8_t peGreen = 0;
    std::uint8_t peBlue = 0;
    std::uint8_t peFlags = 0;
};
inline constexpr std::uint8_t PC_RESERVED = 0x01;

// The 40-byte header; callers that keep it in a memory block read and write it field by field.
struct BITMAPINFOHEADER {
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};
inline constexpr std::uint32_t kBitmapInfoHeaderSize = 40;
inline constexpr std::uint32_t BI_RGB = 0;
inline constexpr std::uint32_t DIB_RGB_COLORS = 0;
inline constexpr std::uint32_t DIB_PAL_COLORS = 1;

// Raster operations.
inline constexpr std::uint32_t DSTCOPY = 0x00AA0029; // leaves the destination as it is
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;
inline constexpr std::uint32_t SRCPAINT = 0x00EE0086;
inline constexpr std::uint32_t SRCINVERT = 0x00660046;
inline constexpr std::uint32_t SRCAND = 0x008800C6;

// Region kinds answered by clip calls.
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;

inline constexpr int PS_SOLID = 0;

// GetDeviceCaps indexes.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
inline constexpr int SIZEPALETTE = 104;
inline constexpr int RC_PALETTE = 0x0100;

inline constexpr std::uint32_t SYSPAL_ERROR = 0;
inline constexpr std::uint32_t SYSPAL_STATIC = 1;
inline constexpr std::uint32_t SYSPAL_NOSTATIC = 2;

// Device contexts. A window DC draws on the screen's pixels (the window fills the screen); CreateDC
// knows only the "DISPLAY" driver, which gives the same.
HDC GetDC(std::uint32_t window);
int ReleaseDC(std::uint32_t window, HDC dc);
HDC CreateDC(const char* driver, const char* device, const char* output, const void* initData);
HDC CreateCompatibleDC(HDC reference);
bool DeleteDC(HDC dc);

// A DC over a surface's pixels (DirectDraw's GetDC/ReleaseDC).
HDC CreateSurfaceDC(DirectDrawSurface* surface);

// Bitmaps. A memory DC starts with a 1x1 one-bit bitmap selected.
HBITMAP CreateCompatibleBitmap(HDC reference, int width, int height);
HBITMAP CreateBitmap(int width, int height, std::uint32_t planes, std::uint32_t bitCount, const void* bits);
// colours: 1 << biBitCount entries for bit counts up to 8 (RGBQUADs, or u16 palette indexes with
// DIB_PAL_COLORS), else ignored. A positive biHeight stores rows bottom-up.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFOHEADER& header, const void* colours, std::uint32_t usage, void** bits);
std::uint32_t SetDIBColorTable(HDC dc, std::uint32_t start, std::uint32_t count, const RGBQUAD* colours);

HBITMAP SelectObject(HDC dc, HBITMAP bitmap);
HBRUSH SelectObject(HDC dc, HBRUSH brush);
HPEN SelectObject(HDC dc, HPEN pen);
bool DeleteObject(HBITMAP bitmap);
bool DeleteObject(HBRUSH brush);
bool DeleteObject(HPEN pen);
bool DeleteObject(HRGN region);

HBRUSH CreateSolidBrush(COLORREF colour);
HPEN CreatePen(int style, int width, COLORREF colour);
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);

// Clip regions are rectangles in device coordinates; SelectClipRgn copies the region (null removes it).
HRGN CreateRectRgn(int left, int top, int right, int bottom);
int SelectClipRgn(HDC dc, HRGN region);
// The clip rect, or the whole drawing area without a clip region.
int GetClipBox(HDC dc, RECT* rect);

bool BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, std::uint32_t rop);
bool StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                std::uint32_t rop);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
bool MoveToEx(HDC dc, int x, int y, POINT* previous);
// Draws from the current position to (x, y); the end point itself is not drawn.
bool LineTo(HDC dc, int x, int y);

int GetDeviceCaps(HDC dc, int index);

// Palettes.
HPALETTE CreatePalette(std::uint16_t version, std::uint16_t count, const PALETTEENTRY* entries);
bool DeleteObject(HPALETTE palette);
std::uint32_t GetPaletteEntries(HPALETTE palette, std::uint32_t start, std::uint32_t count, PALETTEENTRY* out);
std::uint32_t SetPaletteEntries(HPALETTE palette, std::uint32_t start, std::uint32_t count,
                                const PALETTEENTRY* entries);
bool AnimatePalette(HPALETTE palette, std::uint32_t start, std::uint32_t count, const PALETTEENTRY* entries);
// CLR_INVALID (0xFFFFFFFF) for a bad palette.
std::uint32_t GetNearestPaletteIndex(HPALETTE palette, COLORREF colour);
bool UnrealizeObject(HPALETTE palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool background);
// The number of entries that changed in the system palette: 0 on the 15/16-bit displays we have.
std::uint32_t RealizePalette(HDC dc);
std::uint32_t GetSystemPaletteEntries(HDC dc, std::uint32_t start, std::uint32_t count, PALETTEENTRY* out);
std::uint32_t GetSystemPaletteUse(HDC dc);

// For tests: live GDI objects (DCs, bitmaps, brushes, pens, regions, palettes).
std::uint32_t GdiTestLiveObjects();
// For tests: the screen keeps a system palette with 20 static colours (as a 256-colour display would).
void GdiTestSetStaticColours(bool on);

} // namespace platform
