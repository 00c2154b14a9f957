#include "engine/display/direct_draw.h"

#include "engine/display/dib_bitmap.h"

#include "display_fixture.h"
#include "platform/memory.h"

namespace {

using DirectDrawTest = DisplayFixture;
using namespace platform;

TEST_F(DirectDrawTest, InactiveLayerAnswersZeroEverywhere) {
    // The failure has to be armed before DisplayInit, so that every call below runs against a
    // layer that has no device.
    DisplayTestFailNext(DisplayFailPoint::Create);
    EXPECT_EQ(DisplayInit(), 0);
    EXPECT_EQ(DisplayIsActive(), 0);
    EXPECT_EQ(DisplaySetCooperation(1), 0);
    EXPECT_EQ(DisplayModeSupported(640, 480, 16), 0);
    EXPECT_EQ(DisplayGetDepth(), 0);
    EXPECT_EQ(DisplaySetMode(640, 480, 16), 0);
    DirectDrawSurface* s = nullptr;
    EXPECT_EQ(DisplayCreatePrimary(&s), 0);
    EXPECT_EQ(DisplayGetPrimary(&s), 0);
    DisplaySurfaceRecord record;
    EXPECT_EQ(DisplayCreateSurface(&record, 16, 8, 8), 0);
    EXPECT_EQ(DisplayBlitFast(nullptr, 0, 0, 1, 1, nullptr, 0, 0), 0);
    // Offscreen canvases are DIB sections then.
    Canvas c = Offscreen(4, 4);
    void* pixels = nullptr;
    std::int32_t pitch = 0;
    ASSERT_TRUE(CanvasLockPixels(c, &pixels, &pitch, nullptr, nullptr));
    CanvasUnlockPixels(c);
    // A negative pitch means that the next row down lies at a lower address, as in a bottom-up
    // bitmap.
    EXPECT_LT(pitch, 0);
    CanvasDestroy(&c);
}

TEST_F(DirectDrawTest, StartUpOrderGivesThePrimaryAndTheDepth) {
    ASSERT_EQ(DisplayInit(), 1);
    DisplaySetWindow(Window(640, 480));
    EXPECT_EQ(DisplaySetCooperation(1), 1);
    EXPECT_EQ(DisplayModeSupported(800, 600, 16), 1);
    EXPECT_EQ(DisplayModeSupported(1024, 768, 16), 0);
    EXPECT_EQ(DisplaySetMode(800, 600, 16), 1);
    DirectDrawSurface* primary = nullptr;
    ASSERT_EQ(DisplayGetPrimary(&primary), 1);
    EXPECT_EQ(primary->Width(), 800u);
    EXPECT_EQ(DisplaySharedDescription().dwWidth, 800u) << "the shared description holds the primary's";
    EXPECT_EQ(DisplayGetDepth(), 16);
    // A second mode replaces the primary.
    EXPECT_EQ(DisplaySetMode(640, 480, 16), 1);
    // The pointer fetched earlier belongs to the replaced primary, so it is fetched again before
    // use. One live surface at the end proves that the old primary was released.
    DisplayGetPrimary(&primary);
    EXPECT_EQ(primary->Width(), 640u);
    EXPECT_EQ(DisplayTestLiveSurfaces(), 1u);
}

TEST_F(DirectDrawTest, SecondInitGivesBackTheFirstDeviceAndStartsAgain) {
    UseDirectDraw();
    ASSERT_EQ(DisplayInit(), 1) << "only one device exists at a time, so the first must go";
    EXPECT_EQ(DisplayTestLiveSurfaces(), 0u) << "the old primary went with it";
    DirectDrawSurface* primary = nullptr;
    // After a new DisplayInit there is no primary until a mode is set, so cooperation and mode
    // have to be gone through again.
    EXPECT_EQ(DisplayGetPrimary(&primary), 0);
    EXPECT_EQ(DisplaySetCooperation(1), 1);
    EXPECT_EQ(DisplaySetMode(640, 480, 16), 1);
}

TEST_F(DirectDrawTest, FiveFiveFiveDisplayIsDepthFifteenButNeverListsIt) {
    DisplayTestSetModes(DisplayModes555());
    ASSERT_EQ(DisplayInit(), 1);
    // The layer answers 15 for this display, but the mode query knows the same format as 16. A
    // value from DisplayGetDepth therefore cannot be handed straight to DisplayModeSupported.
    EXPECT_EQ(DisplayGetDepth(), 15);
    EXPECT_EQ(DisplayModeSupported(640, 480, 15), 0);
    EXPECT_EQ(DisplayModeSupported(640, 480, 16), 1);
}

TEST_F(DirectDrawTest, EditorChoiceSeesOnlyListedModes) {
    DisplayTestSetModes({DisplayModeInfo{640, 480}});
    ASSERT_EQ(DisplayInit(), 1);
    EXPECT_EQ(DisplayModeSupported(800, 600, 16), 0);
    EXPECT_EQ(DisplayModeSupported(640, 480, 16), 1);
}

TEST_F(DirectDrawTest, SurfaceRecordKeepsPixelsPitchAndATopDownHeader) {
    UseDirectDraw();
    DisplaySurfaceRecord record;
    ASSERT_EQ(DisplayCreateSurface(&record, 15, 13, 7), 1);
    EXPECT_NE(record.pixels, nullptr);
    EXPECT_EQ(record.pitch, record.surface->Pitch());
    EXPECT_EQ(record.dc, nullptr);
    const BITMAPINFOHEADER h = DibReadHeader(record.header);
    EXPECT_EQ(h.biWidth, 13);
    // A negative height marks the rows as top down, so a surface of 7 rows gives -7.
    EXPECT_EQ(h.biHeight, -7);
    // Depth 15 still takes 16 bits a pixel. The difference shows in the masks: red sits in bits 10
    // to 14, which is 0x7C00.
    EXPECT_EQ(h.biBitCount, 16);
    EXPECT_EQ(h.biClrUsed, 256u);
    EXPECT_EQ(h.biXPelsPerMeter, 1000);
    EXPECT_EQ(DisplaySharedDescription().ddpfPixelFormat.dwRBitMask, 0x7C00u);
    // Release clears the record's pointers, and a null record counts as success too, so clean-up
    // code may call it without a check.
    EXPECT_EQ(DisplayReleaseSurface(&record), 1);
    EXPECT_EQ(record.surface, nullptr);
    EXPECT_EQ(record.header, nullptr);
    EXPECT_EQ(DisplayReleaseSurface(nullptr), 1);
}

TEST_F(DirectDrawTest, UnknownDepthMakesNoSurface) {
    UseDirectDraw();
    DisplaySurfaceRecord record;
    EXPECT_EQ(DisplayCreateSurface(&record, 12, 8, 8), 0);
    EXPECT_EQ(record.surface, nullptr);
    EXPECT_EQ(record.header, nullptr);
}

TEST_F(DirectDrawTest, MissingHeaderMemoryIsCanvasErrorThree) {
    UseDirectDraw();
    DisplaySurfaceRecord record;
    // The test does not release the record afterwards, so the surface count in the fixture's
    // TearDown also checks that the failed call left no surface behind.
    MovableFailNext(1);
    EXPECT_EQ(DisplayCreateSurface(&record, 16, 8, 8), 0);
    MovableFailNext(0);
    ASSERT_EQ(RecordedErrors().size(), 1u);
    EXPECT_EQ(RecordedErrors()[0].category, kErrorCanvas);
    EXPECT_EQ(RecordedErrors()[0].code, 3);
    EXPECT_TRUE(DisplayLastSurfaceFailureReported());
}

// Gives each blit test an 8 by 8 source surface and the primary of a 640 by 480 screen.
class SurfacePair : public DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        UseDirectDraw();
        ASSERT_EQ(DisplayCreateSurface(&src_, 16, 8, 8), 1);
        ASSERT_EQ(DisplayGetPrimary(&primary_), 1);
        auto* row = static_cast<std::uint16_t*>(src_.pixels);
        // Only the top left pixel gets a known value, so a blit to (3, 4) must show 0xBEEF at
        // exactly (3, 4).
        row[0] = 0xBEEF;
    }
    void TearDown() override {
        // The source must go before the base TearDown, which expects that no surface is alive.
        DisplayReleaseSurface(&src_);
        DisplayFixture::TearDown();
    }
    DisplaySurfaceRecord src_;
    DirectDrawSurface* primary_ = nullptr;
};

TEST_F(SurfacePair, StillDrawingIsIssuedAgainUntilAnotherAnswer) {
    // Three busy answers are queued, so the blit is issued four times: three are turned away and
    // the fourth draws.
    DisplayTestQueueBltResults({DDERR_WASSTILLDRAWING, DDERR_WASSTILLDRAWING, DDERR_WASSTILLDRAWING});
    EXPECT_EQ(DisplayBlitFast(primary_, 3, 4, 8, 8, src_.surface, 0, 0), 1);
    EXPECT_EQ(DisplayTestBltCalls(), 4u);
    EXPECT_EQ(ScreenPixel(3, 4), 0xBEEF);
}

TEST_F(SurfacePair, LostPrimaryIsRestoredByTheNextBlitWhichDrawsNothing) {
    DisplayTestLoseSurfaces();
    // Restoring the source by hand leaves the primary as the only lost surface. The two restores
    // counted below are this one and the one made by the blit.
    src_.surface->Restore();
    // The answer is 1 although no pixel was copied, so success here does not prove that the frame
    // is visible.
    EXPECT_EQ(DisplayBlitFast(primary_, 0, 0, 8, 8, src_.surface, 0, 0), 1);
    EXPECT_EQ(DisplayTestRestoreCalls(), 2u);
    EXPECT_EQ(ScreenPixel(0, 0), 0) << "the lost frame is not drawn";
    EXPECT_EQ(DisplayBlitFast(primary_, 0, 0, 8, 8, src_.surface, 0, 0), 1);
    EXPECT_EQ(ScreenPixel(0, 0), 0xBEEF);
}

TEST_F(SurfacePair, BadRectsAndFailedRestoresFail) {
    EXPECT_EQ(DisplayBlitFast(primary_, 0, 0, 8, 9, src_.surface, 0, 0), 0) << "past the source";
    // 636 + 8 = 644 runs past the 640 columns, and the blit is refused as a whole instead of being
    // clipped.
    EXPECT_EQ(DisplayBlitFast(primary_, 636, 0, 8, 8, src_.surface, 0, 0), 0) << "past the screen";
    EXPECT_EQ(DisplayBlitFast(primary_, -1, 0, 8, 8, src_.surface, 0, 0), 0);
    DisplayTestLoseSurfaces();
    src_.surface->Restore();
    // Queued after the source's own Restore, which would otherwise use up the failure meant for
    // the primary.
    DisplayTestQueueRestoreResults({E_FAIL});
    EXPECT_EQ(DisplayBlitFast(primary_, 0, 0, 8, 8, src_.surface, 0, 0), 0);
    EXPECT_EQ(ScreenPixel(0, 0), 0);
}

} // namespace
