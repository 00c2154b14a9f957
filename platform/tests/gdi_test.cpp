/*
 * Checks the GDI-style drawing layer by drawing through device contexts and reading the resulting
 * pixels straight from memory. Most tests draw into a Dib, whose bits are directly addressable;
 * others draw on the screen or on a DirectDraw surface and read those through their pitch. Objects
 * follow selection rules: what is selected into a DC cannot be deleted until something else is
 * selected in its place. The fixture compares the count of live objects before and after a test,
 * so a test must free what it creates.
 */
#include "platform/gdi.h"
#include <algorithm>
#include <cstdlib>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/display.h"
#include "platform/display_testing.h"

namespace platform {
namespace {

// A 16-bit DIB section selected into its own memory DC.
struct Dib {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // The bitmap the DC started with, kept so that the destructor can put it back.
    HBITMAP old = nullptr;
    // Points into memory owned by bitmap, and is valid until that is deleted.
    std::uint8_t* bits = nullptr;
    int width = 0, height = 0, stride = 0;
    bool bottomUp = true;

    // A positive biHeight stores the rows bottom-up, a negative one top-down; upFromBottom picks
    // the sign and At() follows the same choice.
    Dib(int w, int h, bool upFromBottom = true) : width(w), height(h), bottomUp(upFromBottom) {
        BITMAPINFOHEADER header;
        header.biWidth = w;
        header.biHeight = upFromBottom ? h : -h;
        header.biBitCount = 16;
        dc = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, header, nullptr, DIB_RGB_COLORS, &p);
        bits = static_cast<std::uint8_t*>(p);
        old = SelectObject(dc, bitmap);
        // Rows are padded to 4 bytes: width 3 gives 6 bytes, and (6 + 3) & ~3 is 8.
        stride = (w * 2 + 3) & ~3;
    }
    // The order matters: a selected bitmap cannot be deleted, so the old one goes back first, and
    // the DC goes last.
    ~Dib() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Takes picture coordinates, with y = 0 at the top in both storage orders: bottom-up with
    // height 4, y = 0 is stored row 3. There is no range check, so x and y must lie inside the
    // bitmap.
    std::uint16_t& At(int x, int y) {
        const int row = bottomUp ? height - 1 - y : y;
        return *reinterpret_cast<std::uint16_t*>(bits + row * stride + x * 2);
    }
    // Gives the pixels of these small bitmaps distinct values that are never 0, so a copied pixel
    // differs from an untouched one: (3, 3) holds 3 * 256 + 3 + 1 = 0x0304.
    void Pattern() {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                At(x, y) = std::uint16_t(y * 256 + x + 1);
            }
        }
    }
    int Count(std::uint16_t value) {
        int n = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                n += At(x, y) == value;
            }
        }
        return n;
    }
};

class GdiTest : public ::testing::Test {
protected:
    void SetUp() override {
        DisplayTestReset();
        live_ = GdiTestLiveObjects();
    }
    // Runs after the test body has returned, so Dib locals are already destroyed and do not count
    // as leaks.
    void TearDown() override { EXPECT_EQ(GdiTestLiveObjects(), live_) << "GDI objects leaked"; }
    std::uint32_t live_ = 0;
};

TEST_F(GdiTest, BottomUpDibStoresTheTopRowLast) {
    Dib dib(3, 4);
    // PALETTEINDEX puts its number into the 16-bit pixel as it stands, with no colour conversion,
    // which lets tests look for exact values.
    HBRUSH brush = CreateSolidBrush(PALETTEINDEX(0x1234));
    RECT top{0, 0, 3, 1};
    FillRect(dib.dc, &top, brush);
    DeleteObject(brush);
    const auto* last = reinterpret_cast<const std::uint16_t*>(dib.bits + 3 * dib.stride);
    EXPECT_EQ(last[0], 0x1234);
    EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(dib.bits)[0], 0);
}

TEST_F(GdiTest, DibSectionHeadersAreChecked) {
    HDC dc = CreateCompatibleDC(nullptr);
    struct Case {
        std::int32_t width, height;
        // Each case has one fault: zero width, zero height, two planes, 15 bits, a compression
        // value of 3, and a width of 20000.
        std::uint16_t planes, bits;
        std::uint32_t compression;
    } cases[] = {{0, 4, 1, 16, 0}, {4, 0, 1, 16, 0}, {4, 4, 2, 16, 0},
                 {4, 4, 1, 15, 0}, {4, 4, 1, 16, 3}, {20000, 4, 1, 16, 0}};
    for (const Case& c : cases) {
        BITMAPINFOHEADER h;
        h.biWidth = c.width;
        h.biHeight = c.height;
        h.biPlanes = c.planes;
        h.biBitCount = c.bits;
        h.biCompression = c.compression;
        // Starts as a non-null value, so the check below proves that a failed call clears it.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(dc, h, nullptr, DIB_RGB_COLORS, &bits), nullptr);
        EXPECT_EQ(bits, nullptr);
    }
    DeleteDC(dc);
}

TEST_F(GdiTest, RasterOperationsCombineSourceAndDestination) {
    struct Case {
        std::uint32_t rop;
        std::uint16_t expected;
    } cases[] = {{SRCCOPY, 0x0F0F}, {SRCPAINT, 0x3F3F}, {SRCINVERT, 0x3C3C}, {SRCAND, 0x0303}, {DSTCOPY, 0x3333}};
    for (const Case& c : cases) {
        Dib src(2, 2), dst(2, 2);
        src.At(0, 0) = 0x0F0F;
        dst.At(0, 0) = 0x3333;
        ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, c.rop));
        EXPECT_EQ(dst.At(0, 0), c.expected) << std::hex << c.rop;
    }
}

TEST_F(GdiTest, BitBltCutsToTheClipAndShiftsTheSource) {
    Dib src(8, 8), dst(8, 8);
    src.Pattern();
    HRGN clip = CreateRectRgn(2, 2, 8, 8);
    SelectClipRgn(dst.dc, clip);
    // The DC keeps the clip's shape, not the region object, so the region can be deleted while the
    // clip is in force.
    DeleteObject(clip);
    // The target square 0 to 3 is cut to 2 to 3 by the clip. The source start has to move by the
    // same two pixels, so (2, 2) still comes from (3, 3), not from (1, 1).
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 4, 4, src.dc, 1, 1, SRCCOPY));
    EXPECT_EQ(dst.At(1, 1), 0) << "outside the clip";
    EXPECT_EQ(dst.At(2, 2), src.At(3, 3));
    EXPECT_EQ(dst.At(3, 3), src.At(4, 4));
    EXPECT_EQ(dst.At(4, 4), 0);
    RECT box;
    EXPECT_EQ(GetClipBox(dst.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 8);
    // A null region removes the clip, and the box is the whole bitmap again.
    SelectClipRgn(dst.dc, nullptr);
    EXPECT_EQ(GetClipBox(dst.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 0);
}

TEST_F(GdiTest, OverlappingBlitWithinOneBitmapIsExact) {
    Dib dib(6, 6);
    dib.Pattern();
    const std::uint16_t corner = dib.At(0, 0);
    const std::uint16_t far = dib.At(3, 3);
    // Source and target share the pixels from (1, 1) to (3, 3). A plain forward copy would read
    // pixels it had already replaced and spread the corner down to (4, 4).
    ASSERT_TRUE(BitBlt(dib.dc, 1, 1, 4, 4, dib.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dib.At(1, 1), corner);
    EXPECT_EQ(dib.At(4, 4), far);
}

TEST_F(GdiTest, ScrollWithinOneBitmapKeepsThePictureInEveryDirection) {
    struct Case {
        int dx;
        int dy;
        bool bottomUp;
    };
    // Both storage orders are needed because a bottom-up bitmap's memory order runs against the
    // picture's, so the copy direction that avoids overwriting unread rows is the opposite one.
    const Case cases[] = {{2, 1, true}, {-2, -1, true}, {2, -1, false}, {-2, 1, false}, {0, 3, true}, {0, -3, false}};
    for (const Case& c : cases) {
        Dib dib(8, 8, c.bottomUp);
        dib.Pattern();
        // A snapshot from before the scroll, as the picture is overwritten in place.
        Dib copy(8, 8, c.bottomUp);
        ASSERT_TRUE(BitBlt(copy.dc, 0, 0, 8, 8, dib.dc, 0, 0, SRCCOPY));
        const int w = 8 - std::abs(c.dx);
        const int h = 8 - std::abs(c.dy);
        // The source starts at the shift when it is positive and at 0 otherwise; the target is the
        // source less the shift. With dx = 2, columns 2 to 7 move to 0 to 5; with dx = -2, columns
        // 0 to 5 move to 2 to 7.
        const int sx = std::max(c.dx, 0);
        const int sy = std::max(c.dy, 0);
        ASSERT_TRUE(BitBlt(dib.dc, sx - c.dx, sy - c.dy, w, h, dib.dc, sx, sy, SRCCOPY));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(dib.At(sx - c.dx + x, sy - c.dy + y), copy.At(sx + x, sy + y))
                    << c.dx << "," << c.dy << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(GdiTest, StretchBltScalesByNearestPixel) {
    Dib src(2, 2), dst(4, 4);
    src.Pattern();
    // Doubling the size makes each source pixel a 2 by 2 block: target columns 0 and 1 read source
    // column 0, and 2 and 3 read column 1.
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(dst.At(0, 0), src.At(0, 0));
    EXPECT_EQ(dst.At(1, 1), src.At(0, 0));
    EXPECT_EQ(dst.At(2, 1), src.At(1, 0));
    EXPECT_EQ(dst.At(3, 3), src.At(1, 1));
}

TEST_F(GdiTest, FrameRectOfThinRects) {
    struct Case {
        RECT rect;
        int pixels;
    } cases[] = {{{1, 1, 5, 4}, 10}, {{1, 1, 5, 2}, 4}, {{1, 1, 2, 5}, 4}, {{1, 1, 1, 5}, 0}, {{2, 2, 3, 3}, 1}};
    for (const Case& c : cases) {
        Dib dib(8, 8);
        HBRUSH brush = CreateSolidBrush(PALETTEINDEX(9));
        FrameRect(dib.dc, &c.rect, brush);
        DeleteObject(brush);
        EXPECT_EQ(dib.Count(9), c.pixels)
            << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
    }
}

TEST_F(GdiTest, LinesLeaveOutTheirEndPoint) {
    Dib dib(8, 8);
    HPEN pen = CreatePen(PS_SOLID, 1, PALETTEINDEX(5));
    HPEN old = SelectObject(dib.dc, pen);
    MoveToEx(dib.dc, 0, 0, nullptr);
    // Draws x 0 to 3. The current position still moves to (4, 0), which is why the next line
    // starts by drawing the pixel left out here.
    LineTo(dib.dc, 4, 0);
    EXPECT_EQ(dib.Count(5), 4);
    EXPECT_EQ(dib.At(4, 0), 0);
    LineTo(dib.dc, 4, 4); // from the end of the last line
    EXPECT_EQ(dib.At(4, 0), 5);
    EXPECT_EQ(dib.At(4, 4), 0);
    MoveToEx(dib.dc, 0, 7, nullptr);
    LineTo(dib.dc, 7, 0);
    EXPECT_EQ(dib.At(0, 7), 5);
    EXPECT_EQ(dib.At(3, 4), 5);
    EXPECT_EQ(dib.At(7, 0), 0);
    // The refusal must leave the pen intact, since it is deleted for real once the old pen is
    // back.
    EXPECT_FALSE(DeleteObject(pen)) << "a selected pen stays alive";
    SelectObject(dib.dc, old);
    EXPECT_TRUE(DeleteObject(pen));
}

TEST_F(GdiTest, RgbColoursPackToTheScreenFormat) {
    Dib dib(2, 1);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT a{0, 0, 1, 1}, b{1, 0, 2, 1};
    FillRect(dib.dc, &a, white);
    FillRect(dib.dc, &b, red);
    DeleteObject(white);
    DeleteObject(red);
    EXPECT_EQ(dib.At(0, 0), 0xFFFF);
    // Red fills the top five bits of a 5-6-5 pixel.
    EXPECT_EQ(dib.At(1, 0), 0xF800);
}

TEST_F(GdiTest, WindowDcDrawsOnTheScreen) {
    HDC dc = GetDC(7);
    HBRUSH brush = CreateSolidBrush(PALETTEINDEX(0xABCD));
    RECT r{10, 20, 12, 21};
    const std::uint32_t before = DisplayTestScreenChecksum();
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    const ScreenView view = GetScreenView();
    std::uint16_t v;
    // Reads (11, 20), the last pixel of the rect, at two bytes a pixel.
    std::memcpy(&v, view.pixels + 20 * view.pitch + 11 * 2, 2);
    EXPECT_EQ(v, 0xABCD);
    EXPECT_NE(DisplayTestScreenChecksum(), before);
    RECT box;
    GetClipBox(dc, &box);
    EXPECT_EQ(box.right, 640);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 640);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
    // A release under the wrong window has no effect, so the DC is still there for the matching
    // call that follows.
    EXPECT_EQ(ReleaseDC(8, dc), 0) << "the DC belongs to window 7";
    EXPECT_EQ(ReleaseDC(7, dc), 1);
}

TEST_F(GdiTest, MemoryBitmapsAndMonoConversion) {
    HDC screen = GetDC(1);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP colour = CreateCompatibleBitmap(screen, 4, 4);
    HBITMAP old = SelectObject(mem, colour);
    ASSERT_NE(old, nullptr);
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, colour), nullptr) << "one DC at a time";
    DeleteDC(other);

    HDC maskDc = CreateCompatibleDC(nullptr);
    // Rows of a monochrome bitmap are padded to 2 bytes, so four pixels take one used byte and one
    // filler. The highest bit is the leftmost pixel: 0x40 sets x = 1 in row 1.
    const std::uint8_t rows[4 * 2] = {0x80, 0, 0x40, 0, 0x20, 0, 0x10, 0}; // a diagonal of 1 bits
    HBITMAP mask = CreateBitmap(4, 4, 1, 1, rows);
    HBITMAP oldMask = SelectObject(maskDc, mask);
    // The two colours are read from the target DC at the time of the copy, so they must be set
    // before the BitBlt.
    SetTextColor(mem, PALETTEINDEX(0x0011));
    SetBkColor(mem, PALETTEINDEX(0x0022));
    ASSERT_TRUE(BitBlt(mem, 0, 0, 4, 4, maskDc, 0, 0, SRCCOPY));
    // A compatible bitmap gives no pointer to its pixels, so they are copied into a Dib to be
    // read.
    Dib probe(4, 4);
    BitBlt(probe.dc, 0, 0, 4, 4, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(probe.At(1, 1), 0x0022) << "1 bits take the back colour";
    EXPECT_EQ(probe.At(1, 0), 0x0011) << "0 bits take the text colour";

    SelectObject(maskDc, oldMask);
    DeleteObject(mask);
    DeleteDC(maskDc);
    SelectObject(mem, old);
    EXPECT_TRUE(DeleteObject(colour));
    DeleteDC(mem);
    ReleaseDC(1, screen);
}

TEST_F(GdiTest, DeleteDcFreesItsStartBitmapButNotTheSelectedOne) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP b = CreateBitmap(2, 2, 1, 16, nullptr);
    HBITMAP start = SelectObject(dc, b);
    EXPECT_FALSE(DeleteObject(b)) << "selected";
    EXPECT_FALSE(DeleteObject(start)) << "the DC owns it";
    SelectObject(dc, start);
    // The start bitmap is back in the DC and is freed with it; b is no longer selected, so it
    // outlives the DC and is the test's to delete.
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(b));
}

TEST_F(GdiTest, PalettesMatchNearestAndAnimateOnlyReservedEntries) {
    const PALETTEENTRY entries[3] = {{0, 0, 0, PC_RESERVED}, {200, 10, 10, 0}, {250, 250, 250, PC_RESERVED}};
    HPALETTE p = CreatePalette(0x300, 3, entries);
    ASSERT_NE(p, 0u);
    // By squared distance, entry 1 is 10² + 10² + 10² = 300 away, and black 190² = 36100.
    EXPECT_EQ(GetNearestPaletteIndex(p, RGB(190, 0, 0)), 1u);
    EXPECT_EQ(GetNearestPaletteIndex(p, RGB(255, 255, 255)), 2u);
    const PALETTEENTRY moved[3] = {{1, 1, 1, PC_RESERVED}, {2, 2, 2, 0}, {3, 3, 3, PC_RESERVED}};
    // Succeeds although entry 1 is not reserved: that entry is passed over and keeps its red of
    // 200, while 0 and 2 change.
    EXPECT_TRUE(AnimatePalette(p, 0, 3, moved));
    PALETTEENTRY now[3];
    EXPECT_EQ(GetPaletteEntries(p, 0, 3, now), 3u);
    EXPECT_EQ(now[0].peRed, 1);
    EXPECT_EQ(now[1].peRed, 200);
    EXPECT_EQ(now[2].peRed, 3);
    EXPECT_EQ(GetNearestPaletteIndex(999, 0), 0xFFFFFFFFu);
    HDC dc = CreateCompatibleDC(nullptr);
    const HPALETTE previous = SelectPalette(dc, p, false);
    EXPECT_NE(previous, 0u);
    EXPECT_EQ(RealizePalette(dc), 0u) << "no hardware palette at 16 bits";
    // Puts the DC's former palette back before p is deleted.
    SelectPalette(dc, previous, false);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(p));
    EXPECT_FALSE(DeleteObject(p));
}

TEST_F(GdiTest, EightBitDibTakesItsColourTable) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFOHEADER h;
    h.biWidth = 4;
    h.biHeight = 1;
    h.biBitCount = 8;
    std::uint8_t table[256 * 4] = {};
    // Table entries are blue, green, red and a spare byte, so entry 1 starts at byte 4 and its red
    // is byte 6.
    table[4 * 1 + 2] = 255; // entry 1: red
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, h, table, DIB_RGB_COLORS, &bits);
    HBITMAP old = SelectObject(dc, dib);
    static_cast<std::uint8_t*>(bits)[0] = 1;
    Dib out(1, 1);
    BitBlt(out.dc, 0, 0, 1, 1, dc, 0, 0, SRCCOPY);
    EXPECT_EQ(out.At(0, 0), 0xF800);
    RGBQUAD green{0, 255, 0, 0};
    // Replaces one entry, starting at index 1. The stored pixel is still 1, yet the next copy
    // gives green, because indexes are looked up when copying.
    EXPECT_EQ(SetDIBColorTable(dc, 1, 1, &green), 1u);
    BitBlt(out.dc, 0, 0, 1, 1, dc, 0, 0, SRCCOPY);
    EXPECT_EQ(out.At(0, 0), 0x07E0);
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
}

TEST_F(GdiTest, SurfaceDcDrawsOnTheSurface) {
    DirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd), DD_OK);
    DDSURFACEDESC desc;
    desc.dwSize = kDdSurfaceDescSize;
    // No pixel format is given, so the surface takes the 16-bit format of the display mode.
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = 5;
    desc.dwHeight = 5;
    desc.ddsCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    DirectDrawSurface* s = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &s), DD_OK);
    HDC dc = CreateSurfaceDC(s);
    HBRUSH brush = CreateSolidBrush(PALETTEINDEX(0x77));
    // Reaches past the 5 by 5 surface and is cut to the single pixel (4, 4), which lies 4 * 2 = 8
    // bytes into its row.
    RECT r{4, 4, 9, 9};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    std::uint16_t v;
    std::memcpy(&v, s->Pixels() + 4 * s->Pitch() + 8, 2);
    EXPECT_EQ(v, 0x77);
    // The DC draws into the surface's memory, so it goes before the surface does.
    DeleteDC(dc);
    s->Release();
    dd->Release();
}

TEST_F(GdiTest, CreateDcKnowsOnlyTheDisplay) {
    EXPECT_EQ(CreateDC("WINSPOOL", "printer", nullptr, nullptr), nullptr);
    HDC dc = CreateDC("display", nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 480);
    DeleteDC(dc);
}

} // namespace
} // namespace platform
