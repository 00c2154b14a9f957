/*
 * Checks bitmap fonts built from generated sprite packs: their metrics, text widths, placement,
 * the stack of current fonts and the drawn glyphs. Each test builds a pack from a font
 * specification, copies it into a memory handle and makes a font from it. The text functions take
 * no font argument and work on the current font, so tests set that first. Drawn text goes to a
 * small picture that is read back as rows of characters.
 */
#include "engine/display/bitmap_font.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/error_handler.h"
#include "engine/display/blend_table.h"
#include "tools/fixtures/font_pack.h"

namespace {

class BitmapFontTest : public ::testing::Test {
protected:
    // The font and pack state is reset before the handle memory is set up, so no test starts with
    // handles of an earlier one.
    void SetUp() override {
        ErrorHandlerReset();
        FontReset();
        SpritePackReset();
        ASSERT_EQ(MemHandleInit(1000, 200), 1);
        ASSERT_EQ(BlendTableCreate(), 1);
    }
    // Taken down in reverse: fonts and packs go first, while the handle memory they rest on still
    // exists.
    void TearDown() override {
        FontReset();
        SpritePackReset();
        BlendTableDestroy();
        MemHandleShutdown();
    }

    // The handle must be locked while the bytes are copied in, and it is unlocked before the pack
    // is made from it.
    static SpritePackHandle PackOf(const fixtures::FontPackSpec& spec) {
        const auto bytes = fixtures::WriteXpk(fixtures::FontPack(spec));
        const MemHandle h = MemHandleAlloc(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(MemHandleLock(h), bytes.data(), bytes.size());
        MemHandleUnlock(h);
        return SpritePackFromHandle(h);
    }
    static BitmapFontHandle FontOf(const fixtures::FontPackSpec& spec) { return FontCreateFromPack(PackOf(spec)); }
};

TEST_F(BitmapFontTest, MetricsComeFromTheGlyphs) {
    // The spacing follows the width of the letter N: up to 8 it is 1, 12 gives 2 and 16 gives 3.
    // An empty N still gives 1.
    struct Case {
        std::int16_t nWidth;
        std::int16_t spacing;
    };
    const Case cases[] = {{8, 1}, {4, 1}, {5, 1}, {12, 2}, {16, 3}, {0, 1}, {3, 1}};
    for (const auto& c : cases) {
        auto spec = fixtures::DefaultFontSpec();
        // Glyphs start at the space, character 32, so N (78) is entry 46.
        spec.widths['N' - 32] = c.nWidth;
        BitmapFontHandle font = FontOf(spec);
        ASSERT_NE(font, 0u);
        EXPECT_EQ(FontSpacing(font), c.spacing) << c.nWidth;
        // The space width and both heights stay the same whatever the width of N.
        EXPECT_EQ(FontSpaceWidth(font), 5);
        EXPECT_EQ(FontGlyphHeight(font), 7);
        EXPECT_EQ(FontLineHeight(font), 10);
        FontDestroy(&font);
        EXPECT_EQ(font, 0u);
    }
}

TEST_F(BitmapFontTest, SpacingNeverBelowOne) {
    BitmapFontHandle font = FontOf(fixtures::DefaultFontSpec());
    FontSetSpacing(font, 3);
    EXPECT_EQ(FontSpacing(font), 3);
    // Zero and negative spacings are raised to 1 and not refused, so the earlier 3 does not
    // survive.
    FontSetSpacing(font, 0);
    EXPECT_EQ(FontSpacing(font), 1);
    FontSetSpacing(font, -4);
    EXPECT_EQ(FontSpacing(font), 1);
    FontDestroy(&font);
}

TEST_F(BitmapFontTest, MissingOrShortPacksMakeNoFont) {
    EXPECT_EQ(FontCreateFromPack(0), 0u);
    auto spec = fixtures::DefaultFontSpec();
    // The letter o is character 111, so its frame is 111 - 32 = 79 and a pack needs at least 80
    // frames to hold it.
    spec.frameCount = 79; // one short of 'o'
    EXPECT_EQ(FontOf(spec), 0u);
    spec.frameCount = 80;
    BitmapFontHandle font = FontOf(spec);
    EXPECT_NE(font, 0u);
    // Characters past the pack's frames have no width.
    FontSetCurrent(font);
    EXPECT_EQ(FontCharWidth('z'), 0);
    EXPECT_EQ(FontCharWidth('o'), 5);
    FontDestroy(&font);
    // Destroying the current font clears it, so no stale handle stays current.
    EXPECT_EQ(FontGetCurrent(), 0u);
}

TEST_F(BitmapFontTest, CharacterAndTextWidths) {
    BitmapFontHandle font = FontOf(fixtures::DefaultFontSpec());
    FontSetCurrent(font);
    struct Case {
        char c;
        std::int16_t width;
    };
    // The last two are negative where char is signed, so they must be caught before they are used
    // as a glyph index.
    const Case chars[] = {{'A', 4}, {'i', 2}, {' ', 5}, {'\t', 0}, {'\n', 0}, {'\x7F', 0}, {'\x80', 0}, {'\xE9', 0}};
    for (const auto& c : chars) {
        EXPECT_EQ(FontCharWidth(c.c), c.width) << int(c.c);
    }
    struct TextCase {
        const char* text;
        std::int16_t width;
    };
    // Each character adds its width plus the spacing, and one spacing is taken off at the end: "A
    // i" is 5 + 6 + 3 - 1 = 13. The tab has no width but still adds its spacing. Empty text has
    // only the deduction left, hence -1.
    const TextCase texts[] = {{"", -1}, {"A", 4}, {"Ai", 7}, {"A i", 13}, {"A\tA", 10}};
    for (const auto& t : texts) {
        EXPECT_EQ(FontTextWidth(t.text), t.width) << t.text;
    }
    FontSetSpacing(font, 2);
    EXPECT_EQ(FontTextWidth(""), -2);
    EXPECT_EQ(FontTextWidth("AA"), 10);
    FontSetCurrent(0);
    // Without a current font the width is plain 0, with no spacing deducted.
    EXPECT_EQ(FontTextWidth("AA"), 0);
    FontDestroy(&font);
}

TEST_F(BitmapFontTest, StackRefusesOverflowAndUnderflow) {
    BitmapFontHandle a = FontOf(fixtures::DefaultFontSpec());
    BitmapFontHandle b = FontOf(fixtures::DefaultFontSpec());
    EXPECT_EQ(FontPop(), 0);
    EXPECT_EQ(FontSetCurrent(a), 0u);
    // The pushes alternate and end with a, so pushing b once more would show if the refused push
    // changed the current font.
    for (int i = 0; i < kFontStackDepth; ++i) {
        EXPECT_EQ(FontPush(i % 2 == 0 ? b : a), 1) << i;
    }
    EXPECT_EQ(FontPush(b), 0);
    EXPECT_EQ(FontGetCurrent(), a); // the 16th push made a current; the refused one changed nothing
    for (int i = 0; i < kFontStackDepth; ++i) {
        EXPECT_EQ(FontPop(), 1);
    }
    // As many pops as pushes bring back the font that was current before the first push.
    EXPECT_EQ(FontGetCurrent(), a);
    EXPECT_EQ(FontPop(), 0);
    EXPECT_EQ(FontGetCurrent(), a);
    FontDestroy(&a);
    FontDestroy(&b);
}

TEST_F(BitmapFontTest, Placement) {
    BitmapFontHandle font = FontOf(fixtures::DefaultFontSpec());
    FontSetCurrent(font);
    // "AAA" is 14 wide, the line 10 high.
    struct Case {
        Rect16 rect;
        std::uint16_t flags;
        Point16 pen;
    };
    // Flag 1 centres across, 2 aligns right, 4 centres down and 8 aligns to the bottom: 10 + (100
    // - 14) / 2 = 53, 110 - 14 = 96, 20 + (40 - 10) / 2 = 35 and 60 - 10 = 50. Text too large for
    // the rectangle stays at its left and top edges, as in the last case, where 14 does not fit in
    // 13.
    const Case cases[] = {
        {{10, 20, 110, 60}, 0, {10, 20}},     {{10, 20, 110, 60}, 1, {53, 20}}, {{10, 20, 110, 60}, 2, {96, 20}},
        {{10, 20, 110, 60}, 4, {10, 35}},     {{10, 20, 110, 60}, 8, {10, 50}}, {{10, 20, 110, 60}, 1 | 4, {53, 35}},
        {{10, 20, 110, 61}, 1 | 4, {53, 35}}, // (41 - 10) / 2 = 15
        {{10, 20, 21, 25}, 1 | 4, {10, 20}},  // wider and taller than the rect: its edges
        {{10, 20, 21, 25}, 2 | 8, {10, 20}},  {{-10, -5, 3, 0}, 1, {-10, -5}},
    };
    for (const auto& c : cases) {
        Point16 pen{99, 99};
        FontPlaceText(c.rect, "AAA", c.flags, pen);
        EXPECT_EQ(pen, c.pen) << c.flags << " " << c.rect.right;
    }
    FontDestroy(&font);
}

TEST_F(BitmapFontTest, SpanRects) {
    BitmapFontHandle font = FontOf(fixtures::DefaultFontSpec());
    FontSetCurrent(font);
    // "AiA": advances 5, 3, 5.
    struct Case {
        std::int16_t start;
        std::int16_t count;
        std::int16_t left;
        std::int16_t right;
    };
    // A span includes the spacing after its last character, so the first A runs from 10 to 15. A
    // count past the end is cut to the text, and a start past the end gives an empty span at 23.
    const Case cases[] = {
        {0, 1, 10, 15}, {1, 1, 15, 18}, {0, 3, 10, 23}, {1, 5, 15, 23},
        {2, 0, 18, 18}, {3, 0, 23, 23}, {7, 2, 23, 23}, {0, 0, 10, 10},
    };
    for (const auto& c : cases) {
        // The incoming height of 12 is kept and moved to the top of the text, 20 to 32; it is not
        // replaced by the line height of 10.
        Rect16 span{0, 0, 0, 12};
        FontTextSpanRect({10, 20, 200, 60}, c.start, c.count, "AiA", 0, span);
        EXPECT_EQ(span, (Rect16{c.left, 20, c.right, 32})) << c.start << "+" << c.count;
    }
    FontDestroy(&font);
}

// A 15-bit picture that text is drawn on, read back a row at a time ('#' where something was drawn).
struct TextPicture {
    TextPicture(int w, int h) : width(w), pixels(static_cast<std::size_t>(w * h), 0) {}
    // The target points into the pixel vector, so the picture must stay alive and unresized until
    // SpritePackEndDraw.
    void Begin() {
        SpriteDrawTarget t;
        t.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
        t.pitch = width * 2;
        t.depth = 15;
        t.bounds = {0, 0, static_cast<std::int16_t>(width),
                    static_cast<std::int16_t>(static_cast<int>(pixels.size()) / width)};
        t.visible = t.bounds;
        SpritePackBeginDrawOn(t);
    }
    std::string Row(int y) const {
        std::string row;
        for (int x = 0; x < width; ++x) {
            // Zero means untouched, so a glyph drawn in pure black would not show here.
            row += pixels[static_cast<std::size_t>(y * width + x)] != 0 ? '#' : '.';
        }
        return row;
    }
    int width;
    std::vector<std::uint16_t> pixels;
};

TEST_F(BitmapFontTest, DrawsGlyphsAtThePen) {
    BitmapFontHandle font = FontOf(fixtures::DefaultFontSpec());
    FontSetCurrent(font);
    TextPicture picture(40, 12);
    picture.Begin();
    // The literal is split because a hex escape takes every hex digit after it, and the A would
    // become part of the control character. The answer is one more than the number of characters:
    // 5 for four, and 1 for the empty text below.
    EXPECT_EQ(FontDrawText(2, 1,
                           "Ai\x01"
                           "A"),
              5);
    EXPECT_EQ(FontDrawText(0, 0, ""), 1);
    SpritePackEndDraw();
    // Glyphs sit 3 rows below the pen (cell 10, stored 7); 'A' at 2..5, 'i' at 7..8, the control
    // character advances by the spacing alone, the last 'A' at 11..14.
    EXPECT_EQ(picture.Row(4), "..####.##..####.........................");
    // The pen is at row 1, so the glyphs fill rows 4 to 10 and the rows just above and below must
    // stay empty.
    EXPECT_EQ(picture.Row(3), std::string(40, '.'));
    EXPECT_EQ(picture.Row(11), std::string(40, '.'));
    FontDestroy(&font);
}

TEST_F(BitmapFontTest, DrawTextInRectCentresAndKeepsWideTextAtTheLeftEdge) {
    BitmapFontHandle font = FontOf(fixtures::DefaultFontSpec());
    FontSetCurrent(font);
    struct Case {
        Rect16 rect;
        const char* text;
        const char* row4; // row 4: glyphs start 3 rows below a pen moved down by (12 - 10) / 2
    };
    // A single A starts at (24 - 4) / 2 = 10. Ten of them are 49 wide in a rectangle of 15, so
    // they start at its left edge and run past its right edge at 20 until the picture ends.
    const Case cases[] = {
        {{0, 0, 24, 12}, "A", "..........####.........."},
        {{5, 0, 20, 12}, "AAAAAAAAAA", ".....####.####.####.####"},
    };
    for (const auto& c : cases) {
        TextPicture picture(24, 12);
        picture.Begin();
        FontDrawTextInRect(c.rect, c.text, 1 | 4);
        SpritePackEndDraw();
        EXPECT_EQ(picture.Row(4), c.row4) << c.text;
        EXPECT_EQ(picture.Row(3), std::string(24, '.')) << c.text;
    }
    FontDestroy(&font);
}

} // namespace
