/*
 * Checks that animation scripts can be opened, queried, measured, hit-tested and drawn, using
 * scripts and one sprite pack built in memory. SetUp writes them as resources under fixed ids, and
 * each test opens a script by id, runs it at chosen times and closes it again. Drawing goes to a
 * 15-bit pixel buffer refilled with a background value before each draw, so painted pixels can be
 * counted. Scripts on close report their channel mask to a callback that appends to a global list,
 * which SetUp empties between tests.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/display/anim_script.h"
#include "engine/display/tests/resource_fixture.h"
#include "tools/fixtures/xmv_writer.h"
#include "tools/fixtures/xpk_writer.h"

namespace {

constexpr std::uint16_t kPackId = 40;
constexpr int kWidth = 128;
constexpr int kHeight = 64;
// Background fill. It differs from the three pack colours, so a pixel that still holds it was not
// painted.
constexpr std::uint16_t kNone = 0x1234;
constexpr std::uint16_t kRed = 0x7C00;
constexpr std::uint16_t kBlue = 0x001F;
constexpr std::uint16_t kGreen = 0x03E0;

// A global because the stop callback is a plain function with no context argument; the order of
// entries is the order in which scripts were closed.
std::vector<std::uint16_t> gStopped;
void RecordStop(std::uint16_t mask) {
    gStopped.push_back(mask);
}

fixtures::XpkPixel Opaque(std::uint16_t index) {
    return {fixtures::XpkPixel::kOpaque, index, 0};
}

// Frame 0: a 2 x 2 block, red on the left column, blue on the right; frame 1: 2 x 2 green.
fixtures::XpkPack Pack() {
    fixtures::XpkPack pack;
    // The position in this list is the index given to Opaque, so 0 is red, 1 is blue and 2 is
    // green.
    pack.colours = {kRed, kBlue, kGreen};
    pack.frames.push_back(
        fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, {{Opaque(0), Opaque(1)}, {Opaque(0), Opaque(1)}}));
    pack.frames.push_back(
        fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, {{Opaque(2), Opaque(2)}, {Opaque(2), Opaque(2)}}));
    return pack;
}

// An event is live from start up to but not including start + duration; dx and dy are added to the
// position the script is drawn at.
fixtures::XmvEvent Event(std::uint16_t opcode, std::uint16_t frame, std::uint32_t start, std::uint32_t duration,
                         std::int16_t dx = 0, std::int16_t dy = 0) {
    return {opcode, frame, start, duration, dx, dy};
}

// A (frame 0 at +0,+0 from 0 for 10) and B (frame 1 at +10,+0 from 5 for 3).
fixtures::XmvScript TwoEvents() {
    fixtures::XmvScript s;
    s.left = -2;
    s.top = 3;
    s.width = 20;
    s.height = 6;
    // The high half is set on purpose: HeaderQueries expects 5 back, which fails if the whole
    // 32-bit value leaks through.
    s.framePeriod = 0x10005;
    s.length = 100;
    s.packId = kPackId;
    // The writer adds an end event after these unless addEnd is false, so the stored count is 3
    // and the end has index 2.
    s.events = {Event(5, 0, 0, 10), Event(5, 1, 5, 3, 10, 0)};
    return s;
}

class AnimScriptTest : public ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        gStopped.clear();
        AnimScriptReset();
        AnimScriptSetStopChannels(RecordStop);

        // With no events of its own, this script starts with the end event the writer adds.
        fixtures::XmvScript firstIsEnd;
        firstIsEnd.packId = kPackId;
        fixtures::XmvScript offsets;
        offsets.packId = kPackId;
        // A single event moved 8 right and 4 up, stored in both byte orders as ids 4 and 5.
        offsets.events = {Event(5, 0, 0, 50, 8, -4)};
        fixtures::XmvScript noPack = TwoEvents();
        // No pack 41 is in the list below, so the script is well formed but cannot be opened.
        noPack.packId = 41;
        fixtures::XmvScript noEnd = TwoEvents();
        noEnd.addEnd = false;
        auto overCounted = fixtures::WriteXmv(TwoEvents());
        overCounted[kAnimScriptCountOffset] = 4; // four events claimed, three there
        fixtures::XmvScript plain = TwoEvents();
        // This mode makes AnimScriptSearches answer 0, whereas the other scripts keep the default
        // and answer 1. Two events with opcode 3 draw, and the opcode 7 between them must be
        // stepped over.
        plain.walkMode = 1;
        plain.events = {Event(3, 0, 0, 2), Event(7, 1, 0, 50), Event(3, 1, 1, 50)};
        // The tests refer to these ids by number. Scripts 2 and 5 hold the same content as 1 and 4
        // in the other byte order, and 6, 7 and 8 are the ones that must fail to open.
        const std::vector<fixtures::PackedResource> list = {
            fixtures::MakeResource("XPK", kPackId, fixtures::WriteXpk(Pack())),
            fixtures::MakeResource("XMV", 1, fixtures::WriteXmv(TwoEvents())),
            fixtures::MakeResource("XMV", 2, fixtures::WriteXmv(TwoEvents(), true)),
            fixtures::MakeResource("XMV", 3, fixtures::WriteXmv(firstIsEnd)),
            fixtures::MakeResource("XMV", 4, fixtures::WriteXmv(offsets)),
            fixtures::MakeResource("XMV", 5, fixtures::WriteXmv(offsets, true)),
            fixtures::MakeResource("XMV", 6, fixtures::WriteXmv(noPack)),
            fixtures::MakeResource("XMV", 7, fixtures::WriteXmv(noEnd)),
            fixtures::MakeResource("XMV", 8, overCounted),
            fixtures::MakeResource("XMV", 9, fixtures::WriteXmv(plain)),
        };
        OpenResources(list);
        pixels_.assign(kWidth * kHeight, kNone);
    }
    void TearDown() override {
        // Script state is dropped before the base fixture takes down the resources it was loaded
        // from.
        AnimScriptReset();
        ResourceFixture::TearDown();
    }

    // Draws the script at time t on a cleared picture; answers the index where the walk stopped.
    std::uint32_t DrawAt(AnimScript script, std::uint32_t t, std::int16_t x, std::int16_t y, SpriteDrawFlags flags = 0,
                         std::uint16_t search = 1, std::uint32_t start = 0, Rect16 clip = {0, 0, kWidth, kHeight}) {
        // Refilled on each call, so Painted counts this draw alone and not what earlier draws
        // left.
        pixels_.assign(kWidth * kHeight, kNone);
        SpriteDrawTarget target;
        target.pixels = reinterpret_cast<std::uint8_t*>(pixels_.data());
        // The pitch is in bytes: 128 pixels of 2 bytes make 256.
        target.pitch = kWidth * 2;
        target.depth = 15;
        target.bounds = target.visible = {0, 0, kWidth, kHeight};
        // The draw needs a current target, so it must sit between this call and SpritePackEndDraw.
        SpritePackBeginDrawOn(target);
        // A start value no test expects, so a draw that fails to write the index shows up.
        std::uint32_t index = 999;
        AnimScriptDraw(script, search, 0, start, t, index, x, y, clip, flags, nullptr);
        SpritePackEndDraw();
        return index;
    }
    // There is no range check: x must lie in 0..127 and y in 0..63.
    std::uint16_t At(int x, int y) const { return pixels_[std::size_t(y) * kWidth + x]; }
    int Painted() const {
        int n = 0;
        for (std::uint16_t p : pixels_) {
            n += p != kNone ? 1 : 0;
        }
        return n;
    }

    std::vector<std::uint16_t> pixels_;
};

TEST_F(AnimScriptTest, HeaderQueries) {
    AnimScript s = AnimScriptOpen(1);
    ASSERT_NE(s, 0u);
    EXPECT_EQ(AnimScriptPackId(s), kPackId);
    EXPECT_EQ(AnimScriptLength(s), 100u);
    EXPECT_EQ(AnimScriptFramePeriod(s), 5); // only the low 16 bits of the period
    EXPECT_EQ(AnimScriptSearches(s), 1);
    // Two events plus the end event, which counts as one.
    EXPECT_EQ(AnimScriptEventCount(s), 3u);
    Rect16 bounds;
    AnimScriptBounds(bounds, s);
    // The header's position and size become edges: -2 + 20 = 18 and 3 + 6 = 9.
    EXPECT_EQ(bounds, (Rect16{-2, 3, 18, 9}));
    AnimScript plain = AnimScriptOpen(9);
    EXPECT_EQ(AnimScriptSearches(plain), 0);
    AnimScriptClose(&plain);
    AnimScriptClose(&s);
    EXPECT_EQ(s, 0u);
    // Opening the script also brought in its pack, so once both scripts are closed neither
    // resource may stay in memory.
    EXPECT_EQ(IsResourceInMemory(ResourceTypeTag("XMV"), 1), 0);
    EXPECT_EQ(IsResourceInMemory(ResourceTypeTag("XPK"), kPackId), 0);
}

// Traces the walk over A (0 to 10) and B (5 to 8). At 4 it draws A and stops at index 1, because B
// has not started. At 5 it draws both, 8 pixels, and stops at the end event, index 2. At 9 the
// search stops on A, still live, and the walk then draws B although its time is over. At 10 A has
// ended too, so nothing is drawn.
TEST_F(AnimScriptTest, WalkDrawsStartedEventsUntilAllHaveEnded) {
    struct Case {
        std::uint32_t t;
        int painted;
        std::uint32_t index;
    };
    // B (5-8) has ended by 9 but follows A, which has not; by 11 the search passes over both.
    const Case cases[] = {{0, 4, 1}, {4, 4, 1}, {5, 8, 2}, {9, 8, 2}, {10, 0, 2}, {11, 0, 2}};
    // Both byte orders must give the same pixels and indices, since the data is converted when the
    // script is opened.
    for (bool big : {false, true}) {
        AnimScript s = AnimScriptOpen(big ? 2 : 1);
        ASSERT_NE(s, 0u);
        for (const Case& c : cases) {
            EXPECT_EQ(DrawAt(s, c.t, 20, 20), c.index) << "t " << c.t << " big " << big;
            EXPECT_EQ(Painted(), c.painted) << "t " << c.t << " big " << big;
        }
        // The last case left an empty picture, so time 9 is drawn again before single pixels are
        // read.
        EXPECT_EQ(DrawAt(s, 9, 20, 20), 2u);
        EXPECT_EQ(At(20, 20), kRed);
        EXPECT_EQ(At(21, 21), kBlue);
        // B is offset by 10, which puts it at x = 20 + 10.
        EXPECT_EQ(At(30, 20), kGreen);
        AnimScriptClose(&s);
    }
}

TEST_F(AnimScriptTest, WithoutSearchTheWalkStartsAtTheGivenIndex) {
    AnimScript s = AnimScriptOpen(9);
    ASSERT_NE(s, 0u);
    // Event 0 ended at 2 and is still drawn; opcode 7 is passed over; event 2 draws frame 1 at (x, y).
    EXPECT_EQ(DrawAt(s, 5, 40, 10, 0, 0, 0), 3u);
    // Events 0 and 2 land on the same 2 x 2 block, so the later green covers the red and blue and
    // only 4 pixels count as painted.
    EXPECT_EQ(At(40, 10), kGreen);
    EXPECT_EQ(At(41, 11), kGreen);
    EXPECT_EQ(Painted(), 4);
    // Index 3 is the end event, so the walk stops where it starts.
    EXPECT_EQ(DrawAt(s, 5, 40, 10, 0, 0, 3), 3u);
    EXPECT_EQ(Painted(), 0);
    // A wild start index reads nothing past the counted events.
    EXPECT_EQ(DrawAt(s, 5, 40, 10, 0, 0, 1000), 1000u);
    EXPECT_EQ(Painted(), 0);
    AnimScriptClose(&s);
}

TEST_F(AnimScriptTest, FirstEventEndDrawsNothing) {
    AnimScript s = AnimScriptOpen(3);
    ASSERT_NE(s, 0u);
    EXPECT_EQ(DrawAt(s, 0, 10, 10), 0u);
    EXPECT_EQ(Painted(), 0);
    // The index and the rectangle start with other values to prove that measuring overwrites both,
    // even when there is nothing to measure.
    std::uint32_t index = 7;
    Rect16 r{1, 1, 2, 2};
    AnimScriptMeasure(s, 1, 0, 0, 50, index, 0, 0, 0, r);
    EXPECT_TRUE(Rect16IsEmpty(r));
    EXPECT_EQ(index, 0u);
    AnimScriptClose(&s);
}

TEST_F(AnimScriptTest, OffsetEventPlacementPlainAndMirroredInBothOrders) {
    for (std::uint16_t id : {4, 5}) {
        AnimScript s = AnimScriptOpen(id);
        ASSERT_NE(s, 0u);
        DrawAt(s, 0, 100, 50);
        // The offset gives 100 + 8 = 108 and 50 - 4 = 46 for the top left pixel.
        EXPECT_EQ(At(108, 46), kRed);
        EXPECT_EQ(At(109, 47), kBlue);
        EXPECT_EQ(Painted(), 4);
        std::uint32_t index = 0;
        Rect16 r;
        AnimScriptMeasure(s, 1, 0, 0, 0, index, 100, 50, 0, r);
        EXPECT_EQ(r, (Rect16{108, 46, 110, 48}));

        // Mirrored in its cell the frame's right edge sits at x - dx.
        DrawAt(s, 0, 100, 50, kSpriteMirrorInCell);
        // The last column is 100 - 8 = 92, so the frame covers 91 and 92 with blue now on the
        // left. The vertical offset is not mirrored, and y stays at 46.
        EXPECT_EQ(At(91, 46), kBlue);
        EXPECT_EQ(At(92, 47), kRed);
        EXPECT_EQ(Painted(), 4);
        AnimScriptMeasure(s, 1, 0, 0, 0, index, 100, 50, kSpriteMirrorInCell, r);
        // Right and bottom edges are exclusive, hence 93 for a last column of 92.
        EXPECT_EQ(r, (Rect16{91, 46, 93, 48}));
        // The translucency bit is no mirroring.
        AnimScriptMeasure(s, 1, 0, 0, 0, index, 100, 50, kSpriteTranslucent, r);
        EXPECT_EQ(r, (Rect16{108, 46, 110, 48}));
        AnimScriptClose(&s);
    }
}

TEST_F(AnimScriptTest, DrawIsCutToTheClip) {
    AnimScript s = AnimScriptOpen(4);
    ASSERT_NE(s, 0u);
    // The frame covers columns 108 and 109. A clip ending at 108 excludes both, while the next
    // one, starting at 109, still lets the second column through.
    DrawAt(s, 0, 100, 50, 0, 1, 0, Rect16{0, 0, 108, 64});
    EXPECT_EQ(Painted(), 0);
    DrawAt(s, 0, 100, 50, 0, 1, 0, Rect16{109, 0, 128, 64});
    EXPECT_GT(Painted(), 0);
    AnimScriptClose(&s);
}

TEST_F(AnimScriptTest, MeasureUnitesAndHitTestStopsAtTheFirstHit) {
    AnimScript s = AnimScriptOpen(1);
    ASSERT_NE(s, 0u);
    std::uint32_t index = 0;
    Rect16 r;
    AnimScriptMeasure(s, 1, 0, 0, 6, index, 20, 20, 0, r);
    // At time 6 A covers x 20 to 22 and B covers 30 to 32, so the union also spans the gap between
    // them.
    EXPECT_EQ(r, (Rect16{20, 20, 32, 22}));
    // The point comes before the script position in the arguments. A hit leaves the index of the
    // event that was hit.
    EXPECT_EQ(AnimScriptHitTest(s, 1, 0, 0, 6, index, 20, 21, 20, 20, 0), 1);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(AnimScriptHitTest(s, 1, 0, 0, 6, index, 31, 21, 20, 20, 0), 1);
    EXPECT_EQ(index, 1u);
    // x = 25 lies in the gap between the two frames. Measure would include it, but the hit test
    // looks at each event and runs on to the end event at index 2.
    EXPECT_EQ(AnimScriptHitTest(s, 1, 0, 0, 6, index, 25, 21, 20, 20, 0), 0);
    EXPECT_EQ(index, 2u);
    AnimScriptClose(&s);
}

TEST_F(AnimScriptTest, EachOpenKeepsItsOwnChannelMask) {
    AnimScript a = AnimScriptOpen(1);
    AnimScriptSetChannelMask(a, 0x0003);
    AnimScript b = AnimScriptOpen(1);
    ASSERT_NE(b, 0u);
    // A second open of the same id starts with an empty mask, although the first one has already
    // set its own.
    EXPECT_EQ(AnimScriptChannelMask(b), 0);
    EXPECT_EQ(AnimScriptChannelMask(a), 0x0003);
    AnimScriptSetChannelMask(b, 0x000C);
    AnimScriptClose(&a);
    // Closing one handle stops only its own channels; b keeps its mask, its pack and its ability
    // to draw.
    EXPECT_EQ(gStopped, (std::vector<std::uint16_t>{0x0003}));
    EXPECT_EQ(AnimScriptChannelMask(b), 0x000C);
    EXPECT_NE(AnimScriptPack(b), 0u);
    EXPECT_EQ(DrawAt(b, 9, 20, 20), 2u);
    EXPECT_EQ(Painted(), 8);
    AnimScriptClose(&b);
    EXPECT_EQ(gStopped, (std::vector<std::uint16_t>{0x0003, 0x000C}));
    // An empty mask stops nothing.
    AnimScript c = AnimScriptOpen(1);
    AnimScriptClose(&c);
    EXPECT_EQ(gStopped.size(), 2u);
}

TEST_F(AnimScriptTest, MissingOrUnsoundScriptsOpenNothing) {
    struct Case {
        std::uint16_t id;
        int warnings;
    };
    // A script whose pack is absent (6) and an unknown id (99) fail silently, whereas one without
    // an end event (7) and one with too high a count (8) each raise one report.
    const Case cases[] = {{6, 0}, {7, 1}, {8, 1}, {99, 0}};
    for (const Case& c : cases) {
        Reports() = 0;
        EXPECT_EQ(AnimScriptOpen(c.id), 0u) << c.id;
        EXPECT_EQ(Reports(), c.warnings) << c.id;
        // A refused script must not stay loaded, or each failed open would keep its memory.
        EXPECT_EQ(IsResourceInMemory(ResourceTypeTag("XMV"), c.id), 0) << c.id;
    }
    EXPECT_EQ(IsResourceInMemory(ResourceTypeTag("XPK"), kPackId), 0);
}

TEST_F(AnimScriptTest, NullScriptLeavesOutValues) {
    Rect16 bounds{1, 2, 3, 4};
    AnimScriptBounds(bounds, 0);
    EXPECT_EQ(bounds, (Rect16{1, 2, 3, 4}));
    // A null script answers 1 here, the same as a script that searches, not 0.
    EXPECT_EQ(AnimScriptSearches(0), 1);
    EXPECT_EQ(AnimScriptLength(0), 0u);
    std::uint32_t index = 5;
    EXPECT_EQ(AnimScriptDraw(0, 1, 0, 0, 0, index, 0, 0, bounds, 0, nullptr), 0);
    Rect16 r{1, 1, 5, 5};
    AnimScriptMeasure(0, 1, 0, 0, 0, index, 0, 0, 0, r);
    // Measure empties the rectangle for a null script, unlike AnimScriptBounds, which leaves it as
    // it was.
    EXPECT_TRUE(Rect16IsEmpty(r));
    EXPECT_EQ(AnimScriptHitTest(0, 1, 0, 0, 0, index, 0, 0, 0, 0, 0), 0);
    // Draw, measure and hit test were all given this index, and none of them may write it for a
    // null script.
    EXPECT_EQ(index, 5u);
    AnimScript none = 0;
    AnimScriptClose(&none);
    EXPECT_TRUE(gStopped.empty());
}

TEST_F(AnimScriptTest, FixUpRefusesDataThatDoesNotFit) {
    auto good = fixtures::WriteXmv(TwoEvents(), true);
    EXPECT_TRUE(AnimScriptDataValid(good.data(), good.size()));
    auto cut = good;
    // One byte short is enough to make the data invalid.
    cut.resize(cut.size() - 1);
    EXPECT_FALSE(AnimScriptDataValid(cut.data(), cut.size()));
    auto copy = cut;
    EXPECT_EQ(AnimScriptFixByteOrder(copy.data(), std::uint32_t(copy.size())), 0);
    // A refusal must come before any bytes are swapped, or the caller would be left with
    // half-converted data.
    EXPECT_EQ(copy, cut);
    auto badTag = good;
    badTag[0] ^= 1;
    EXPECT_FALSE(AnimScriptDataValid(badTag.data(), badTag.size()));
    // Done last because it converts the good data in place; the result must match byte for byte
    // what the writer produces in the other order.
    EXPECT_EQ(AnimScriptFixByteOrder(good.data(), std::uint32_t(good.size())), 1);
    EXPECT_EQ(good, fixtures::WriteXmv(TwoEvents(), false));
}

} // namespace
