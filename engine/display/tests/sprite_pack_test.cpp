/*
 * Tests the sprite pack code on plain memory, without canvases or resource files. Packs are
 * written by a fixture in either byte order, copied into memory handles and turned into packs by
 * Load; results are then compared with worked numbers or with a separate reference parser and
 * drawer. The cases cover frame geometry, clipping, mirroring, tinting and hit tests. The later
 * ones damage the bytes one field at a time and expect a particular refusal. Memory handles and
 * the blend table must be up before a pack is loaded, which the fixture sees to.
 */
#include "engine/display/sprite_pack.h"

#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "engine/core/error_handler.h"
#include "engine/display/blend_table.h"
#include "engine/display/sprite_pack_data.h"
#include "tools/fixtures/xpk_reference.h"
#include "tools/fixtures/xpk_writer.h"

namespace {

using fixtures::XpkFrame;
using fixtures::XpkPack;
using fixtures::XpkPixel;

// Gives 0 when the allocation fails. An empty vector skips the copy, so its block is never locked;
// the caller owns the handle in either case.
MemHandle HandleWith(const std::vector<std::uint8_t>& bytes) {
    const MemHandle h = MemHandleAlloc(static_cast<std::uint32_t>(bytes.size()));
    if (h != 0 && !bytes.empty()) {
        std::memcpy(MemHandleLock(h), bytes.data(), bytes.size());
        MemHandleUnlock(h);
    }
    return h;
}

// A byte-coded pack of one frame with its hot spot at the cell's top-left.
XpkPack OneFramePack(std::vector<std::uint16_t> colours, std::int16_t cellWidth, std::int16_t pixelWidth,
                     std::vector<std::vector<std::uint8_t>> rows) {
    // The height comes from the number of rows, so a caller that passes none, as SmallWordPack
    // does, has to set both heights itself.
    XpkPack pack;
    pack.colours = std::move(colours);
    XpkFrame f;
    f.cellWidth = cellWidth;
    f.pixelWidth = pixelWidth;
    f.cellHeight = f.pixelHeight = static_cast<std::int16_t>(rows.size());
    f.byteRows = std::move(rows);
    pack.frames = {f};
    return pack;
}

// The pixel box is smaller than the cell and off its centre: 5 columns are free on its left and 40
// - 5 - 20 = 15 on its right. Each orientation thus gives a different pair of left edges, and a
// mix-up between them shows.
XpkFrame GeometryFrame() {
    XpkFrame f;
    f.hotX = 10;
    f.hotY = 6;
    f.cellWidth = 40;
    f.cellHeight = 30;
    f.pixelX = 5;
    f.pixelY = 4;
    f.pixelWidth = 20;
    f.pixelHeight = 2;
    // 0x92 is a run of 0x12 + 2 = 20 pixels. The second row is one literal followed by a skip of
    // 0x12 + 1 = 19, so both rows fill the width of 20.
    f.byteRows = {{0x92, 1}, {0x40, 1, 0x12}};
    return f;
}

// A pack with a few frames of a run-length mix.
XpkPack MixedPack(std::uint16_t format, unsigned seed) {
    XpkPack pack;
    pack.format = format;
    // The seed is fixed, so a given format and seed give the same pack on each run and a failure
    // can be repeated.
    std::mt19937 rng(seed);
    for (int i = 0; i < 8; ++i) {
        pack.colours.push_back(static_cast<std::uint16_t>(rng() & 0x7FFF));
    }
    for (int frame = 0; frame < 3; ++frame) {
        std::vector<std::vector<XpkPixel>> rows(6 + frame);
        for (auto& row : rows) {
            for (int x = 0; x < 11 + frame; ++x) {
                XpkPixel p;
                const unsigned r = rng() % 6;
                // Of six equal chances two are skipped, three opaque and one blended.
                p.kind = r < 2 ? XpkPixel::kSkip : r < 5 ? XpkPixel::kOpaque : XpkPixel::kBlend;
                // A word-coded pixel carries its own 15-bit colour, while a byte-coded one holds
                // an index, which must stay below the eight colours pushed above.
                p.value = static_cast<std::uint16_t>(format == fixtures::kXpkWordCoded ? rng() & 0x7FFF : rng() % 8);
                p.level = static_cast<std::uint8_t>(1 + rng() % 31);
                // One in six pixels copies an opaque neighbour on its left. Random values alone
                // would seldom repeat in the word-coded format, and its run code would go almost
                // untested.
                if (r == 4 && !row.empty() && row.back().kind == XpkPixel::kOpaque) {
                    p.value = row.back().value; // make runs
                }
                row.push_back(p);
            }
        }
        XpkFrame f = fixtures::XpkFrameFromPixels(format, rows);
        f.hotX = static_cast<std::int16_t>(3 + frame);
        f.hotY = 2;
        // The cell is made wider than the pixels and the pixels are moved in by one, so that cell
        // and pixel rectangles cannot be confused without a visible shift.
        f.cellWidth = static_cast<std::int16_t>(f.cellWidth + 4);
        f.pixelX = 1;
        pack.frames.push_back(f);
    }
    return pack;
}

class SpritePackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorHandlerReset();
        ASSERT_EQ(MemHandleInit(1000, 200), 1);
        ASSERT_EQ(BlendTableCreate(), 1);
    }
    void TearDown() override {
        BlendTableDestroy();
        MemHandleShutdown();
        ErrorHandlerReset();
    }

    // Returns 0 for a refused pack. A refusal leaves the block with the caller, so it is freed
    // here; after a success it belongs to the pack and goes with SpritePackRelease.
    SpritePackHandle Load(const std::vector<std::uint8_t>& bytes) {
        const MemHandle h = HandleWith(bytes);
        const SpritePackHandle pack = SpritePackFromHandle(h);
        if (pack == 0) {
            MemHandle doomed = h;
            MemHandleFree(&doomed);
        }
        return pack;
    }

    // A 48 x 32 canvas whose global bounds start at (100, 50).
    struct Canvas {
        int depth = 16;
        std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(48 * 32, 0x0841);
        Rect16 visible{100, 50, 148, 82};
        // The target points straight into the vector, so it is valid only while this object lives
        // and pixels is not resized. It is built anew for each draw, which lets a test change
        // depth or visible in between.
        SpriteDrawTarget Target() {
            SpriteDrawTarget t;
            t.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
            t.pitch = 48 * 2;
            t.depth = static_cast<std::uint16_t>(depth);
            t.bounds = {100, 50, 148, 82};
            t.visible = visible;
            return t;
        }
    };
};

TEST_F(SpritePackTest, FrameGeometryByOrientation) {
    XpkPack pack;
    pack.colours = {0x7FFF, 0x001F};
    pack.frames = {GeometryFrame()};
    SpritePackHandle h = Load(fixtures::WriteXpk(pack));
    ASSERT_NE(h, 0u);
    const auto ref = fixtures::ReferenceParseXpk(fixtures::WriteXpk(pack));
    ASSERT_TRUE(ref.has_value());
    struct Case {
        SpriteDrawFlags flags;
        int cellLeft;
        int pixelLeft;
    };
    // Plain, the cell starts at 100 - 10 = 90 and the pixels at 95. Orientation 1 mirrors about
    // the hot spot: 100 + 10 - 40 + 1 = 71. Orientation 2 keeps the pixels at 95 and moves the
    // cell to 95 - 15 = 80, while 4 keeps the cell at 90 and moves the pixels to 90 + 15 = 105.
    const Case cases[] = {{0, 90, 95}, {1, 71, 86}, {2, 80, 95}, {4, 90, 105}};
    for (const auto& c : cases) {
        Rect16 cell;
        Rect16 pixels;
        SpritePackFrameRect(cell, h, 0, 100, 20, c.flags);
        SpritePackPixelRect(pixels, h, 0, 100, 20, c.flags);
        EXPECT_EQ(cell,
                  (Rect16{static_cast<std::int16_t>(c.cellLeft), 14, static_cast<std::int16_t>(c.cellLeft + 40), 44}))
            << c.flags;
        EXPECT_EQ(pixels,
                  (Rect16{static_cast<std::int16_t>(c.pixelLeft), 18, static_cast<std::int16_t>(c.pixelLeft + 20), 20}))
            << c.flags;
        const auto rc = fixtures::ReferenceCellRect(ref->frames[0], 100, 20, c.flags);
        const auto rp = fixtures::ReferencePixelRect(ref->frames[0], 100, 20, c.flags);
        EXPECT_EQ(cell.left, rc.left);
        EXPECT_EQ(pixels.left, rp.left);
    }
    // Filled with other numbers first, so the checks show that a missing frame or a zero handle
    // clears the rectangle and does not just leave it alone.
    Rect16 r{1, 2, 3, 4};
    SpritePackPixelRect(r, h, 1, 0, 0, 0);
    EXPECT_EQ(r, Rect16{});
    SpritePackFrameRect(r, 0, 0, 0, 0, 0);
    EXPECT_EQ(r, Rect16{});
    EXPECT_EQ(SpritePackFrameCount(h), 1);
    EXPECT_EQ(SpritePackFrameCount(0), 0);
    SpritePackRelease(&h);
    EXPECT_EQ(h, 0u);
}

TEST_F(SpritePackTest, BothByteOrdersDrawTheSameAsTheReference) {
    for (std::uint16_t format : {fixtures::kXpkByteCoded, fixtures::kXpkWordCoded}) {
        for (int depth : {15, 16}) {
            const XpkPack pack = MixedPack(format, 5);
            const auto little = fixtures::WriteXpk(pack, false);
            const auto big = fixtures::WriteXpk(pack, true);
            // If the writer ignored its byte order flag, the comparison below would prove nothing.
            ASSERT_NE(little, big);
            SpritePackHandle a = Load(little);
            SpritePackHandle b = Load(big);
            ASSERT_NE(a, 0u);
            ASSERT_NE(b, 0u);
            const auto ref = fixtures::ReferenceParseXpk(big);
            ASSERT_TRUE(ref.has_value());
            for (SpriteDrawFlags flags : {0, 1, 4}) {
                Canvas ca;
                Canvas cb;
                ca.depth = cb.depth = depth;
                // The reference starts from a copy of the same background, which blended pixels
                // need in order to come out equal.
                fixtures::RefCanvas expected{48, 32, depth, ca.pixels};
                for (std::uint16_t frame = 0; frame < 3; ++frame) {
                    // The three frames go onto the same canvas in steps of 12 and 5, and the
                    // pixels are compared once after the last of them.
                    const int x = 110 + 12 * frame;
                    const int y = 60 + 5 * frame;
                    Rect16 drawnA;
                    Rect16 drawnB;
                    EXPECT_EQ(SpritePackDrawOn(ca.Target(), &drawnA, a, frame, x, y, flags, nullptr), 1);
                    EXPECT_EQ(SpritePackDrawOn(cb.Target(), &drawnB, b, frame, x, y, flags, nullptr), 1);
                    EXPECT_EQ(drawnA, drawnB);
                    auto p = fixtures::ReferencePixelRect(ref->frames[frame], x, y, flags);
                    // The reference canvas starts at (0, 0) and the target's bounds at (100, 50),
                    // so the rectangle is moved: x 110 becomes 10.
                    p = {p.left - 100, p.top - 50, p.right - 100, p.bottom - 50};
                    fixtures::RefEffects e;
                    e.flags = flags;
                    fixtures::ReferenceDraw(expected, *ref, frame, p, {0, 0, 48, 32}, e);
                }
                EXPECT_EQ(ca.pixels, cb.pixels) << format << " depth " << depth << " flags " << flags;
                EXPECT_EQ(ca.pixels, expected.pixels) << format << " depth " << depth << " flags " << flags;
            }
            SpritePackRelease(&a);
            SpritePackRelease(&b);
        }
    }
}

TEST_F(SpritePackTest, PartlyOutsideDrawsTheInsidePart) {
    const XpkPack pack = MixedPack(fixtures::kXpkByteCoded, 9);
    SpritePackHandle h = Load(fixtures::WriteXpk(pack));
    ASSERT_NE(h, 0u);
    Canvas c;
    c.visible = {104, 50, 148, 82}; // a clip narrower than the canvas
    Rect16 drawn;
    Rect16 full;
    // With its hot spot at 3 and pixels starting at 1, the frame begins at 103 - 3 + 1 = 101. The
    // asserts make sure that it really crosses both the left and the top edge of the clip.
    SpritePackPixelRect(full, h, 0, 103, 48, 0);
    ASSERT_LT(full.left, 104);
    ASSERT_LT(full.top, 50);
    EXPECT_EQ(SpritePackDrawOn(c.Target(), &drawn, h, 0, 103, 48, 0, nullptr), 1);
    EXPECT_EQ(drawn, (Rect16{104, 50, full.right, full.bottom}));
    for (int y = 0; y < 32; ++y) {
        // Columns 0 to 3 are x 100 to 103: inside the canvas but left of the clip, so they must
        // keep the background.
        for (int x = 0; x < 4; ++x) {
            ASSERT_EQ(c.pixels[static_cast<std::size_t>(y * 48 + x)], 0x0841) << "outside the clip";
        }
    }
    // Wholly outside: nothing, and an empty out rect.
    EXPECT_EQ(SpritePackDrawOn(c.Target(), &drawn, h, 0, 10, 10, 0, nullptr), 0);
    EXPECT_EQ(drawn, Rect16{});
    // A clip reaching past the locked pixels is cut to them.
    c.visible = {0, 0, 1000, 1000};
    // The frame starts at 146 - 3 + 1 = 144 and is 11 wide, so it would run past 148. Trusting
    // visible alone would write beyond the row.
    EXPECT_EQ(SpritePackDrawOn(c.Target(), &drawn, h, 0, 146, 80, 0, nullptr), 1);
    EXPECT_LE(drawn.right, 148);
    EXPECT_LE(drawn.bottom, 82);
    EXPECT_EQ(SpritePackDrawOn(c.Target(), &drawn, h, 3, 120, 60, 0, nullptr), 0); // no such frame
    SpritePackRelease(&h);
}

TEST_F(SpritePackTest, TintedMirroredFrameIsPlacedMirroredButRunsLeftToRight) {
    const XpkPack pack = OneFramePack({0x7C00, 0x001F}, 4, 2, {{0x41, 0, 1}}); // red, blue
    SpritePackHandle h = Load(fixtures::WriteXpk(pack));
    ASSERT_NE(h, 0u);
    Canvas c;
    c.depth = 15;
    SpriteDrawOptions o;
    o.tint = 0x00000001; // level 0: nearly the tint colour itself; blue 1
    // Orientation 1 puts the pixels at x - 2 + 1 = 119 .. 120.
    EXPECT_EQ(SpritePackDrawOn(c.Target(), nullptr, h, 0, 120, 60, 1 | kSpriteTint, &o), 1);
    // Row 10 is y 60 less the top of 50; columns 19 and 20 below are x 119 and 120 less the left
    // of 100.
    const std::size_t row = 10 * 48;
    // (tint * 32 + colour) >> 5 per component: red keeps 0 except the colour's own 31 >> 5 = 0.
    EXPECT_EQ(c.pixels[row + 19], 0x0001); // red tinted toward (0, 0, 1)
    // For the blue pixel the sum is (1 * 32 + 31) >> 5 = 1, so at level 0 both pixels look alike
    // and say nothing about their order.
    EXPECT_EQ(c.pixels[row + 20], 0x0001);
    // Untinted and mirrored, blue comes first.
    Canvas plain;
    plain.depth = 15;
    EXPECT_EQ(SpritePackDrawOn(plain.Target(), nullptr, h, 0, 120, 60, 1, nullptr), 1);
    EXPECT_EQ(plain.pixels[row + 19], 0x001F);
    EXPECT_EQ(plain.pixels[row + 20], 0x7C00);
    // Tinted at level 31, the colours survive and show their order: red first.
    o.tint = 31u << 24 | 1;
    Canvas tinted;
    tinted.depth = 15;
    // A fresh canvas is used, so nothing here can be left over from the level 0 draw.
    EXPECT_EQ(SpritePackDrawOn(tinted.Target(), nullptr, h, 0, 120, 60, 1 | kSpriteTint, &o), 1);
    EXPECT_EQ(tinted.pixels[row + 19] & 0x7C00, 0x7C00);
    EXPECT_EQ(tinted.pixels[row + 20] & 0x001F, 0x001F);
    SpritePackRelease(&h);
}

TEST_F(SpritePackTest, HitTests) {
    // Skip 2, blended, skip 3 / a run of 2.
    const XpkPack pack = OneFramePack({0x7FFF}, 6, 6, {{0x01, 0xC4, 0, 0x02}, {0x80, 0}});
    SpritePackHandle h = Load(fixtures::WriteXpk(pack));
    ASSERT_NE(h, 0u);
    // At hot spot (10, 20) row 0 has its blended pixel at x 12, with skipped pixels on both sides.
    // Blended pixels count as hits, whatever their level.
    EXPECT_EQ(SpritePackHitTest(10, 20, h, 0, 10, 20, 0), 0); // skipped
    EXPECT_EQ(SpritePackHitTest(12, 20, h, 0, 10, 20, 0), 1); // blended
    EXPECT_EQ(SpritePackHitTest(13, 20, h, 0, 10, 20, 0), 0);
    EXPECT_EQ(SpritePackHitTest(11, 21, h, 0, 10, 20, 0), 1); // run
    // The second row's codes end after two of its six pixels; the rest of the width counts as
    // skipped.
    EXPECT_EQ(SpritePackHitTest(12, 21, h, 0, 10, 20, 0), 0);
    EXPECT_EQ(SpritePackHitTest(16, 20, h, 0, 10, 20, 0), 0); // outside
    // Mirrored about the hot spot the pixels cover 5 .. 10, the run at the right.
    EXPECT_EQ(SpritePackHitTest(10, 21, h, 0, 10, 20, 1), 1);
    // Mirrored, x 8 is source column 10 - 8 = 2, the blended pixel.
    EXPECT_EQ(SpritePackHitTest(8, 20, h, 0, 10, 20, 1), 1);
    EXPECT_EQ(SpritePackHitTest(6, 21, h, 0, 10, 20, 1), 0);
    // This covers columns 3 to 5 of both rows, where nothing is drawn. The rectangle meets the
    // pixel box, so a test of boxes alone would wrongly report a hit.
    EXPECT_EQ(SpritePackHitTestRect({13, 20, 16, 22}, h, 0, 10, 20, 0), 0);
    EXPECT_EQ(SpritePackHitTestRect({0, 0, 100, 100}, h, 0, 10, 20, 0), 1);
    EXPECT_EQ(SpritePackHitTest(12, 20, h, 1, 10, 20, 0), 0);
    EXPECT_EQ(SpritePackHitTest(12, 20, 0, 0, 10, 20, 0), 0);
    SpritePackRelease(&h);
}

TEST_F(SpritePackTest, UnfixedDataIsNotDrawn) {
    const XpkPack pack = MixedPack(fixtures::kXpkByteCoded, 3);
    // The handle skips SpritePackFromHandle, so its bytes are still big-endian. It never became a
    // pack, which is why it is freed as a plain memory handle at the end.
    MemHandle raw = HandleWith(fixtures::WriteXpk(pack, true));
    Canvas c;
    EXPECT_EQ(SpritePackDrawOn(c.Target(), nullptr, raw, 0, 120, 60, 0, nullptr), 0);
    EXPECT_EQ(SpritePackFrameCount(raw), 0);
    MemHandleFree(&raw);
}

TEST_F(SpritePackTest, DepthsOtherThan15And16DrawNothing) {
    SpritePackHandle h = Load(fixtures::WriteXpk(MixedPack(fixtures::kXpkByteCoded, 3)));
    Canvas c;
    c.depth = 8;
    EXPECT_EQ(SpritePackDrawOn(c.Target(), nullptr, h, 0, 120, 60, 0, nullptr), 0);
    // The return value alone would not show a stray write, so the whole canvas is compared with
    // its background.
    EXPECT_EQ(c.pixels, std::vector<std::uint16_t>(48 * 32, 0x0841));
    SpritePackRelease(&h);
}

// Damaged packs, in both byte orders.
struct DamageCase {
    const char* what;
    SpritePackCheck expected;
    // A plain function pointer is enough because the lambdas below capture nothing; they get the
    // byte order as an argument, since offsets they read or write depend on it.
    void (*damage)(std::vector<std::uint8_t>& bytes, bool big);
    bool words = false; // damages SmallWordPack in place of SmallPack
};

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v, bool big) {
    b[at] = static_cast<std::uint8_t>(big ? v >> 8 : v);
    b[at + 1] = static_cast<std::uint8_t>(big ? v : v >> 8);
}
// The halves go out in file order, each through Put16. Big-endian 10 becomes 00 00 00 0A,
// little-endian 0A 00 00 00.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, bool big) {
    Put16(b, at, static_cast<std::uint16_t>(big ? v >> 16 : v), big);
    Put16(b, at + 2, static_cast<std::uint16_t>(big ? v : v >> 16), big);
}
std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at, bool big) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        // The byte of lowest weight is at the end of a big-endian field, hence 3 - i.
        v |= static_cast<std::uint32_t>(b[at + (big ? 3 - i : i)]) << (8 * i);
    }
    return v;
}

// The single-frame pack these damage: colours 0-1, one frame of 4 x 2.
XpkPack SmallPack() {
    return OneFramePack({0x7FFF, 0x001F}, 4, 4, {{0x41, 0, 1, 0x01}, {0x82, 1}});
}

// The word-coded one: skip 1 and two literals / four literals, 4 x 2.
XpkPack SmallWordPack() {
    XpkPack pack = OneFramePack({}, 4, 4, {});
    pack.format = fixtures::kXpkWordCoded;
    // OneFramePack was given no rows and so set the heights to 0.
    pack.frames[0].cellHeight = pack.frames[0].pixelHeight = 2;
    pack.frames[0].wordRows = {{0x8001, 0x7FFF, 0x001F}, {0x7C00, 0x03E0, 0x001F, 0x7FFF}};
    return pack;
}

// Finds the first row of frame 0. The header holds the table's offset at 12, and the table's
// entries count from the start of the table. The result is the row's 16-bit length; its codes
// start two bytes later, which is why the damage below adds 2.
std::size_t FirstRowAt(const std::vector<std::uint8_t>& b, bool big) {
    const std::uint32_t table = Get32(b, 12, big);
    return table + Get32(b, table, big);
}

// Each entry breaks one rule and names the check that must catch it. Turning the last code of the
// first row from 0x01 into 0x02 makes 2 + 3 = 5 pixels in a width of 4. Turning 0x41 into 0x45
// asks for six literals where three bytes are left, so the codes run out first. Index 2 is just
// past the two colours.
const DamageCase kDamage[] = {
    {"bad format word", SpritePackCheck::kBadFormat, [](auto& b, bool big) { Put16(b, 4, 0xB003, big); }},
    {"broken tag", SpritePackCheck::kNotATag, [](auto& b, bool) { b[3] ^= 1; }},
    {"short", SpritePackCheck::kShort, [](auto& b, bool) { b.resize(12); }},
    {"records offset below 16", SpritePackCheck::kBadOffsets, [](auto& b, bool big) { Put32(b, 8, 8, big); }},
    {"table past the end", SpritePackCheck::kBadOffsets,
     [](auto& b, bool big) { Put32(b, 12, static_cast<std::uint32_t>(b.size() - 2), big); }},
    {"huge frame count", SpritePackCheck::kBadOffsets, [](auto& b, bool big) { Put16(b, 6, 0xFFFF, big); }},
    {"entry past the end", SpritePackCheck::kBadRows,
     [](auto& b, bool big) { Put32(b, Get32(b, 12, big), 0x7FFFFFF0, big); }},
    {"row over-runs its width", SpritePackCheck::kRowTooWide,
     [](auto& b, bool big) { b[FirstRowAt(b, big) + 2 + 3] = 0x02; }},
    {"row length past the end", SpritePackCheck::kBadRows,
     [](auto& b, bool big) { Put16(b, FirstRowAt(b, big), 0x4000, big); }},
    {"literal runs past its row", SpritePackCheck::kBadRows,
     [](auto& b, bool big) { b[FirstRowAt(b, big) + 2] = 0x45; }},
    {"colour index outside the table", SpritePackCheck::kBadColour,
     [](auto& b, bool big) { b[FirstRowAt(b, big) + 2 + 1] = 2; }},
    {"negative height", SpritePackCheck::kBadFrame,
     [](auto& b, bool big) { Put16(b, Get32(b, 8, big) + 14, 0xFFFF, big); }},
    {"truncated rows", SpritePackCheck::kBadRows, [](auto& b, bool) { b.resize(b.size() - 1); }},
    // The level bits of a skip word are not part of its count: 3 + 2 literals is one too many.
    {"word skip over-runs its width", SpritePackCheck::kRowTooWide,
     [](auto& b, bool big) { Put16(b, FirstRowAt(b, big) + 2, 0x8000 | 3 << 10 | 3, big); }, true},
    {"word row length past the end", SpritePackCheck::kBadRows,
     [](auto& b, bool big) { Put16(b, FirstRowAt(b, big), 0x0100, big); }, true},
    {"word format word", SpritePackCheck::kBadFormat, [](auto& b, bool big) { Put16(b, 4, 0xB000, big); }, true},
};

TEST_F(SpritePackTest, DamagedPacksAreRefused) {
    for (bool big : {false, true}) {
        for (const auto& c : kDamage) {
            auto bytes = fixtures::WriteXpk(c.words ? SmallWordPack() : SmallPack(), big);
            // The undamaged pack must pass first, or a refusal below could have some other cause
            // than the damage.
            ASSERT_EQ(SpritePackValidate(bytes.data(), bytes.size()), SpritePackCheck::kOk);
            c.damage(bytes, big);
            // Taken after the damage, so it also shows that a refusal found late, in the rows,
            // comes before any byte is swapped.
            const auto before = bytes;
            EXPECT_EQ(SpritePackValidate(bytes.data(), bytes.size()), c.expected) << c.what << (big ? " big" : "");
            EXPECT_EQ(SpritePackFixByteOrder(bytes.data(), bytes.size()), c.expected) << c.what;
            EXPECT_EQ(bytes, before) << c.what << ": a refused pack is left as it was";
            EXPECT_EQ(Load(bytes), 0u) << c.what;
        }
    }
}

TEST_F(SpritePackTest, EveryTruncationIsRefused) {
    for (bool big : {false, true}) {
        const auto bytes = fixtures::WriteXpk(MixedPack(fixtures::kXpkWordCoded, 2), big);
        // Each cut is loaded from its own copy, and Load frees what is refused, so blocks do not
        // pile up over the loop.
        for (std::size_t n = 1; n < bytes.size(); ++n) {
            const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_EQ(Load(cut), 0u) << n;
        }
    }
}

TEST_F(SpritePackTest, SwappedFieldsSharedWithOtherDataAreRefused) {
    // Two frames sharing the same rows are fine in both orders.
    XpkPack pack = SmallPack();
    pack.frames.push_back(pack.frames[0]);
    for (bool big : {false, true}) {
        auto bytes = fixtures::WriteXpk(pack, big);
        const std::uint32_t table = Get32(bytes, 12, big);
        // Entry 1 of the table now points at the rows of frame 0, so the same row data is reached
        // twice. Swapping it once per frame would turn it back, and frame 1 would no longer draw.
        Put32(bytes, table + 4, Get32(bytes, table, big), big);
        SpritePackHandle h = Load(bytes);
        ASSERT_NE(h, 0u) << big;
        Canvas a;
        EXPECT_EQ(SpritePackDrawOn(a.Target(), nullptr, h, 1, 110, 60, 0, nullptr), 1);
        SpritePackRelease(&h);
    }
    // Frame 0's row length made to lie on frame 1's data-table entry. Read big-endian it is the entry's
    // high half, 0: an empty row. Once the entry is swapped it would read 0x0A00 codes.
    XpkPack two = SmallPack();
    two.frames[0].pixelHeight = 1;
    two.frames[0].byteRows = {{}};
    two.frames.push_back(SmallPack().frames[0]);
    auto bytes = fixtures::WriteXpk(two, true);
    const std::uint32_t table = Get32(bytes, 12, true);
    // The two table entries take 8 bytes and the length of frame 0's empty row takes 2, so frame
    // 1's rows start at 10.
    ASSERT_EQ(Get32(bytes, table + 4, true), 10u);
    // Offset 4 from the table's start is entry 1 itself, so one field would be swapped both as a
    // row length and as part of an entry.
    Put32(bytes, table, 4, true);
    EXPECT_EQ(SpritePackValidate(bytes.data(), bytes.size()), SpritePackCheck::kOverlapping);
    EXPECT_EQ(Load(bytes), 0u);
}

TEST_F(SpritePackTest, RefusalIsReported) {
    // A handler without captures can reach only static variables. They outlive the test, so they
    // are set to 0 again before use in case it is run more than once.
    static int reports = 0;
    static std::uint16_t code = 0;
    reports = 0;
    SetDefaultErrorHandler([](ErrorReport* r) -> std::int16_t {
        if (r->category == kErrorDrawing) {
            ++reports;
            code = r->code;
        }
        return 1;
    });
    auto bytes = fixtures::WriteXpk(SmallPack());
    Put16(bytes, 4, 0x1234, false);
    EXPECT_EQ(Load(bytes), 0u);
    // One refusal gives exactly one report, although loading both checks and converts the data.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(code, static_cast<std::uint16_t>(SpritePackCheck::kBadFormat));
}

} // namespace
