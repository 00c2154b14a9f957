/*
 * Checks how the back buffer reaches the window: presenting all or part of it, flushing the dirty
 * rectangles, and painting the margins around the picture. Each test fills the back buffer with a
 * pattern or the screen with one value, runs a single operation and then compares or counts screen
 * pixels. The screen code gets its window canvas and reports caret rectangles through two hooks,
 * which share state with the tests through file-level variables. The present tests run both
 * through GDI and through DirectDraw.
 */
#include "engine/display/screen.h"

#include <vector>

#include "display_fixture.h"
#include "engine/display/primitives.h"

namespace {

// The hooks are plain functions without a context argument, so what they return or record has to
// live at file level. SetUp clears it because it outlasts a single test.
Canvas g_window = 0;
Canvas WindowCanvasHook() {
    return g_window;
}
std::vector<Rect16> g_caret;
void CaretHook(const Rect16& rect) {
    g_caret.push_back(rect);
}

class ScreenTest : public DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        g_window = 0;
        g_caret.clear();
        ScreenSetWindowHooks(WindowCanvasHook, CaretHook);
    }
    // ScreenReset comes first, while the window canvas still exists, and the base fixture is torn
    // down last because the canvas is destroyed before it.
    void TearDown() override {
        ScreenReset();
        CanvasDestroy(&g_window);
        DisplayFixture::TearDown();
    }
    // The screen of the given client size, a window canvas over it and the back buffer.
    void Start(std::int16_t clientWidth, std::int16_t clientHeight, bool directDraw) {
        // The display mode is set to the client's size first, then DirectDraw is started if
        // wanted, and only then are the canvases made. The screen rect stays 640 x 480 whatever
        // the client size, so an 800 x 600 client has a margin 160 wide on the right and 120 high
        // at the bottom.
        platform::DisplayTestSetModes(
            {platform::DisplayModeInfo{std::uint32_t(clientWidth), std::uint32_t(clientHeight)}});
        if (directDraw) {
            UseDirectDraw(std::uint16_t(clientWidth), std::uint16_t(clientHeight));
        }
        SetScreenRect(Rect16{0, 0, 640, 480});
        g_window = WindowCanvas(clientWidth, clientHeight);
        // Success is 0 here, unlike the create calls that return 1.
        ASSERT_EQ(BackBufferCreate(), 0);
    }
    // Stops at the first difference, so that a failed copy reports one position instead of
    // thousands.
    static bool ScreenEqualsBackBuffer(const Rect16& area) {
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                if (ScreenPixel(x, y) != Pixel(GetBackBuffer(), x, y)) {
                    ADD_FAILURE() << "differs at " << x << "," << y;
                    return false;
                }
            }
        }
        return true;
    }
    static int CountScreen(const Rect16& area, std::uint16_t value) {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                n += ScreenPixel(x, y) == value;
            }
        }
        return n;
    }
};

TEST_F(ScreenTest, BackBufferCoversTheScreenRectAndStartsBlack) {
    Start(640, 480, false);
    Rect16 port;
    CanvasGetPort(&port, GetBackBuffer());
    EXPECT_EQ(port, (Rect16{0, 0, 640, 480}));
    // The pattern overwrites the buffer first, so the black corners below must come from the
    // clear.
    Pattern(GetBackBuffer());
    BackBufferClear();
    EXPECT_EQ(Pixel(GetBackBuffer(), 0, 0), 0);
    EXPECT_EQ(Pixel(GetBackBuffer(), 639, 479), 0);
    EXPECT_EQ(CanvasGetCurrent(), 0u) << "the previous canvas is current again";
}

class ScreenPresentTest : public ScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ScreenPresentTest, PresentMakesTheScreenEqualTheBackBuffer) {
    Start(640, 480, GetParam());
    Pattern(GetBackBuffer());
    ScreenPresent(nullptr);
    EXPECT_TRUE(ScreenEqualsBackBuffer(Rect16{0, 0, 640, 480}));
    // The caret hook is called once for each present, with the rect that was copied. A null rect
    // stands for the whole screen rect.
    ASSERT_EQ(g_caret.size(), 1u);
    EXPECT_EQ(g_caret[0], (Rect16{0, 0, 640, 480}));
}

TEST_P(ScreenPresentTest, PresentOfARectCopiesOnlyThatRectAndGivesTheClipBack) {
    Start(640, 480, GetParam());
    Pattern(GetBackBuffer());
    // This clip does not touch the presented rect at all. The copy succeeds only if the present
    // sets the window's clip aside, and the last check shows that it is put back afterwards.
    const Rect16 windowClip{0, 0, 100, 100};
    CanvasSetClip(g_window, &windowClip);
    const Rect16 part{200, 100, 260, 130};
    ScreenPresent(&part);
    EXPECT_TRUE(ScreenEqualsBackBuffer(part));
    EXPECT_EQ(ScreenPixel(199, 100), 0);
    EXPECT_EQ(ScreenPixel(260, 129), 0);
    Rect16 clip;
    CanvasGetClip(&clip, g_window);
    EXPECT_EQ(clip, windowClip);
}

TEST_P(ScreenPresentTest, DirtyListFlushCopiesTheDirtyRectsToTheWindow) {
    Start(640, 480, GetParam());
    ASSERT_EQ(ScreenDirtyListCreate(32), 1);
    // Creating the screen's list also makes it the current one, which is why DirtyRectAdd below
    // needs no further setup.
    EXPECT_EQ(DirtyRectGetCurrent(), ScreenDirtyList());
    Pattern(GetBackBuffer());
    DirtyRectAdd(Rect16{10, 10, 20, 20});
    DirtyRectAdd(Rect16{300, 200, 310, 204});
    DirtyRectFlush();
    // Dirty rects are widened to multiples of four pixels across, but not down: 10 to 20 becomes 8
    // to 20, and 300 to 310 becomes 300 to 312.
    EXPECT_TRUE(ScreenEqualsBackBuffer(Rect16{8, 10, 20, 20}));
    EXPECT_TRUE(ScreenEqualsBackBuffer(Rect16{300, 200, 312, 204}));
    // Everything but the two widened rects, 120 and 48 pixels, must still be 0. The count also
    // relies on the pattern having no 0 pixel within them.
    EXPECT_EQ(CountScreen(Rect16{0, 0, 640, 480}, 0), 640 * 480 - 12 * 10 - 12 * 4);
}

INSTANTIATE_TEST_SUITE_P(Path, ScreenPresentTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "DirectDraw" : "Gdi"; });

TEST_F(ScreenTest, BordersOfAnEightHundredClientAroundTheScreenRect) {
    Start(800, 600, false);
    FillScreen(0x1234);
    ScreenPaintBorders(nullptr, 0);
    EXPECT_EQ(CountScreen(Rect16{640, 0, 800, 480}, 0), 160 * 480);
    EXPECT_EQ(CountScreen(Rect16{0, 480, 800, 600}, 0), 800 * 120);
    EXPECT_EQ(CountScreen(Rect16{0, 0, 640, 480}, 0x1234), 640 * 480) << "the picture is left alone";
    // With the flag set the picture's area is painted too, so the whole client turns black.
    ScreenPaintBorders(nullptr, 1);
    EXPECT_EQ(CountScreen(Rect16{0, 0, 800, 600}, 0), 800 * 600);
}

TEST_F(ScreenTest, BordersKeepToTheirRectAndAnExactClientHasNone) {
    Start(800, 600, false);
    FillScreen(0x1234);
    // This rect lies wholly in the bottom margin, below row 480, so all of its 400 pixels are
    // painted and nothing else.
    const Rect16 only{700, 500, 720, 520};
    ScreenPaintBorders(&only, 0);
    EXPECT_EQ(CountScreen(Rect16{0, 0, 800, 600}, 0), 20 * 20);
    Rect16 clip;
    CanvasGetClip(&clip, g_window);
    EXPECT_EQ(clip, (Rect16{0, 0, 800, 600})) << "the clip is given back";
}

TEST_F(ScreenTest, ExactClientHasNoMargins) {
    Start(640, 480, false);
    FillScreen(0x1234);
    ScreenPaintBorders(nullptr, 0);
    EXPECT_EQ(CountScreen(Rect16{0, 0, 640, 480}, 0x1234), 640 * 480);
}

TEST_F(ScreenTest, WithoutAWindowCanvasNothingIsCopied) {
    // Start is not used here because it would create a window canvas. The checksum covers the
    // screen before and after both copy calls.
    ScreenSetWindowHooks(nullptr, nullptr);
    SetScreenRect(Rect16{0, 0, 640, 480});
    ASSERT_EQ(BackBufferCreate(), 0);
    Pattern(GetBackBuffer());
    const std::uint32_t before = platform::DisplayTestScreenChecksum();
    ScreenPresent(nullptr);
    ScreenCopyToWindow(nullptr);
    EXPECT_EQ(platform::DisplayTestScreenChecksum(), before);
}

TEST_F(ScreenTest, ScreenFillRectDrawsOnTheWindow) {
    Start(640, 480, false);
    const Rect16 r{4, 4, 8, 6};
    ScreenFillRect(&r, 0x01000ABC);
    EXPECT_EQ(CountScreen(Rect16{0, 0, 640, 480}, 0x0ABC), 8);
}

TEST_F(ScreenTest, SmallerBackBufferIsCopiedOnlyWhereItExists) {
    platform::DisplayTestSetModes({platform::DisplayModeInfo{640, 480}});
    // The back buffer takes the size of the screen rect, here 320 x 200, while the window is
    // larger. Column 320 is the first one without a source pixel and has to stay 0.
    SetScreenRect(Rect16{0, 0, 320, 200});
    g_window = WindowCanvas(640, 480);
    ASSERT_EQ(BackBufferCreate(), 0);
    Pattern(GetBackBuffer());
    ScreenCopyToWindow(nullptr);
    EXPECT_TRUE(ScreenEqualsBackBuffer(Rect16{0, 0, 320, 200}));
    EXPECT_EQ(ScreenPixel(320, 0), 0);
}

} // namespace
