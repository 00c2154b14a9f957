/*
 * Runs the clip player on small scripts built in memory and watches it from three sides: its own
 * fields, the pixel it paints and the dirty rects it leaves. Every script moves a single pixel to
 * the right as time passes, so the painted x tells which event is showing. The fixture opens the
 * resources and sets a current dirty list before each test, and each test opens and closes its own
 * player.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/display/anim_clip.h"
#include "engine/display/dirty_rect_list.h"
#include "engine/display/tests/resource_fixture.h"
#include "tools/fixtures/xmv_writer.h"
#include "tools/fixtures/xpk_writer.h"

namespace {

constexpr std::uint16_t kPackId = 40;

// Ten frames of a 1 x 1 pixel, event k from 10k for 10 units, each 3 pixels right of the one before.
fixtures::XmvScript Steps(std::uint32_t period) {
    fixtures::XmvScript s;
    s.packId = kPackId;
    // Ten events of 10 units fill the length without gaps, so each position shows one pixel:
    // position 20 falls in event 2, at x = 6.
    s.length = 100;
    s.framePeriod = period;
    for (std::uint16_t k = 0; k < 10; ++k) {
        s.events.push_back({5, 0, 10u * k, 10, std::int16_t(3 * k), 0});
    }
    return s;
}

class AnimClipTest : public ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        AnimScriptReset();
        DirtyRectReset();
        fixtures::XpkPack pack;
        // The colour must not be 0, because DrawnX tells a painted pixel from the cleared buffer
        // by its value.
        pack.colours = {0x7C00};
        pack.frames.push_back(
            fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, {{{fixtures::XpkPixel::kOpaque, 0, 0}}}));
        // Script 3 combines a period of 0 with a length of 3, short enough for a single step to
        // overrun it.
        fixtures::XmvScript still = Steps(0);
        still.length = 3;
        OpenResources({
            fixtures::MakeResource("XPK", kPackId, fixtures::WriteXpk(pack)),
            fixtures::MakeResource("XMV", 1, fixtures::WriteXmv(Steps(10))),
            fixtures::MakeResource("XMV", 2, fixtures::WriteXmv(Steps(30))),
            fixtures::MakeResource("XMV", 3, fixtures::WriteXmv(still)),
        });
        list_ = DirtyRectCreate(64, {0, 0, 640, 480});
        DirtyRectSetCurrent(list_);
    }
    void TearDown() override {
        // The list is taken out of use before it is destroyed, so the current list never refers to
        // a dead one.
        DirtyRectSetCurrent(0);
        DirtyRectDestroy(&list_);
        DirtyRectReset();
        ResourceFixture::TearDown();
    }

    // Where the player draws now: the x of the one pixel it paints (-1 for none).
    static int DrawnX(AnimClipPlayer& player) {
        std::vector<std::uint16_t> pixels(64 * 4, 0);
        SpriteDrawTarget target;
        target.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
        // The pitch is in bytes: 64 pixels of two bytes each.
        target.pitch = 64 * 2;
        target.depth = 15;
        target.bounds = target.visible = {0, 0, 64, 4};
        // The open series sends the player's drawing into the local buffer; it has to end before
        // that buffer goes out of scope.
        SpritePackBeginDrawOn(target);
        AnimClipDraw(player, target.bounds, 0, nullptr);
        SpritePackEndDraw();
        int x = -1;
        for (int i = 0; i < 64 * 4; ++i) {
            if (pixels[i] != 0) {
                EXPECT_EQ(x, -1) << "more than one frame drawn";
                // The row is dropped: a pixel at (2, 1) has index 66, and 66 % 64 = 2.
                x = i % 64;
            }
        }
        return x;
    }

    // The tests only compare this with 0, so the room for 8 rects does not limit them.
    static std::uint16_t DirtyCount() {
        Rect16 rects[8];
        return DirtyRectGetAddSet(rects, 8);
    }

    DirtyRectList list_ = 0;
};

TEST_F(AnimClipTest, OnceThroughStopsOnTheLastFrameAndPauses) {
    AnimClipPlayer player;
    player.scriptId = 1;
    ASSERT_EQ(AnimClipOpenAt(player, 2, 1), 1);
    EXPECT_EQ(player.step, 10);
    EXPECT_EQ(player.length, 100u);
    EXPECT_EQ(DrawnX(player), 2);
    for (int n = 1; n <= 9; ++n) {
        ASSERT_EQ(AnimClipAdvanceOnce(player), 1);
        EXPECT_EQ(player.position, 10u * n);
        EXPECT_EQ(DrawnX(player), 2 + 3 * n) << n;
    }
    EXPECT_EQ(AnimClipIsPaused(player), 0);
    // A tenth step would reach 100, the length, so the player stays at 100 - 10 = 90 and pauses.
    // That call still answers 1 and is counted; the next one answers 0.
    EXPECT_EQ(AnimClipAdvanceOnce(player), 1);
    EXPECT_EQ(player.position, 90u);
    EXPECT_EQ(AnimClipIsPaused(player), kAnimClipPaused);
    EXPECT_EQ(player.advanceCount, 10);
    // Paused on the last frame, it is still drawn there and advances no more.
    EXPECT_EQ(DrawnX(player), 29);
    EXPECT_EQ(AnimClipAdvanceOnce(player), 0);
    EXPECT_EQ(player.position, 90u);
    AnimClipClose(player);
    EXPECT_EQ(player.script, 0u);
}

TEST_F(AnimClipTest, LoopRunsBackToTheStart) {
    AnimClipPlayer player;
    player.scriptId = 2;
    ASSERT_EQ(AnimClipOpenAt(player, 0, 0), 1);
    std::vector<std::uint32_t> positions{player.position};
    for (int n = 0; n < 5; ++n) {
        ASSERT_EQ(AnimClipAdvanceLoop(player), 1);
        positions.push_back(player.position);
    }
    // 90 + 30 passes the length of 100, so the position goes back to 0 and does not carry the
    // extra 20 over. The final 30 falls in event 3, hence x = 9 below.
    EXPECT_EQ(positions, (std::vector<std::uint32_t>{0, 30, 60, 90, 0, 30}));
    EXPECT_EQ(DrawnX(player), 9);
    AnimClipClose(player);
}

TEST_F(AnimClipTest, PeriodZeroStepsOneAndTheEndStaysAtZeroOrMore) {
    AnimClipPlayer player;
    player.scriptId = 3;
    ASSERT_EQ(AnimClipOpenAt(player, 0, 0), 1);
    EXPECT_EQ(player.step, 1);
    player.step = 7; // longer than the whole timeline of 3
    // The last step would start at 3 - 7 = -4; the position is expected to be held at 0.
    EXPECT_EQ(AnimClipAdvanceOnce(player), 1);
    EXPECT_EQ(player.position, 0u);
    EXPECT_EQ(AnimClipIsPaused(player), kAnimClipPaused);
    AnimClipClose(player);
}

TEST_F(AnimClipTest, PauseMarksTheFrameAndPausedClipsInvalidateNothing) {
    AnimClipPlayer player;
    player.scriptId = 1;
    ASSERT_EQ(AnimClipOpenAt(player, 5, 1), 1);
    EXPECT_GT(DirtyCount(), 0); // opening marks the first frame
    // Two flushes are needed because an added rect is marked twice, and one flush would leave the
    // second marking behind.
    DirtyRectFlush();
    DirtyRectFlush();
    ASSERT_EQ(DirtyCount(), 0);
    // AnimClipPause answers the state before the call, so pausing gives 0 and resuming gives
    // kAnimClipPaused. Both directions mark the frame.
    EXPECT_EQ(AnimClipPause(player, 1), 0);
    EXPECT_GT(DirtyCount(), 0);
    DirtyRectFlush();
    DirtyRectFlush();
    EXPECT_EQ(AnimClipInvalidate(player), 0);
    EXPECT_EQ(DirtyCount(), 0);
    EXPECT_EQ(AnimClipAdvanceLoop(player), 0);
    EXPECT_EQ(DrawnX(player), 5);
    EXPECT_EQ(AnimClipPause(player, 0), kAnimClipPaused);
    EXPECT_GT(DirtyCount(), 0);
    EXPECT_EQ(AnimClipInvalidate(player), 1);
    AnimClipClose(player);
    EXPECT_EQ(AnimClipInvalidate(player), 0);
}

TEST_F(AnimClipTest, ReopeningClosesTheOldScriptAndAFailedOpenChangesNothing) {
    AnimClipPlayer player;
    player.scriptId = 1;
    ASSERT_EQ(AnimClipOpenAt(player, 0, 0), 1);
    AnimClipAdvanceOnce(player);
    player.scriptId = 2;
    ASSERT_EQ(AnimClipOpenAt(player, 4, 0), 1);
    // Script 1 leaving memory shows that opening script 2 closed it, though scriptId had already
    // been changed by then.
    EXPECT_EQ(IsResourceInMemory(ResourceTypeTag("XMV"), 1), 0);
    EXPECT_EQ(player.position, 0u);
    EXPECT_EQ(player.step, 30);
    const AnimClipPlayer before = player;
    player.scriptId = 99;
    // No script 99 exists. The old script handle and x = 4, not 9, show that the player is changed
    // only once an open succeeds.
    EXPECT_EQ(AnimClipOpenAt(player, 9, 9), 0);
    EXPECT_EQ(player.script, before.script);
    EXPECT_EQ(player.x, 4);
    AnimClipClose(player);
    // A second close on the same player must be harmless.
    AnimClipClose(player);
    EXPECT_EQ(IsResourceInMemory(ResourceTypeTag("XMV"), 2), 0);
}

} // namespace
