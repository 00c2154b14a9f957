/*
 * Checks how a sprite draw takes the lock of a canvas, honours its port and clip, and lets go
 * again. The fixture writes a one-frame pack into a memory handle, turns it into a pack and
 * releases it after the test. A single draw goes to the current canvas, while a draw between
 * SpritePackBeginDraw and SpritePackEndDraw goes to the canvas that opened the series. A window
 * canvas is refused, and an invalidation must reach the current dirty list.
 */
#include <cstring>

#include "engine/display/blend_table.h"
#include "engine/display/sprite_pack.h"
#include "engine/display/tests/display_fixture.h"
#include "tools/fixtures/xpk_writer.h"

namespace {

class SpritePackCanvasTest : public DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        SpritePackReset();
        ASSERT_EQ(BlendTableCreate(), 1);
        // One frame of 4 x 2 white pixels, hot spot at its top-left.
        fixtures::XpkPack pack;
        pack.colours = {0x7FFF};
        fixtures::XpkFrame f;
        f.cellWidth = f.pixelWidth = 4;
        f.cellHeight = f.pixelHeight = 2;
        // 0x82 is a run of four pixels in the colour whose index follows, so each row fills the
        // width of 4.
        f.byteRows = {{0x82, 0}, {0x82, 0}};
        pack.frames = {f};
        const auto bytes = fixtures::WriteXpk(pack);
        MemHandle h = MemHandleAlloc(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(MemHandleLock(h), bytes.data(), bytes.size());
        MemHandleUnlock(h);
        // From here the block is given back through pack_, so h is not freed on its own.
        pack_ = SpritePackFromHandle(h);
        ASSERT_NE(pack_, 0u);
    }
    // The pack and the blend table go while the base fixture still stands, since they were made on
    // top of it.
    void TearDown() override {
        SpritePackReset();
        SpritePackRelease(&pack_);
        BlendTableDestroy();
        DisplayFixture::TearDown();
    }

    // The handle lock taken here to reach the record is a different thing from the lockCount field
    // it reads.
    static std::uint16_t LockCount(Canvas c) {
        const auto* r = static_cast<const CanvasRecord*>(MemHandleLock(c));
        const std::uint16_t n = r->lockCount;
        MemHandleUnlock(c);
        return n;
    }

    SpritePackHandle pack_ = 0;
};

TEST_F(SpritePackCanvasTest, OneDrawLocksTheCurrentCanvasAndLetsGo) {
    Canvas c = Offscreen(16, 8);
    const Rect16 port{100, 50, 116, 58};
    CanvasSetPort(c, &port);
    const Rect16 clip{100, 50, 114, 58};
    CanvasSetClip(c, &clip);
    CanvasSetCurrent(c);
    Rect16 drawn;
    // The frame covers x 112 to 115, and the clip ends at 114, so two of its four columns are
    // drawn.
    EXPECT_EQ(SpritePackDraw(&drawn, pack_, 0, 112, 51, 0, nullptr), 1);
    EXPECT_EQ(drawn, (Rect16{112, 51, 114, 53}));
    EXPECT_EQ(LockCount(c), 0);
    // White 0x7FFF becomes 0xFFDF in 5-6-5: green gains a low bit, which stays 0.
    EXPECT_EQ(Pixel(c, 112, 51), 0xFFDF);
    EXPECT_EQ(Pixel(c, 113, 52), 0xFFDF);
    EXPECT_EQ(Pixel(c, 114, 51), 0) << "outside the clip";
    // Refused draws let go of the lock too.
    EXPECT_EQ(SpritePackDraw(&drawn, pack_, 5, 112, 51, 0, nullptr), 0);
    EXPECT_EQ(SpritePackDraw(&drawn, pack_, 0, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(drawn, Rect16{});
    EXPECT_EQ(LockCount(c), 0);
    CanvasSetCurrent(0);
    CanvasDestroy(&c);
}

TEST_F(SpritePackCanvasTest, SeriesHoldsOneLockAndReadsTheClipAtEachDraw) {
    Canvas c = Offscreen(16, 8);
    SpritePackBeginDraw(c);
    EXPECT_EQ(LockCount(c), 1);
    EXPECT_EQ(SpritePackDraw(nullptr, pack_, 0, 0, 0, 0, nullptr), 1);
    const Rect16 clip{8, 0, 16, 8};
    CanvasSetClip(c, &clip);
    // The frame covers x 6 to 9, so the new clip leaves columns 8 and 9.
    EXPECT_EQ(SpritePackDraw(nullptr, pack_, 0, 6, 4, 0, nullptr), 1);
    EXPECT_EQ(LockCount(c), 1);
    SpritePackEndDraw();
    EXPECT_EQ(LockCount(c), 0);
    EXPECT_EQ(Pixel(c, 0, 0), 0xFFDF);
    EXPECT_EQ(Pixel(c, 7, 4), 0) << "cut by the clip set inside the series";
    EXPECT_EQ(Pixel(c, 8, 4), 0xFFDF);
    CanvasDestroy(&c);
}

TEST_F(SpritePackCanvasTest, WindowCanvasDrawsNothing) {
    Canvas w = WindowCanvas(64, 48);
    CanvasSetCurrent(w);
    EXPECT_EQ(SpritePackDraw(nullptr, pack_, 0, 4, 4, 0, nullptr), 0);
    SpritePackBeginDraw(0);
    EXPECT_EQ(SpritePackDraw(nullptr, pack_, 0, 4, 4, 0, nullptr), 0);
    SpritePackEndDraw();
    CanvasSetCurrent(0);
    CanvasSetCurrent(0);
    EXPECT_EQ(SpritePackDraw(nullptr, pack_, 0, 4, 4, 0, nullptr), 0) << "no canvas at all";
    CanvasDestroy(&w);
}

TEST_F(SpritePackCanvasTest, InvalidateMarksThePixelRect) {
    DirtyRectList list = DirtyRectCreate(8, Rect16{0, 0, 640, 480});
    DirtyRectSetCurrent(list);
    SpritePackInvalidate(pack_, 0, 20, 10, 0);
    SpritePackInvalidate(pack_, 3, 20, 10, 0); // no such frame: nothing
    Rect16 rects[4];
    // The one rectangle comes from frame 0, whose pixels span 20 to 24 across and 10 to 12 down.
    ASSERT_EQ(DirtyRectGetAddSet(rects, 4), 1);
    // Widened to the list's 4 x 2 grid.
    EXPECT_LE(rects[0].left, 20);
    EXPECT_GE(rects[0].right, 24);
    EXPECT_LE(rects[0].top, 10);
    EXPECT_GE(rects[0].bottom, 12);
    DirtyRectSetCurrent(0);
    DirtyRectDestroy(&list);
}

} // namespace
