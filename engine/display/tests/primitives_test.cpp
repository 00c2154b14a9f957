/*
 * Checks fills, frames and lines by drawing known values and reading the pixels back. The DIB
 * tests call the routines directly on memory blocks and plain buffers, where guard bytes reveal a
 * stray write. The canvas tests draw on whichever canvas is current, so each makes its own current
 * before the first primitive. The PrimitivesOnStorage tests run twice, once over a DIB section and
 * once over a DirectDraw surface, and must give the same pixel counts on both. Rectangles are
 * chosen so that a wrong clip, port or edge changes the count.
 */
#include "engine/display/primitives.h"

#include <vector>

#include "display_fixture.h"
#include "engine/display/dib_bitmap.h"

namespace {

using PrimitivesTest = DisplayFixture;

TEST_F(PrimitivesTest, DibCreateRoundsTheWidthAndSizesInBytes) {
    // The width goes up to a multiple of four pixels whatever the depth, and the size follows from
    // it: 10 pixels of 8 bits become 12, so two rows take 24 bytes, and a single 32-bit pixel
    // becomes 4 pixels of 16 bytes. At 1 bit the rows are not padded to whole 32-bit words: 4 x 4
    // pixels are 16 bits, 2 bytes.
    struct Case {
        std::uint16_t bits;
        std::uint32_t width, height;
        std::int32_t biWidth;
        std::uint32_t sizeImage;
    } cases[] = {{8, 10, 2, 12, 24}, {16, 3, 2, 4, 16}, {32, 1, 1, 4, 16}, {1, 4, 4, 4, 2}};
    for (const Case& c : cases) {
        MemHandle h = 0;
        ASSERT_EQ(DibCreate(&h, c.bits, c.width, c.height), 1);
        const auto* block = static_cast<const std::uint8_t*>(MemHandleLock(h));
        const platform::BITMAPINFOHEADER header = DibReadHeader(block);
        EXPECT_EQ(header.biWidth, c.biWidth);
        EXPECT_EQ(header.biHeight, std::int32_t(c.height));
        EXPECT_EQ(header.biSizeImage, c.sizeImage);
        EXPECT_EQ(MemHandleSize(h), kDibHeaderBlockSize + c.sizeImage);
        if (c.bits <= 8) {
            // The table follows the 40-byte header and has two bytes for each entry, so entry 200
            // starts at byte 440. Its low byte holds its own number.
            EXPECT_EQ(block[40 + 2 * 200], 200) << "palette-index colour table";
        }
        MemHandleUnlock(h);
        DibFree(&h);
        EXPECT_EQ(h, 0u);
    }
}

// An 8 x 3 picture of the given bit count in a plain buffer, bottom-up, guarded by a border.
struct Picture {
    platform::BITMAPINFOHEADER header;
    std::vector<std::uint8_t> bytes;
    // The header has to be filled in before DibStride can size the rows. The 8 extra bytes are
    // split into 4 before the pixels and 4 after them, and everything starts as 0xEE so that
    // untouched bytes can be told apart.
    Picture(std::uint16_t bits, std::int32_t width = 8, std::int32_t height = 3) {
        header.biWidth = width;
        header.biHeight = height;
        header.biBitCount = bits;
        bytes.assign(DibStride(header) * std::uint32_t(height) + 8, 0xEE);
    }
    std::uint8_t* Pixels() { return bytes.data() + 4; }
    // Here x counts bytes, not pixels: in a 16-bit picture the last pixel of a row is bytes 14 and
    // 15.
    std::uint8_t Byte(int x, int y) { return DibRow(Pixels(), header, y)[x]; }
};

TEST_F(PrimitivesTest, DibFillRectWritesTheValueAcrossEveryRowAndNothingElse) {
    // Right and bottom edges are exclusive, so {1, 1, 8, 2} covers seven pixels of row 1. The
    // widths are both odd and even and the left edges vary, so a fill that stores several pixels
    // at once is also tested at its ragged ends.
    struct Case {
        std::uint16_t bits;
        Rect16 rect;
        std::uint32_t value;
    } cases[] = {
        {16, {0, 0, 3, 3}, 0x1234},
        {16, {1, 1, 8, 2}, 0xABCD},
        {8, {0, 0, 1, 3}, 0x5A},
        {8, {1, 0, 4, 2}, 0x77},
        {8, {0, 1, 7, 3}, 0x10},
        {32, {2, 0, 4, 1}, 0x11223344},
        // Bits above the pixel's width never reach the picture.
        {8, {0, 0, 3, 1}, 0xAB5A},
        {16, {0, 0, 3, 1}, 0x12345678},
        // Three-byte pixels each take the value's low three bytes.
        {24, {1, 0, 3, 2}, 0x00A1B2C3},
        {24, {0, 2, 8, 3}, 0xFF102030},
    };
    for (const Case& c : cases) {
        Picture p(c.bits);
        DibFillRect(p.Pixels(), p.header, c.rect, c.value);
        const int bytesPerPixel = c.bits / 8;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 8 * bytesPerPixel; ++x) {
                const int px = x / bytesPerPixel;
                const bool inside = px >= c.rect.left && px < c.rect.right && y >= c.rect.top && y < c.rect.bottom;
                // Byte k of a pixel is the value shifted down by 8 * k, lowest byte first. For 24
                // bits, 0x00A1B2C3 is expected as C3, B2, A1 in each pixel, and the top byte is
                // dropped.
                const std::uint8_t expected = inside ? std::uint8_t(c.value >> (8 * (x % bytesPerPixel))) : 0xEE;
                ASSERT_EQ(p.Byte(x, y), expected) << "bits " << c.bits << " byte " << x << " row " << y;
            }
        }
        EXPECT_EQ(p.bytes.front(), 0xEE);
        EXPECT_EQ(p.bytes.back(), 0xEE);
    }
}

TEST_F(PrimitivesTest, DibFillRectOfNothingWritesNothingAndKeepsInsideThePicture) {
    // In order: no width, no height, left beyond right, and wholly above and left of the picture.
    // Each must leave the whole buffer, guards included, at 0xEE.
    for (Rect16 r : {Rect16{2, 2, 2, 3}, Rect16{2, 2, 5, 2}, Rect16{5, 1, 3, 2}, Rect16{-4, -4, -1, -1}}) {
        Picture p(16);
        DibFillRect(p.Pixels(), p.header, r, 0xFFFF);
        EXPECT_EQ(std::count(p.bytes.begin(), p.bytes.end(), 0xEE), std::ptrdiff_t(p.bytes.size()));
    }
    // A rect larger than the picture on every side has to be cut to it. Both bytes of the value
    // are equal, so the last byte of the last row shows that the fill reached the far corner,
    // while the guards show that it stopped there.
    Picture p(16);
    DibFillRect(p.Pixels(), p.header, Rect16{-5, -5, 100, 100}, 0x0101);
    EXPECT_EQ(p.bytes.front(), 0xEE);
    EXPECT_EQ(p.bytes.back(), 0xEE);
    EXPECT_EQ(p.Byte(15, 2), 0x01);
}

TEST_F(PrimitivesTest, PaletteIndexColourIsThePixelValueOnAFifteenBitBuffer) {
    CanvasSetDefaultDepth(15);
    Canvas c = Offscreen(8, 8);
    CanvasSetCurrent(c);
    // The top byte 0x01 marks a colour as a palette index. On this canvas the low 16 bits then go
    // into the pixel as they are, without any packing.
    FillRectColour(Rect16{2, 2, 4, 3}, 0x01007FFF);
    EXPECT_EQ(Pixel(c, 2, 2), 0x7FFF);
    EXPECT_EQ(Pixel(c, 3, 2), 0x7FFF);
    EXPECT_EQ(Pixel(c, 4, 2), 0);
    // A plain RGB colour is reduced to five bits a component: full red is 31 << 10, which is
    // 0x7C00.
    FillRectColour(Rect16{0, 0, 1, 1}, platform::RGB(255, 0, 0));
    EXPECT_EQ(Pixel(c, 0, 0), 0x7C00) << "RGB colours pack to the canvas's format";
    CanvasDestroy(&c);
}

TEST_F(PrimitivesTest, RgbColourOnAPaletteCanvasTakesTheNearestIndex) {
    const platform::PALETTEENTRY e[3] = {{0, 0, 0, 0}, {250, 0, 0, 0}, {0, 0, 250, 0}};
    const Palette p = platform::CreatePalette(0x300, 3, e);
    PaletteSetCurrent(p);
    Canvas c = Offscreen(4, 4, kCanvasFormat8 | kCanvasOffscreen);
    // Blue entry 2 is nearest: it differs by 10 in green and 50 in blue, while black differs by
    // 200 in blue alone.
    EXPECT_EQ(CanvasColourToIndex(c, platform::RGB(0, 10, 200)), 2);
    // An index colour is passed through without a look at the palette, which has just three
    // entries here.
    EXPECT_EQ(CanvasColourToIndex(c, 0x01000005), 5);
    // The last argument asks for an exact match. Red 250 is entry 1, but red 249 finds no equal
    // entry and gives 0 instead of the nearest one.
    EXPECT_EQ(PaletteColourToIndex(0, platform::RGB(250, 0, 0), 1), 1u);
    EXPECT_EQ(PaletteColourToIndex(0, platform::RGB(249, 0, 0), 1), 0u) << "not exact";
    // The palette is deselected before it is deleted below, and the next check needs the state
    // without a current palette.
    PaletteSetCurrent(0);
    EXPECT_EQ(PaletteColourToIndex(0, 0x00123456, 0), 0x00123456u) << "no palette: unchanged";
    CanvasDestroy(&c);
    platform::DeleteObject(p);
}

class PrimitivesOnStorage : public DisplayFixture, public ::testing::WithParamInterface<bool> {
protected:
    // DirectDraw has to be on before Offscreen is called, since that is when the canvas gets its
    // storage.
    void SetUp() override {
        DisplayFixture::SetUp();
        if (GetParam()) {
            UseDirectDraw();
        }
        // A canvas away from the global origin catches any mixing of local and global coordinates.
        canvas_ = Offscreen(32, 24);
        const Rect16 port{100, 200, 132, 224};
        CanvasSetPort(canvas_, &port);
        CanvasSetCurrent(canvas_);
    }
    void TearDown() override {
        CanvasDestroy(&canvas_);
        DisplayFixture::TearDown();
    }
    // Counts the pixels of the given value over the canvas's original port, in global coordinates,
    // or only those that also lie in the given rect. Comparing the two counts shows whether
    // anything landed outside the rect.
    int Count(std::uint16_t value, const Rect16* within = nullptr) {
        int n = 0;
        for (int y = 200; y < 224; ++y) {
            for (int x = 100; x < 132; ++x) {
                if (Pixel(canvas_, x, y) == value && (within == nullptr || (x >= within->left && x < within->right &&
                                                                            y >= within->top && y < within->bottom))) {
                    ++n;
                }
            }
        }
        return n;
    }
    Canvas canvas_ = 0;
};

TEST_P(PrimitivesOnStorage, FramesOfThinRects) {
    // A 4 x 3 frame has 12 pixels less the 2 inside, so 10. Where the rect is one pixel thick its
    // opposite sides fall on the same pixels and count once: 4 x 1 gives 4, not 8. A rect without
    // width or height draws nothing.
    struct Case {
        Rect16 rect;
        int pixels;
    } cases[] = {
        {{102, 202, 106, 205}, 10}, {{102, 202, 106, 203}, 4}, {{102, 202, 103, 206}, 4},
        {{102, 202, 103, 203}, 1},  {{102, 202, 102, 206}, 0}, {{102, 202, 108, 202}, 0},
    };
    for (const Case& c : cases) {
        // Wipes the previous case's frame, which would otherwise be counted again.
        FillRectColour(Rect16{100, 200, 132, 224}, 0x01000000);
        FrameRectColour(c.rect, 0x01000009);
        EXPECT_EQ(Count(9), c.pixels) << c.rect.left << "," << c.rect.top << "," << c.rect.right << ","
                                      << c.rect.bottom;
        EXPECT_EQ(Count(9, &c.rect), c.pixels) << "all inside the rect";
    }
}

TEST_P(PrimitivesOnStorage, NothingIsWrittenOutsideTheClip) {
    const Rect16 clip{110, 205, 120, 215};
    CanvasSetClip(canvas_, &clip);
    FillRectColour(Rect16{90, 190, 140, 230}, 0x01000001);
    EXPECT_EQ(Count(1), 100);
    EXPECT_EQ(Count(1, &clip), 100);
    // Rows 208 and 211 each cross the ten clip columns 110 to 119, while the side columns 105 and
    // 124 miss them.
    FrameRectColour(Rect16{105, 208, 125, 212}, 0x01000002);
    EXPECT_EQ(Count(2), 2 * 10) << "the rows cross the clip; the columns lie outside it";
    EXPECT_EQ(Count(2, &clip), Count(2));
    FrameRectIndex(Rect16{0, 0, 32, 24}, 3);
    EXPECT_EQ(Count(3), 0) << "the frame runs along the canvas's edges, outside the clip";
    // The Index calls take local coordinates and the Colour calls global ones. With the port at
    // (100, 200) this rect becomes {112, 207, 114, 209}, four pixels within the clip.
    FillRectIndex(Rect16{12, 7, 14, 9}, 4);
    EXPECT_EQ(Count(4, &clip), 4) << "local coordinates of the canvas";
}

TEST_P(PrimitivesOnStorage, LinesLeaveOutTheirEndPointAndKeepToTheClip) {
    DrawLineColour(100, 210, 110, 210, 0x01000005);
    EXPECT_EQ(Count(5), 10);
    EXPECT_EQ(Pixel(canvas_, 110, 210), 0);
    EXPECT_EQ(Pixel(canvas_, 100, 210), 5);
    const Rect16 clip{100, 200, 104, 224};
    CanvasSetClip(canvas_, &clip);
    // Only columns 100 to 103 of the line fall within the clip, hence 4.
    DrawLineColour(100, 220, 120, 220, 0x01000006);
    EXPECT_EQ(Count(6), 4);
}

TEST_P(PrimitivesOnStorage, LinesKeepToTheClipCutToThePort) {
    DrawLineColour(100, 201, 104, 201, 0x01000007); // the canvas's DC is in use before the clip changes
    const Rect16 port{100, 200, 116, 216};
    CanvasSetPort(canvas_, &port);
    // The clip reaches beyond the port on all sides, so the 16 x 16 port is the limit that counts.
    // The line would be 31 pixels long without it.
    const Rect16 wide{90, 190, 140, 230};
    CanvasSetClip(canvas_, &wide);
    DrawLineColour(100, 210, 131, 210, 0x01000008);
    EXPECT_EQ(Count(8), 16) << "no further than the port, as the fills";
    FillRectColour(wide, 0x01000009);
    EXPECT_EQ(Count(9), 16 * 16);
}

TEST_P(PrimitivesOnStorage, LineClipFollowsAPortChange) {
    DrawLineColour(100, 201, 104, 201, 0x01000007);
    const Rect16 corner{100, 200, 104, 204};
    // This clip is only 4 x 4, so if it outlived the port change the line below could not reach
    // its 20 pixels.
    CanvasSetClip(canvas_, &corner);
    const Rect16 atOrigin{0, 0, 32, 24};
    CanvasSetPort(canvas_, &atOrigin);
    DrawLineColour(0, 10, 20, 10, 0x01000005);
    const Rect16 back{100, 200, 132, 224};
    // Moving the port changes coordinates, not storage. It is put back because Count reads at
    // (100, 200), where the line's row 10 is now row 210.
    CanvasSetPort(canvas_, &back);
    EXPECT_EQ(Count(5), 20) << "the new port is the clip of lines too";
}

TEST_P(PrimitivesOnStorage, TwentyFourBitCanvasFillsWholePixelsWithinItsRows) {
    Canvas c = Offscreen(5, 2, kCanvasFormat24 | kCanvasOffscreen);
    const std::uint16_t bits = CanvasGetStorageBits(c);
    EXPECT_EQ(bits, GetParam() ? 24 : 32) << "a surface stores 3 bytes a pixel, a DIB section 4";
    CanvasSetCurrent(c);
    // The rect overhangs the five pixels of a row on both sides, so the fill must be cut to
    // columns 0 to 4.
    FillRectIndex(Rect16{-2, 0, 9, 2}, 0x1234);
    FillRectIndex(Rect16{0, 1, 2, 2}, 0x5678);
    void* pixels = nullptr;
    std::int32_t pitch = 0;
    ASSERT_EQ(CanvasLockPixels(c, &pixels, &pitch, nullptr, nullptr), 1);
    const int bytes = bits / 8;
    for (int y = 0; y < 2; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(pixels) + std::ptrdiff_t(y) * pitch;
        // The pitch may be negative, so its absolute value gives the row's length. The walk takes
        // in the bytes past the fifth pixel, which have to stay 0: a fill running on into the
        // padding would show there.
        for (int i = 0; i < std::abs(pitch); ++i) {
            const int x = i / bytes;
            const std::uint32_t value = x >= 5 ? 0 : (y == 1 && x < 2) ? 0x5678 : 0x1234;
            ASSERT_EQ(row[i], std::uint8_t(value >> (8 * (i % bytes)))) << "row " << y << " byte " << i;
        }
    }
    CanvasUnlockPixels(c);
    CanvasSetCurrent(canvas_);
    CanvasDestroy(&c);
}

INSTANTIATE_TEST_SUITE_P(Storage, PrimitivesOnStorage, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Surface" : "DibSection";
                         });

TEST_F(PrimitivesTest, WindowCanvasFillsThroughGdi) {
    Canvas w = WindowCanvas();
    CanvasSetCurrent(w);
    FillRectColour(Rect16{10, 10, 12, 11}, 0x01000321);
    FrameRectColour(Rect16{20, 20, 23, 23}, platform::RGB(255, 255, 255));
    EXPECT_EQ(ScreenPixel(10, 10), 0x0321);
    EXPECT_EQ(ScreenPixel(11, 10), 0x0321);
    EXPECT_EQ(ScreenPixel(12, 10), 0);
    // White on the 5-6-5 screen is made from five-bit components, so the lowest green bit stays
    // clear: 0xFFDF, not 0xFFFF.
    EXPECT_EQ(ScreenPixel(20, 20), 0xFFDF);
    EXPECT_EQ(ScreenPixel(21, 21), 0);
    CanvasDestroy(&w);
}

TEST_F(PrimitivesTest, WindowCanvasDrawsNothingOutsideItsClip) {
    Canvas w = WindowCanvas();
    CanvasSetCurrent(w);
    const Rect16 clip{100, 100, 110, 110};
    CanvasSetClip(w, &clip);
    FillRectColour(Rect16{90, 90, 105, 105}, 0x01000001);
    FrameRectColour(Rect16{95, 108, 130, 130}, 0x01000001);
    DrawLineColour(50, 102, 200, 102, 0x01000001);
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (ScreenPixel(x, y) != 0) {
                const bool in = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                ++(in ? inside : outside);
            }
        }
    }
    EXPECT_EQ(outside, 0);
    // The fill leaves 5 x 5 pixels. The frame adds row 108 across the clip's ten columns, its
    // other sides lying outside. The line at row 102 also crosses ten columns, but the fill
    // already covers five of them, so the total is 40.
    EXPECT_EQ(inside, 5 * 5 + 10 + 5) << "the fill's corner, the frame's top row, the line beside the fill";
    CanvasDestroy(&w);
}

} // namespace
