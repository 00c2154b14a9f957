/*
 * Checks the canvas layer over GDI and DirectDraw: creating each kind, reading pixels, copying,
 * clipping, coordinates, the stack of current canvases and palettes. Offscreen canvases are stored
 * either as DIB sections or, once UseDirectDraw has run, as surfaces, and the blit tests run over
 * both. Tests mostly fill a source with a pattern, copy it and compare pixels of the two canvases
 * or of the screen. Failures are seen through the recorded error list, and each test destroys the
 * canvases it made.
 */
#include "engine/display/canvas.h"

#include "display_fixture.h"
#include "platform/memory.h"

namespace {

using CanvasTest = DisplayFixture;

TEST_F(CanvasTest, KindsAboveThreeAreRefused) {
    for (std::uint16_t flags : {std::uint16_t(4), std::uint16_t(0x1FF), std::uint16_t(0xB004)}) {
        // A marker value: a bad kind is refused before the handle is touched and without an error,
        // unlike a failed creation, which zeroes the handle and records one.
        Canvas c = 0x1234;
        EXPECT_EQ(CanvasCreate(&c, (10 << 16) | 10, flags), 0);
        EXPECT_EQ(c, 0x1234u) << "nothing is written";
    }
    EXPECT_TRUE(RecordedErrors().empty());
}

TEST_F(CanvasTest, NullHandlesGiveNeutralAnswers) {
    EXPECT_EQ(CanvasGetKind(0), kCanvasNoKind);
    EXPECT_EQ(CanvasGetDepth(0), 0);
    EXPECT_EQ(CanvasGetDC(0), nullptr);
    // Without a canvas there is no origin to subtract, so the coordinate comes back as it went in.
    EXPECT_EQ(CanvasGlobalToLocalX(17, 0), 17);
    Rect16 r{1, 2, 3, 4};
    CanvasGetClip(&r, 0);
    EXPECT_EQ(r, (Rect16{1, 2, 3, 4}));
    // A handle that is not a canvas is not read as one.
    MemHandle other = MemHandleAlloc(256);
    EXPECT_EQ(CanvasGetKind(other), kCanvasNoKind);
    MemHandleFree(&other);
}

TEST_F(CanvasTest, DepthFollowsTheFormatCode) {
    struct Case {
        std::uint16_t flags;
        // The first entry has no format code and takes the default depth, 16 here.
        std::uint16_t depth;
    } cases[] = {{0x0002, 16},
                 {kCanvasFormat24 | 2, 24},
                 {kCanvasFormat16 | 2, 16},
                 {kCanvasFormat15 | 2, 15},
                 {kCanvasFormat8 | 2, 8},
                 {kCanvasFormat4 | 2, 4},
                 {kCanvasFormat1 | 2, 1}};
    for (const Case& c : cases) {
        Canvas canvas = Offscreen(8, 8, c.flags);
        EXPECT_EQ(CanvasGetDepth(canvas), c.depth) << std::hex << c.flags;
        CanvasDestroy(&canvas);
    }
}

TEST_F(CanvasTest, UnknownFormatCodeCannotMakeAnOffscreenCanvas) {
    Canvas canvas = 7;
    // Format code 5 has no pixel format behind it. The kind is valid, so creation starts, fails,
    // clears the handle and records one error.
    EXPECT_EQ(CanvasCreate(&canvas, (8 << 16) | 8, 0x5002), 0);
    EXPECT_EQ(canvas, 0u);
    ASSERT_EQ(RecordedErrors().size(), 1u);
    EXPECT_EQ(RecordedErrors()[0].category, kErrorCanvas);
    EXPECT_EQ(RecordedErrors()[0].code, kCanvasErrCreate);
}

TEST_F(CanvasTest, DefaultDepthChangesWhatAnExistingCanvasReports) {
    Canvas canvas = Offscreen(4, 4);
    EXPECT_EQ(CanvasGetDepth(canvas), 16);
    // A canvas made without a format code does not store a depth; it is looked up at each
    // question, so the new default shows at once.
    CanvasSetDefaultDepth(15);
    EXPECT_EQ(CanvasGetDepth(canvas), 15);
    CanvasDestroy(&canvas);
    EXPECT_EQ(canvas, 0u);
}

TEST_F(CanvasTest, PackRgbByDepth) {
    // Each channel is 5 bits. At 15 bits, 1, 2, 3 packs as 1 << 10 | 2 << 5 | 3 = 0x0443. At 16
    // bits green moves up one more and its lowest bit stays 0, so 1 << 11 | 2 << 6 | 3 = 0x0883
    // and full white is 0xFFDF, not 0xFFFF. Depth 8 has no packed form and answers 0.
    struct Case {
        std::uint16_t flags;
        std::uint16_t r, g, b;
        std::uint16_t packed;
    } cases[] = {
        {kCanvasFormat15 | 2, 31, 31, 31, 0x7FFF}, {kCanvasFormat16 | 2, 31, 31, 31, 0xFFDF},
        {kCanvasFormat15 | 2, 1, 2, 3, 0x0443},    {kCanvasFormat16 | 2, 1, 2, 3, 0x0883},
        {kCanvasFormat8 | 2, 31, 31, 31, 0},
    };
    for (const Case& c : cases) {
        Canvas canvas = Offscreen(2, 2, c.flags);
        EXPECT_EQ(CanvasPackRgb(canvas, c.r, c.g, c.b), c.packed) << std::hex << c.flags;
        CanvasDestroy(&canvas);
    }
}

TEST_F(CanvasTest, DibSectionLocksToItsLastStoredRowWithNegativePitch) {
    Canvas canvas = Offscreen(5, 3);
    void* pixels = nullptr;
    std::int32_t pitch = 0;
    std::uint16_t depth = 0;
    Rect16 local;
    ASSERT_EQ(CanvasLockPixels(canvas, &pixels, &pitch, &depth, &local), 1);
    CanvasUnlockPixels(canvas);
    // Rows of a 16-bit DIB whose width is rounded up to 8 pixels.
    EXPECT_EQ(pitch, -16);
    EXPECT_EQ(depth, 16);
    EXPECT_EQ(local, (Rect16{0, 0, 5, 3}));
    // The top row of the picture is stored last: two rows below it in storage lies the DIB's start.
    platform::HDC dc = CanvasGetDC(canvas);
    // The check relies on the palette index of this brush arriving as the raw 16-bit pixel value.
    platform::HBRUSH brush = platform::CreateSolidBrush(platform::PALETTEINDEX(0x4321));
    platform::RECT top{0, 0, 5, 1};
    platform::FillRect(dc, &top, brush);
    platform::DeleteObject(brush);
    std::uint16_t v;
    std::memcpy(&v, pixels, 2);
    EXPECT_EQ(v, 0x4321);
    // Two steps of -16 lead from the top row to the third and last one, which the fill did not
    // touch.
    std::memcpy(&v, static_cast<std::uint8_t*>(pixels) + 2 * pitch, 2);
    EXPECT_EQ(v, 0) << "the bottom row";
    CanvasDestroy(&canvas);
}

TEST_F(CanvasTest, SurfaceLocksToItsFirstRowWithPositivePitch) {
    // This must come before the canvas is created, since the storage is chosen at creation.
    UseDirectDraw();
    Canvas canvas = Offscreen(5, 3);
    void* pixels = nullptr;
    std::int32_t pitch = 0;
    std::uint16_t depth = 0;
    Rect16 local;
    ASSERT_EQ(CanvasLockPixels(canvas, &pixels, &pitch, &depth, &local), 1);
    CanvasUnlockPixels(canvas);
    EXPECT_GT(pitch, 0);
    // The pitch of a surface is up to the driver, so only its sign and its alignment to 4 bytes
    // are checked.
    EXPECT_EQ(pitch % 4, 0);
    EXPECT_EQ(depth, 16);
    // Through a DC on the same surface, row 0 is the first row at the pointer.
    platform::HDC dc = CanvasGetDC(canvas);
    platform::HBRUSH brush = platform::CreateSolidBrush(platform::PALETTEINDEX(0x1111));
    platform::RECT top{0, 0, 5, 1};
    platform::FillRect(dc, &top, brush);
    platform::DeleteObject(brush);
    std::uint16_t v;
    std::memcpy(&v, pixels, 2);
    EXPECT_EQ(v, 0x1111);
    CanvasDestroy(&canvas);
}

TEST_F(CanvasTest, NonOffscreenCanvasesGiveNoPixels) {
    Canvas window = WindowCanvas();
    // A value other than null, so a result written by mistake would not pass for an untouched one.
    // The other results may be null when they are not wanted.
    void* pixels = reinterpret_cast<void*>(1);
    EXPECT_EQ(CanvasLockPixels(window, &pixels, nullptr, nullptr, nullptr), 0);
    CanvasDestroy(&window);
}

// Runs each blit test twice, with false for DIB sections and true for surfaces; both must give the
// same pixels.
class CanvasBlitTest : public DisplayFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        if (GetParam()) {
            UseDirectDraw();
        }
    }
};

TEST_P(CanvasBlitTest, HalfClippedBlitShiftsTheSource) {
    Canvas src = Offscreen(16, 16);
    Canvas dst = Offscreen(16, 16);
    Pattern(src);
    const Rect16 clip{4, 4, 16, 16};
    CanvasSetClip(dst, &clip);
    CanvasBeginBlit(dst, src, 0);
    // The target 2..6 is cut to 4..6 by the clip. The source start moves by the same 2, from 8 to
    // 10, so the picture does not slide.
    EXPECT_NE(CanvasBlitRect(2, 2, 4, 4, 8, 8), 0);
    // This rectangle ends at 4, which is exactly where the clip begins; edges are exclusive, so
    // nothing is left to copy.
    EXPECT_EQ(CanvasBlitRect(0, 0, 4, 4, 8, 8), 0) << "wholly outside the clip";
    CanvasEndBlit();
    EXPECT_EQ(Pixel(dst, 3, 3), 0);
    EXPECT_EQ(Pixel(dst, 4, 4), Pixel(src, 10, 10));
    EXPECT_EQ(Pixel(dst, 5, 5), Pixel(src, 11, 11));
    EXPECT_EQ(Pixel(dst, 6, 6), 0);
    CanvasDestroy(&src);
    CanvasDestroy(&dst);
}

TEST_P(CanvasBlitTest, SourceRectIsCutToTheSourceBounds) {
    Canvas src = Offscreen(8, 8);
    Canvas dst = Offscreen(16, 16);
    Pattern(src);
    CanvasBeginBlit(dst, src, 0);
    // The source starts at -2, so two rows and columns are cut and the target moves from 4 to 6.
    // The remaining 4 x 4 pixels end at 9.
    EXPECT_NE(CanvasBlitRect(4, 4, 6, 6, -2, -2), 0);
    CanvasEndBlit();
    EXPECT_EQ(Pixel(dst, 5, 5), 0) << "no source there";
    EXPECT_EQ(Pixel(dst, 6, 6), Pixel(src, 0, 0));
    EXPECT_EQ(Pixel(dst, 9, 9), Pixel(src, 3, 3));
    CanvasDestroy(&src);
    CanvasDestroy(&dst);
}

TEST_P(CanvasBlitTest, CopiesUseGlobalCoordinatesOfEachCanvas) {
    Canvas src = Offscreen(8, 8);
    Canvas dst = Offscreen(8, 8);
    const Rect16 port{100, 50, 108, 58};
    // Set before the pattern is drawn, because from here on the source is addressed from (100, 50)
    // by Pixel as well.
    CanvasSetPort(src, &port);
    Pattern(src);
    // The source rectangle is in the source's own coordinates and the target point in the
    // target's. It is 2 x 2, so (4, 4) stays empty.
    CanvasCopyRectAt(dst, 2, 2, src, Rect16{101, 51, 103, 53});
    EXPECT_EQ(Pixel(dst, 2, 2), Pixel(src, 101, 51));
    EXPECT_EQ(Pixel(dst, 3, 3), Pixel(src, 102, 52));
    EXPECT_EQ(Pixel(dst, 4, 4), 0);
    CanvasDestroy(&src);
    CanvasDestroy(&dst);
}

TEST_P(CanvasBlitTest, CopyClippedMovesTheDestinationByWhatWasCut) {
    Canvas src = Offscreen(8, 8);
    Canvas dst = Offscreen(16, 16);
    Pattern(src);
    const Rect16 wanted{-2, -3, 4, 4};
    // Cutting the rectangle to the source removes 2 columns and 3 rows, so the first pixel lands
    // at 5 + 2 = 7 and 5 + 3 = 8.
    CanvasCopyClipped(dst, 5, 5, src, &wanted);
    EXPECT_EQ(Pixel(dst, 7, 8), Pixel(src, 0, 0));
    EXPECT_EQ(Pixel(dst, 6, 8), 0);
    CanvasDestroy(&src);
    CanvasDestroy(&dst);
}

INSTANTIATE_TEST_SUITE_P(Storage, CanvasBlitTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Surface" : "DibSection";
                         });

TEST_F(CanvasTest, StretchedCopyGoesThroughGdi) {
    Canvas src = Offscreen(2, 2);
    Canvas dst = Offscreen(4, 4);
    Pattern(src);
    // Each source pixel becomes a 2 x 2 block, so (1, 1) still shows source (0, 0) and (3, 2)
    // shows source (1, 1).
    EXPECT_EQ(CanvasCopyRect(dst, 0, 0, 4, 4, src, 0, 0, 2, 2), 1);
    EXPECT_EQ(Pixel(dst, 1, 1), Pixel(src, 0, 0));
    EXPECT_EQ(Pixel(dst, 3, 2), Pixel(src, 1, 1));
    CanvasDestroy(&src);
    CanvasDestroy(&dst);
}

TEST_F(CanvasTest, TwoWindowCanvasesCopyNothing) {
    Canvas a = WindowCanvas();
    Canvas b = WindowCanvas();
    FillScreen(0x0F0F);
    // Taken after the fill, so the sum stands for a known screen; the plain copy and the blit must
    // both leave it unchanged.
    const std::uint32_t before = platform::DisplayTestScreenChecksum();
    CanvasCopyRect(a, 0, 0, 10, 10, b, 100, 100, 10, 10);
    CanvasBeginBlit(a, b, 0);
    EXPECT_EQ(CanvasBlitRect(0, 0, 10, 10, 20, 20), 0);
    CanvasEndBlit();
    EXPECT_EQ(platform::DisplayTestScreenChecksum(), before);
    CanvasDestroy(&a);
    CanvasDestroy(&b);
}

TEST_F(CanvasTest, OffscreenToWindowReachesTheScreenByEitherPath) {
    // The order matters, since DirectDraw stays on for the rest of the test. The canvases are made
    // inside the loop so that the second pass gets surfaces.
    for (bool direct : {false, true}) {
        if (direct) {
            UseDirectDraw();
        }
        Canvas window = WindowCanvas();
        Canvas buffer = Offscreen(640, 480);
        Pattern(buffer);
        CanvasCopyRectAt(window, 10, 20, buffer, Rect16{10, 20, 30, 40});
        EXPECT_EQ(ScreenPixel(10, 20), Pixel(buffer, 10, 20)) << direct;
        // The last pixel of the copied area, since the right and bottom edges 30 and 40 are
        // exclusive.
        EXPECT_EQ(ScreenPixel(29, 39), Pixel(buffer, 29, 39)) << direct;
        CanvasDestroy(&buffer);
        CanvasDestroy(&window);
    }
}

TEST_F(CanvasTest, StackNestsSixteenDeep) {
    Canvas a = Offscreen(2, 2);
    Canvas b = Offscreen(2, 2);
    CanvasSetCurrent(a);
    // A push answers the canvas that was current before it, while 0 means the push was refused.
    EXPECT_EQ(CanvasPush(b), a);
    EXPECT_EQ(CanvasGetCurrent(), b);
    EXPECT_EQ(CanvasPop(), b) << "answers the canvas it leaves";
    EXPECT_EQ(CanvasGetCurrent(), a);
    EXPECT_EQ(CanvasPop(), 0u) << "empty stack";
    EXPECT_EQ(CanvasGetCurrent(), a);
    for (int i = 0; i < kCanvasStackDepth; ++i) {
        CanvasPush(i % 2 ? a : b);
    }
    const Canvas top = CanvasGetCurrent();
    // The canvas that is not on top is pushed, so a refused push that still changed the current
    // canvas would be noticed.
    EXPECT_EQ(CanvasPush(a == top ? b : a), 0u) << "the 17th push is refused";
    EXPECT_EQ(CanvasGetCurrent(), top);
    for (int i = 0; i < kCanvasStackDepth; ++i) {
        CanvasPop();
    }
    EXPECT_EQ(CanvasGetCurrent(), a);
    CanvasDestroy(&a);
    CanvasDestroy(&b);
    // Destroying the current canvas clears it, and no dangling handle remains.
    EXPECT_EQ(CanvasGetCurrent(), 0u);
}

TEST_F(CanvasTest, PortMovesTheBoundsAndCoordinatesFollow) {
    Canvas c = Offscreen(20, 10);
    const Rect16 port{5, 6, 15, 16};
    CanvasSetPort(c, &port);
    Rect16 bounds, clip;
    CanvasGetBounds(&bounds, c);
    CanvasGetClip(&clip, c);
    // The port moves the origin but not the size: 20 x 10 starting at (5, 6) ends at (25, 16). The
    // clip, by contrast, becomes the port itself.
    EXPECT_EQ(bounds, (Rect16{5, 6, 25, 16}));
    EXPECT_EQ(clip, port);
    Point16 p{7, 9};
    CanvasGlobalToLocalPoint(&p, c);
    // 7 - 5 = 2 and 9 - 6 = 3; the way back must restore the point exactly.
    EXPECT_EQ(p, (Point16{2, 3}));
    CanvasLocalToGlobalPoint(&p, c);
    EXPECT_EQ(p, (Point16{7, 9}));
    Rect16 r{5, 6, 6, 7};
    CanvasGlobalToLocalRect(&r, c);
    EXPECT_EQ(r, (Rect16{0, 0, 1, 1}));
    // Null takes the port away, and the bounds start at (0, 0) again.
    CanvasSetPort(c, nullptr);
    CanvasGetBounds(&bounds, c);
    EXPECT_EQ(bounds, (Rect16{0, 0, 20, 10}));
    CanvasDestroy(&c);
}

TEST_F(CanvasTest, ClipIsCutToThePortAndEmptyRectsChangeNothing) {
    Canvas c = Offscreen(20, 10);
    const Rect16 wide{-5, 2, 100, 8};
    CanvasSetClip(c, &wide);
    Rect16 clip;
    CanvasGetClip(&clip, c);
    EXPECT_EQ(clip, (Rect16{0, 2, 20, 8}));
    // Left equals right, so the rectangle is empty. It is ignored and the former clip stays, so an
    // empty rectangle cannot be used to block drawing.
    const Rect16 empty{4, 4, 4, 9};
    CanvasSetClip(c, &empty);
    CanvasGetClip(&clip, c);
    EXPECT_EQ(clip, (Rect16{0, 2, 20, 8}));
    CanvasSetClip(c, nullptr);
    CanvasGetClip(&clip, c);
    EXPECT_EQ(clip, (Rect16{0, 0, 20, 10}));
    CanvasDestroy(&c);
}

TEST_F(CanvasTest, WindowCanvasClipComesFromItsDc) {
    Canvas w = WindowCanvas(800, 600);
    Rect16 clip;
    CanvasGetClip(&clip, w);
    EXPECT_EQ(clip, (Rect16{0, 0, 640, 480})) << "the DC cannot draw past the screen";
    const Rect16 part{10, 10, 50, 60};
    CanvasSetClip(w, &part);
    CanvasGetClip(&clip, w);
    EXPECT_EQ(clip, part);
    Rect16 bounds;
    CanvasGetBounds(&bounds, w);
    // The bounds keep the full size of the window even where it reaches past the 640 x 480 screen;
    // only the clip is limited.
    EXPECT_EQ(bounds, (Rect16{0, 0, 800, 600}));
    CanvasDestroy(&w);
}

TEST_F(CanvasTest, MemoryCanvasesOfScreenAndMonoFormat) {
    Canvas colour = 0, mono = 0;
    // The size is packed with the height in the high half and the width in the low half, so this
    // is 6 wide and 4 high.
    ASSERT_EQ(CanvasCreate(&colour, (4 << 16) | 6, kCanvasMemory), 1);
    ASSERT_EQ(CanvasCreate(&mono, (4 << 16) | 6, kCanvasFormat1 | kCanvasMemory), 1);
    EXPECT_EQ(CanvasGetKind(colour), kCanvasMemory);
    EXPECT_EQ(CanvasGetDepth(mono), 1);
    Rect16 bounds;
    CanvasGetBounds(&bounds, colour);
    EXPECT_EQ(bounds, (Rect16{0, 0, 6, 4}));
    CanvasDestroy(&colour);
    CanvasDestroy(&mono);
}

TEST_F(CanvasTest, DeviceCanvasOpensTheDisplay) {
    // For this kind the value argument is not a size but the address of an array of four strings,
    // passed as an integer.
    const char* names[4] = {"DISPLAY", nullptr, nullptr, nullptr};
    Canvas c = 0;
    ASSERT_EQ(CanvasCreate(&c, reinterpret_cast<std::uintptr_t>(names), kCanvasDevice), 1);
    Rect16 bounds;
    CanvasGetBounds(&bounds, c);
    EXPECT_EQ(bounds, (Rect16{0, 0, 640, 480}));
    CanvasDestroy(&c);
    const char* printer[4] = {"WINSPOOL", "printer", nullptr, nullptr};
    EXPECT_EQ(CanvasCreate(&c, reinterpret_cast<std::uintptr_t>(printer), kCanvasDevice), 0);
    ASSERT_EQ(RecordedErrors().size(), 1u);
    EXPECT_EQ(RecordedErrors()[0].code, kCanvasErrCreate);
}

TEST_F(CanvasTest, MissingRecordMemoryIsReportedByKind) {
    struct Case {
        std::uint16_t flags;
        std::uint16_t code;
    } cases[] = {{kCanvasMemory, kCanvasErrMemory}, {kCanvasOffscreen, kCanvasErrCreate}};
    // The same failed allocation is reported as a memory error for a memory canvas but as a
    // creation error for an offscreen one.
    for (const Case& c : cases) {
        RecordedErrors().clear();
        platform::MovableFailNext(1);
        Canvas canvas = 9;
        EXPECT_EQ(CanvasCreate(&canvas, (4 << 16) | 4, c.flags), 0);
        // Turns the failure off again, so one that was not used up cannot hit a later allocation.
        platform::MovableFailNext(0);
        EXPECT_EQ(canvas, 0u);
        ASSERT_EQ(RecordedErrors().size(), 1u);
        EXPECT_EQ(RecordedErrors()[0].category, kErrorCanvas);
        EXPECT_EQ(RecordedErrors()[0].code, c.code);
    }
}

TEST_F(CanvasTest, FailedSurfaceStepsLeaveNothingBehind) {
    UseDirectDraw();
    std::uint32_t handles = 0;
    // The baseline is taken after DirectDraw is running, so the handles it needs do not count as a
    // leak.
    MemHandleUsage(&handles, nullptr, nullptr);
    // Each round breaks a later step of making a surface, so what the earlier steps had built must
    // be released again.
    for (auto point : {platform::DisplayFailPoint::CreateSurface, platform::DisplayFailPoint::GetSurfaceDesc,
                       platform::DisplayFailPoint::Lock}) {
        RecordedErrors().clear();
        platform::DisplayTestFailNext(point);
        Canvas c = 5;
        EXPECT_EQ(CanvasCreate(&c, (8 << 16) | 8, kCanvasOffscreen), 0);
        EXPECT_EQ(c, 0u);
        ASSERT_EQ(RecordedErrors().size(), 1u);
        EXPECT_EQ(RecordedErrors()[0].code, kCanvasErrCreate);
        std::uint32_t now = 0;
        MemHandleUsage(&now, nullptr, nullptr);
        EXPECT_EQ(now, handles);
    }
    EXPECT_EQ(platform::DisplayTestLiveSurfaces(), 1u) << "only the primary";
}

TEST_F(CanvasTest, ReplacePaletteTouchesTheKindsAsked) {
    const platform::PALETTEENTRY e[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    // The two palettes have equal contents, so the checks can tell them apart by handle only.
    const Palette oldPalette = platform::CreatePalette(0x300, 2, e);
    const Palette newPalette = platform::CreatePalette(0x300, 2, e);
    // Set before the canvases are created, because they take the palette that is current at that
    // moment.
    PaletteSetCurrent(oldPalette);
    Canvas window = WindowCanvas();
    Canvas offscreen = Offscreen(4, 4);
    EXPECT_EQ(CanvasGetPalette(window), oldPalette);
    EXPECT_EQ(CanvasGetPalette(offscreen), oldPalette);
    // Neither canvas is of the memory kind, so nothing is replaced and the answer is 0. An
    // offscreen canvas does not count as one.
    EXPECT_EQ(CanvasReplacePalette(oldPalette, newPalette, kCanvasWhichMemory), 0);
    EXPECT_EQ(CanvasReplacePalette(oldPalette, newPalette, kCanvasWhichWindow), 1);
    EXPECT_EQ(CanvasGetPalette(window), newPalette);
    EXPECT_EQ(CanvasGetPalette(offscreen), oldPalette);
    // The window already has the new palette, so only the offscreen canvas still matches the old
    // one.
    EXPECT_EQ(CanvasReplacePalette(oldPalette, newPalette, kCanvasWhichAll), 1);
    EXPECT_EQ(CanvasGetPalette(offscreen), newPalette);
    PaletteSetCurrent(0);
    // Realizing hands the current palette, now none, to the window, whatever it had before.
    EXPECT_EQ(CanvasRealizeAll(), 1);
    EXPECT_EQ(CanvasGetPalette(window), 0u);
    CanvasDestroy(&window);
    CanvasDestroy(&offscreen);
    // The palettes go last, since GDI objects should not be deleted while they are still selected
    // into a device context.
    platform::DeleteObject(oldPalette);
    platform::DeleteObject(newPalette);
}

TEST_F(CanvasTest, MemoryCanvasTakesTheCurrentPaletteAndItsReplacement) {
    const platform::PALETTEENTRY e[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    const Palette first = platform::CreatePalette(0x300, 2, e);
    const Palette second = platform::CreatePalette(0x300, 2, e);
    PaletteSetCurrent(first);
    Canvas memory = 0;
    ASSERT_EQ(CanvasCreate(&memory, (4 << 16) | 4, kCanvasMemory), 1);
    EXPECT_EQ(CanvasGetPalette(memory), first);
    // Here the memory kind does match, the counterpart to the offscreen canvas that the same
    // request passes over in the test before.
    EXPECT_EQ(CanvasReplacePalette(first, second, kCanvasWhichMemory), 1);
    EXPECT_EQ(CanvasGetPalette(memory), second);
    PaletteSetCurrent(0);
    CanvasDestroy(&memory);
    platform::DeleteObject(first);
    platform::DeleteObject(second);
}

} // namespace
