/*
 * Tests the list of screen areas that need redrawing: how added rects are widened, cut and merged,
 * and what a flush does with them. The calls that add and flush take no handle and work on the
 * current list, so a list has to be created and selected first. Rects wait in two sets: those from
 * DirtyRectAdd are drawn at two flushes, those from DirtyRectAddOnce at one. A flush hands the
 * rects to a draw and a present procedure, or copies the buffer canvas to the screen canvas when
 * neither is set.
 */
#include "engine/display/dirty_rect_list.h"

#include <vector>

#include "display_fixture.h"

namespace {

class DirtyRectTest : public DisplayFixture {
protected:
    void TearDown() override {
        // This also runs when list_ is still 0, as in the test that is refused a list, so
        // destroying an empty handle has to be harmless.
        DirtyRectDestroy(&list_);
        DisplayFixture::TearDown();
    }
    void Make(std::uint16_t capacity, const Rect16& bounds = Rect16{0, 0, 640, 480}) {
        list_ = DirtyRectCreate(capacity, bounds);
        ASSERT_NE(list_, 0u);
        DirtyRectSetCurrent(list_);
    }
    static std::vector<Rect16> AddSet() {
        std::vector<Rect16> out(64);
        // The call answers how many rects it wrote, and the resize trims the vector to that. Room
        // for 64 is plenty, as no list here has a capacity above 8.
        out.resize(DirtyRectGetAddSet(out.data(), 64));
        return out;
    }
    DirtyRectList list_ = 0;
};

TEST_F(DirtyRectTest, InsertionTable) {
    // Edges move outward to multiples of 4 across and 2 down, and are then cut to the bounds: {-3,
    // -3, 5, 5} becomes {-4, -4, 8, 6} and then {0, 0, 8, 6}. In the chain case the fourth rect
    // spans the gap between the first three, so all of them end up as one. In the last case a
    // third rect does not fit a capacity of 2, and the whole bounds take the place of the set.
    struct Case {
        const char* what;
        std::uint16_t capacity;
        std::vector<Rect16> added;
        std::vector<Rect16> expected;
    } cases[] = {
        {"widened to the grid", 8, {{1, 1, 2, 2}}, {{0, 0, 4, 2}}},
        {"negative edges round down", 8, {{-3, -3, 5, 5}}, {{0, 0, 8, 6}}},
        {"wholly outside is dropped", 8, {{700, 0, 710, 10}}, {}},
        {"half outside is cut", 8, {{630, 470, 660, 490}}, {{628, 470, 640, 480}}},
        {"stacked with equal sides merge", 8, {{0, 0, 8, 4}, {0, 4, 8, 8}}, {{0, 0, 8, 8}}},
        {"side by side with equal rows merge", 8, {{0, 0, 8, 4}, {8, 0, 16, 4}}, {{0, 0, 16, 4}}},
        {"far apart stay two", 8, {{0, 0, 8, 4}, {100, 100, 108, 104}}, {{0, 0, 8, 4}, {100, 100, 108, 104}}},
        {"centre inside merges", 8, {{0, 0, 40, 40}, {16, 16, 60, 24}}, {{0, 0, 60, 40}}},
        {"growth chains through the moved-in last",
         8,
         {{0, 0, 8, 8}, {200, 0, 208, 8}, {12, 0, 20, 8}, {0, 0, 200, 8}},
         {{0, 0, 208, 8}}},
        {"full set collapses to the bounds",
         2,
         {{0, 0, 4, 2}, {100, 100, 104, 102}, {300, 300, 304, 302}},
         {{0, 0, 640, 480}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(c.capacity);
        for (const Rect16& r : c.added) {
            DirtyRectAdd(r);
        }
        std::vector<Rect16> got = AddSet();
        ASSERT_EQ(got.size(), c.expected.size());
        // Merging may move entries about, so the order is not checked. The size check above rules
        // out extra rects, and each expected one is then searched for.
        for (const Rect16& e : c.expected) {
            EXPECT_NE(std::find(got.begin(), got.end(), e), got.end())
                << e.left << "," << e.top << "," << e.right << "," << e.bottom;
        }
        // The next Make overwrites list_, so the handle has to be given up here or it would be
        // lost.
        DirtyRectDestroy(&list_);
    }
}

TEST_F(DirtyRectTest, WideningPastTheSixteenBitRangeIsCutBackToTheBounds) {
    Make(4, Rect16{32000, -32768, 32767, 8});
    // The right edge 32766 widens to 32768, one more than 16 bits can hold. It has to be cut to
    // 32767 before it is narrowed, or it would wrap to -32768 and the rect would turn inside out.
    DirtyRectAdd(Rect16{32760, -32768, 32766, -32767});
    EXPECT_EQ(AddSet(), (std::vector<Rect16>{{32760, -32768, 32767, -32766}}));
}

TEST_F(DirtyRectTest, CapacityZeroIsRefusedAndNoListIgnoresCalls) {
    EXPECT_EQ(DirtyRectCreate(0, Rect16{0, 0, 10, 10}), 0u);
    // With no current list, adding and flushing do nothing and the setters answer 0 or null.
    DirtyRectSetCurrent(0);
    DirtyRectAdd(Rect16{0, 0, 4, 4});
    DirtyRectFlush();
    EXPECT_EQ(DirtyRectSetScreen(5), 0u);
    EXPECT_EQ(DirtyRectSetDrawProc(nullptr), nullptr);
}

struct Drawn {
    std::vector<std::vector<Rect16>> calls;
};
// The procedures are plain function pointers without a context argument, so they record into
// globals, which the counting test clears first.
Drawn g_drawn;
void RecordDraw(std::uint16_t count, const Rect16* rects) {
    // The rects are copied so that they can be compared after the flush that passed them has
    // ended.
    g_drawn.calls.emplace_back(rects, rects + count);
}
Drawn g_presented;
void RecordPresent(std::uint16_t count, const Rect16* rects) {
    g_presented.calls.emplace_back(rects, rects + count);
}

TEST_F(DirtyRectTest, AddIsDrawnAtTwoFlushesAddOnceAtOne) {
    Make(8);
    g_drawn = {};
    g_presented = {};
    DirtyRectSetDrawProc(RecordDraw);
    DirtyRectSetPresentProc(RecordPresent);
    // The first flush draws both rects, the second only this one, and the third calls neither
    // procedure.
    DirtyRectAdd(Rect16{0, 0, 4, 2});
    DirtyRectAddOnce(Rect16{100, 100, 104, 102});
    DirtyRectFlush();
    DirtyRectFlush();
    DirtyRectFlush();
    ASSERT_EQ(g_drawn.calls.size(), 2u) << "the third flush has nothing to draw";
    EXPECT_EQ(g_drawn.calls[0].size(), 2u);
    ASSERT_EQ(g_drawn.calls[1].size(), 1u);
    EXPECT_EQ(g_drawn.calls[1][0], (Rect16{0, 0, 4, 2}));
    EXPECT_EQ(g_presented.calls.size(), 2u);
    EXPECT_EQ(g_presented.calls[1], g_drawn.calls[1]);
}

TEST_F(DirtyRectTest, OffsetMovesBothSetsAndDropsWhatIsCutAway) {
    Make(8);
    DirtyRectAdd(Rect16{0, 0, 8, 8});
    DirtyRectAddOnce(Rect16{100, 100, 108, 108});
    const Rect16 clip{0, 0, 104, 104};
    // Moved by -4, {0, 0, 8, 8} becomes {-4, -4, 4, 4} and is cut to {0, 0, 4, 4}. The other rect
    // becomes {96, 96, 104, 104} and just fits the clip.
    DirtyRectOffset(-4, -4, &clip);
    EXPECT_EQ(AddSet(), (std::vector<Rect16>{{0, 0, 4, 4}}));
    std::vector<Rect16> keep(8);
    keep.resize(DirtyRectGetKeepSet(keep.data(), 8));
    EXPECT_EQ(keep, (std::vector<Rect16>{{96, 96, 104, 104}}));
    const Rect16 small{0, 0, 50, 50};
    // A zero offset still applies the clip. The kept rect lies wholly outside 50 by 50, so it is
    // dropped and not left behind as an empty rect.
    DirtyRectOffset(0, 0, &small);
    // The earlier resize left room for one rect only, so the vector is grown again before it is
    // written to.
    keep.resize(8);
    keep.resize(DirtyRectGetKeepSet(keep.data(), 8));
    EXPECT_TRUE(keep.empty());
}

TEST_F(DirtyRectTest, FlushWithoutProceduresCopiesBufferToScreen) {
    Canvas buffer = Offscreen(64, 64);
    Canvas screen = Offscreen(64, 64);
    Pattern(buffer);
    Make(8, Rect16{0, 0, 64, 64});
    DirtyRectSetBuffer(buffer);
    DirtyRectSetScreen(screen);
    // Widened to {4, 4, 12, 8}, and exactly that block must arrive. The rest of the screen must
    // stay 0, a value that Pattern does not write.
    DirtyRectAdd(Rect16{5, 5, 9, 7});
    DirtyRectFlush();
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool dirty = x >= 4 && x < 12 && y >= 4 && y < 8;
            ASSERT_EQ(Pixel(screen, x, y), dirty ? Pixel(buffer, x, y) : 0) << x << "," << y;
        }
    }
    CanvasDestroy(&buffer);
    CanvasDestroy(&screen);
}

Canvas g_buffer = 0;
void DrawnWithBufferCurrent(std::uint16_t, const Rect16*) {
    EXPECT_EQ(CanvasGetCurrent(), g_buffer);
    const Rect16 narrow{0, 0, 2, 2};
    // The clip is narrowed and left that way on purpose, so the test can see that the flush puts
    // it back.
    CanvasSetClip(g_buffer, &narrow);
}

TEST_F(DirtyRectTest, DrawRunsOnTheBufferAndItsClipIsGivenBack) {
    g_buffer = Offscreen(16, 16);
    Canvas other = Offscreen(4, 4);
    Make(8, Rect16{0, 0, 16, 16});
    DirtyRectSetBuffer(g_buffer);
    DirtyRectSetDrawProc(DrawnWithBufferCurrent);
    // Takes the place of the copy to a screen canvas, since this test sets none.
    DirtyRectSetPresentProc(RecordPresent);
    // Another canvas is current before the flush, so both the switch to the buffer and the way
    // back can be seen.
    CanvasSetCurrent(other);
    DirtyRectAdd(Rect16{0, 0, 4, 4});
    DirtyRectFlush();
    EXPECT_EQ(CanvasGetCurrent(), other);
    Rect16 clip;
    CanvasGetClip(&clip, g_buffer);
    EXPECT_EQ(clip, (Rect16{0, 0, 16, 16}));
    CanvasDestroy(&g_buffer);
    CanvasDestroy(&other);
}

} // namespace
