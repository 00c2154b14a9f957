/*
 * Compares the sprite blitters and hit tests with a simple reference drawer, and pins down single
 * codes with hand-written rows. For the comparison, random pixels are packed into a frame. The
 * reference parses that pack from its file form, while the blitters get the same rows as the
 * loader would leave them. Both then draw over the same background, and every canvas pixel has to
 * agree, so stray writes are caught as well. Drawing needs the blend table, which the fixtures
 * create before each test and destroy after it; the hit tests run without it.
 */
#include "engine/display/sprite_blitters.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "engine/display/blend_table.h"
#include "tools/fixtures/xpk_reference.h"
#include "tools/fixtures/xpk_writer.h"

namespace {

using fixtures::RefCanvas;
using fixtures::RefEffects;
using fixtures::RefRect;
using fixtures::XpkPixel;

constexpr int kCanvasWidth = 40;
constexpr int kCanvasHeight = 30;

// A frame's rows in machine order, as the loader leaves them.
std::vector<std::uint8_t> MachineRows(const fixtures::XpkFrame& f, std::uint16_t format) {
    std::vector<std::uint8_t> out;
    auto put16 = [&](std::uint16_t v) {
        std::uint8_t b[2];
        std::memcpy(b, &v, 2);
        out.insert(out.end(), b, b + 2);
    };
    if (format == fixtures::kXpkWordCoded) {
        for (const auto& row : f.wordRows) {
            put16(static_cast<std::uint16_t>(row.size()));
            for (std::uint16_t w : row) {
                put16(w);
            }
        }
    } else {
        for (const auto& row : f.byteRows) {
            put16(static_cast<std::uint16_t>(row.size()));
            out.insert(out.end(), row.begin(), row.end());
        }
    }
    return out;
}

// A mix of skips, literals, runs and blended pixels, over a 16-colour table.
std::vector<std::vector<XpkPixel>> RandomPixels(std::uint16_t format, int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::vector<XpkPixel>> rows(static_cast<std::size_t>(height));
    for (auto& row : rows) {
        int x = 0;
        while (x < width) {
            const int kind = static_cast<int>(rng() % 4);
            const int len = std::min(width - x, 1 + static_cast<int>(rng() % 5));
            const auto value =
                static_cast<std::uint16_t>(format == fixtures::kXpkWordCoded ? rng() & 0x7FFF : rng() % 16);
            for (int i = 0; i < len; ++i, ++x) {
                XpkPixel p;
                if (kind == 0) {
                    p.kind = XpkPixel::kSkip;
                } else if (kind == 1) {
                    p.kind = XpkPixel::kOpaque;
                    p.value = value; // a run
                } else if (kind == 2) {
                    p.kind = XpkPixel::kOpaque;
                    // Draws a fresh value for each pixel, which makes a stretch of literals; the
                    // kind above repeats one value and so makes a run.
                    p.value =
                        static_cast<std::uint16_t>(format == fixtures::kXpkWordCoded ? rng() & 0x7FFF : rng() % 16);
                } else {
                    p.kind = XpkPixel::kBlend;
                    p.value = value;
                    // Levels run from 1 to 31. Level 0 has its own check among the single-row
                    // tests.
                    p.level = static_cast<std::uint8_t>(1 + rng() % 31);
                }
                row.push_back(p);
            }
        }
    }
    return rows;
}

// One frame in the forms the tests need: the pack as written, the reference's parsed copy and the
// coded rows for the blitters. A BlitFrame only points into the rows, so this object has to
// outlive the draw.
struct Fixture {
    std::uint16_t format;
    fixtures::XpkPack pack;
    fixtures::RefPack ref;
    std::vector<std::uint8_t> rows;
};

Fixture MakeFixture(std::uint16_t format, unsigned seed) {
    Fixture fx{format, {}, {}, {}};
    fx.pack.format = format;
    // Another seed than the pixels get, so that the colours do not repeat the same random
    // sequence.
    std::mt19937 rng(seed * 7 + 1);
    for (int i = 0; i < 16; ++i) {
        fx.pack.colours.push_back(static_cast<std::uint16_t>(rng()));
    }
    // The size 13 x 9 is repeated in the pixel rects of the tests, which have to change along with
    // it.
    fx.pack.frames.push_back(fixtures::XpkFrameFromPixels(format, RandomPixels(format, 13, 9, seed)));
    auto parsed = fixtures::ReferenceParseXpk(fixtures::WriteXpk(fx.pack));
    EXPECT_TRUE(parsed.has_value());
    fx.ref = *parsed;
    fx.rows = MachineRows(fx.pack.frames[0], format);
    return fx;
}

RefCanvas Background(int depth, unsigned seed) {
    RefCanvas c;
    c.width = kCanvasWidth;
    c.height = kCanvasHeight;
    c.depth = depth;
    std::mt19937 rng(seed);
    for (int i = 0; i < c.width * c.height; ++i) {
        auto v = static_cast<std::uint16_t>(rng());
        // A 5-5-5 pixel has no use for the top bit, so it is cleared at depth 15 and kept at depth
        // 16.
        c.pixels.push_back(depth == 15 ? static_cast<std::uint16_t>(v & 0x7FFF) : v);
    }
    return c;
}

BlitRect ToBlit(const RefRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// Rects that do not meet give a result with left beyond right or top beyond bottom, so callers
// have to check Empty() before using it.
RefRect Cut(const RefRect& a, const RefRect& b) {
    RefRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
    return r;
}

// The order matters in two places: EffectName looks names up by position, and AllCases runs from 0
// to kLevelTint, so a value added after the last one would not be tested.
enum class Effect { kPlain, kHalf, kShade, kHide, kHideShade, kTint, kLevel, kLevelTint };

const char* EffectName(Effect e) {
    static const char* kNames[] = {"Plain", "Half", "Shade", "Hide", "HideShade", "Tint", "Level", "LevelTint"};
    return kNames[static_cast<int>(e)];
}

struct BlitCase {
    std::uint16_t format;
    int depth;
    bool clipped;
    bool mirrored;
    Effect effect;
};

void PrintTo(const BlitCase& c, std::ostream* os) {
    *os << (c.format == fixtures::kXpkWordCoded ? "words" : "bytes") << " depth " << c.depth
        << (c.clipped ? " clipped" : "") << (c.mirrored ? " mirrored" : "") << " " << EffectName(c.effect);
}

// Test names may hold only letters, digits and underscores and must be unique, so every field that
// tells two cases apart goes into the name.
std::string CaseName(const ::testing::TestParamInfo<BlitCase>& info) {
    const BlitCase& c = info.param;
    return std::string(c.format == fixtures::kXpkWordCoded ? "Words" : "Bytes") + "_D" + std::to_string(c.depth) +
           (c.clipped ? "_Clipped" : "_Whole") + (c.mirrored ? "_Mirrored" : "") + "_" + EffectName(c.effect);
}

std::vector<BlitCase> AllCases() {
    std::vector<BlitCase> cases;
    for (int depth : {15, 16}) {
        for (bool clipped : {false, true}) {
            for (bool mirrored : {false, true}) {
                // Word frames get the plain effect only, because BlitWordFrame takes no effects.
                // Each of the 8 combinations of depth, clip and mirroring thus gives 1 word case
                // and 8 byte cases, 72 in all.
                cases.push_back({fixtures::kXpkWordCoded, depth, clipped, mirrored, Effect::kPlain});
                for (int e = 0; e <= static_cast<int>(Effect::kLevelTint); ++e) {
                    cases.push_back({fixtures::kXpkByteCoded, depth, clipped, mirrored, static_cast<Effect>(e)});
                }
            }
        }
    }
    return cases;
}

class BlitterMatchesReference : public ::testing::TestWithParam<BlitCase> {
protected:
    void SetUp() override { ASSERT_EQ(BlendTableCreate(), 1); }
    void TearDown() override { BlendTableDestroy(); }
};

TEST_P(BlitterMatchesReference, OnRandomFrames) {
    const BlitCase& c = GetParam();
    // Placements: wholly inside, and cut on each side.
    const std::vector<std::pair<int, int>> inside = {{3, 4}, {20, 15}};
    // Cut on the left, right, top and bottom in turn, and last at the top left corner. At -5 with
    // a clip starting at column 1, drawing begins six pixels into each row, often in the middle of
    // a code.
    const std::vector<std::pair<int, int>> cut = {{-5, 3}, {33, 8}, {10, -4}, {12, 25}, {-6, -5}};
    // Both masks are 15 x 12, the size of the shade and hide rects below. A mask and its rect have
    // to change together.
    std::vector<std::uint8_t> shadeMask(15 * 12);
    std::vector<std::uint8_t> hideMask(15 * 12);
    std::mt19937 rng(99);
    for (auto& b : shadeMask) {
        b = static_cast<std::uint8_t>(rng() % 2);
    }
    for (auto& b : hideMask) {
        b = static_cast<std::uint8_t>(rng() % 3 == 0);
    }
    std::vector<std::uint16_t> ownTable(16);
    for (auto& v : ownTable) {
        v = static_cast<std::uint16_t>(rng());
    }

    for (unsigned seed = 1; seed <= 6; ++seed) {
        const Fixture fx = MakeFixture(c.format, seed);
        for (const auto& [px, py] : c.clipped ? cut : inside) {
            const RefRect pixelRect{px, py, px + 13, py + 9};
            // The visible area is the canvas cut by a clip that also trims one column inside.
            RefRect visible{0, 0, kCanvasWidth, kCanvasHeight};
            if (c.clipped) {
                visible = {1, 1, kCanvasWidth - 1, kCanvasHeight - 1};
            }
            const RefRect area = Cut(pixelRect, visible);
            if (area.Empty()) {
                continue;
            }
            // Makes sure that a placement tests what its case says: a clipped case must really
            // lose pixels and a whole one must not.
            ASSERT_EQ(c.clipped, !(ToBlit(area) == ToBlit(pixelRect)));

            // The reference takes its effects as flag bits, the blitter as fields of a struct.
            // Each effect has to be set in both, or the two would draw different things.
            RefEffects re;
            re.flags = c.mirrored ? 4 : 0;
            ByteFrameEffects be;
            be.colours = fx.ref.colours.data();
            be.colourCount = static_cast<std::uint32_t>(fx.ref.colours.size());
            // The shade rect starts two rows below the frame's top and the hide rect two columns
            // right of its left edge. Part of the frame thus lies outside each mask, and the mask
            // offsets differ from the frame's own.
            const BlitMask shade{{px - 1, py + 2, px + 14, py + 14}, shadeMask.data()};
            const BlitMask hide{{px + 2, py - 3, px + 17, py + 9}, hideMask.data()};
            switch (c.effect) {
            case Effect::kPlain:
                break;
            case Effect::kHalf:
                re.flags |= 0x100;
                be.halfIntensity = true;
                break;
            case Effect::kHideShade:
                re.flags |= 0x40;
                be.shade = &shade;
                // Hiding with shade is the hide effect plus the shade mask set here, so it runs on
                // into the next case. The tinted level below is built the same way.
                [[fallthrough]];
            case Effect::kHide:
                re.flags |= 0x80;
                be.hide = &hide;
                break;
            case Effect::kShade:
                re.flags |= 0x40;
                be.shade = &shade;
                break;
            case Effect::kLevelTint:
                re.flags |= 0x08;
                be.tint = re.tint = 0x0C1F0A03;
                [[fallthrough]];
            case Effect::kLevel:
                re.flags |= 0x10;
                be.level = re.level = 12;
                break;
            case Effect::kTint:
                re.flags |= 0x08;
                be.tint = re.tint = 0x171F1F10;
                break;
            }
            // Every third seed draws through the options' own colour table.
            if (seed % 3 == 0) {
                re.flags |= 0x20;
                re.colours = ownTable.data();
                // The colour count is left as it was, so this table needs the same 16 entries as
                // the frame's own.
                be.colours = ownTable.data();
            }
            // Rects and masks are always filled in; the flags decide whether the reference uses
            // them.
            re.shadeRect = {shade.rect.left, shade.rect.top, shade.rect.right, shade.rect.bottom};
            re.shadeMask = shade.mask;
            re.hideRect = {hide.rect.left, hide.rect.top, hide.rect.right, hide.rect.bottom};
            re.hideMask = hide.mask;

            RefCanvas expected = Background(c.depth, seed);
            // Both canvases start from one background, so pixels the frame skips or the clip cuts
            // off are compared too.
            RefCanvas actual = expected;
            fixtures::ReferenceDraw(expected, fx.ref, 0, pixelRect, area, re);

            // Draw through a bottom-up buffer (negative pitch) on odd seeds, as a DIB section locks.
            BlitSurface s;
            s.depth = static_cast<std::uint16_t>(c.depth);
            std::vector<std::uint16_t> buffer(actual.pixels.size());
            const bool bottomUp = seed % 2 == 1;
            for (int y = 0; y < kCanvasHeight; ++y) {
                // In a bottom-up buffer row 0 is stored last: row y goes to stored row 29 - y.
                const int stored = bottomUp ? kCanvasHeight - 1 - y : y;
                std::memcpy(&buffer[static_cast<std::size_t>(stored * kCanvasWidth)], &actual.At(0, y),
                            kCanvasWidth * 2);
            }
            auto* base = reinterpret_cast<std::uint8_t*>(buffer.data());
            // The pointer names the top row in either layout. Rows are 80 bytes, so bottom-up it
            // starts at 29 * 80 = 2320 and the pitch of -80 leads to row 1 at 2240.
            s.pixels = bottomUp ? base + (kCanvasHeight - 1) * kCanvasWidth * 2 : base;
            s.pitch = bottomUp ? -kCanvasWidth * 2 : kCanvasWidth * 2;
            BlitFrame f;
            f.clip = ToBlit(area);
            f.pixelRect = ToBlit(pixelRect);
            f.codes = fx.rows.data();
            f.mirrored = c.mirrored;
            if (c.format == fixtures::kXpkWordCoded) {
                BlitWordFrame(s, f, BlendTableGet());
            } else {
                BlitByteFrame(s, f, BlendTableGet(), be);
            }
            // The whole buffer is copied back, not just the drawn area, so that a write outside
            // the clip shows up in the comparison.
            for (int y = 0; y < kCanvasHeight; ++y) {
                const int stored = bottomUp ? kCanvasHeight - 1 - y : y;
                std::memcpy(&actual.At(0, y), &buffer[static_cast<std::size_t>(stored * kCanvasWidth)],
                            kCanvasWidth * 2);
            }
            for (int y = 0; y < kCanvasHeight; ++y) {
                for (int x = 0; x < kCanvasWidth; ++x) {
                    ASSERT_EQ(actual.At(x, y), expected.At(x, y))
                        << "seed " << seed << " at (" << px << "," << py << ") pixel " << x << "," << y;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllMembers, BlitterMatchesReference, ::testing::ValuesIn(AllCases()), CaseName);

// One row of pixels drawn by one coded row at x = 0.
class OneRow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(BlendTableCreate(), 1); }
    void TearDown() override { BlendTableDestroy(); }

    // Puts the 16-bit byte count in front of the codes, so the tests can list bare codes.
    std::vector<std::uint16_t> Draw(const std::vector<std::uint8_t>& codes, int width, int depth,
                                    std::uint16_t background, BlitRect clip = {}, bool mirrored = false) {
        std::vector<std::uint8_t> row(2);
        const auto n = static_cast<std::uint16_t>(codes.size());
        std::memcpy(row.data(), &n, 2);
        row.insert(row.end(), codes.begin(), codes.end());
        return DrawRaw(row, width, depth, background, clip, mirrored, false);
    }
    std::vector<std::uint16_t> DrawWords(const std::vector<std::uint16_t>& words, int width, int depth,
                                         std::uint16_t background) {
        // The count in front is in words here, though the buffer is sized in bytes.
        std::vector<std::uint8_t> row(2 + 2 * words.size());
        const auto n = static_cast<std::uint16_t>(words.size());
        std::memcpy(row.data(), &n, 2);
        std::memcpy(row.data() + 2, words.data(), 2 * words.size());
        return DrawRaw(row, width, depth, background, {}, false, true);
    }

    // The byte codes of these tests index this table: 0 is black, 1 white, 2 blue, 3 red and 4
    // green, in 5-5-5.
    std::vector<std::uint16_t> colours = {0x0000, 0x7FFF, 0x001F, 0x7C00, 0x03E0};

private:
    std::vector<std::uint16_t> DrawRaw(const std::vector<std::uint8_t>& row, int width, int depth,
                                       std::uint16_t background, BlitRect clip, bool mirrored, bool words) {
        std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width), background);
        BlitSurface s{reinterpret_cast<std::uint8_t*>(pixels.data()), width * 2, static_cast<std::uint16_t>(depth)};
        BlitFrame f;
        f.pixelRect = {0, 0, width, 1};
        // An empty clip, the default, stands for the whole row, so these tests cannot ask for a
        // clip that hides everything.
        f.clip = clip == BlitRect{} ? f.pixelRect : clip;
        f.codes = row.data();
        f.mirrored = mirrored;
        if (words) {
            BlitWordFrame(s, f, BlendTableGet());
        } else {
            ByteFrameEffects e;
            e.colours = colours.data();
            e.colourCount = static_cast<std::uint32_t>(colours.size());
            BlitByteFrame(s, f, BlendTableGet(), e);
        }
        return pixels;
    }
};

int CountOf(const std::vector<std::uint16_t>& px, std::uint16_t v) {
    return static_cast<int>(std::count(px.begin(), px.end(), v));
}

TEST_F(OneRow, LongestSkipThenOneLiteral) {
    // A code below 0x40 skips its value plus one, so 0x3F passes over 64 pixels and the literal
    // lands on pixel 64. The other 69 of the 70 keep the background.
    const auto px = Draw({0x3F, 0x40, 2}, 70, 15, 0x1111);
    EXPECT_EQ(px[64], 0x001F);
    EXPECT_EQ(CountOf(px, 0x1111), 69);
}

TEST_F(OneRow, RunLengths) {
    // A run code is 0x80 plus the length less two, and one colour index follows it. The shortest
    // run is therefore 2 and the longest, 0xBF, is 65.
    EXPECT_EQ(CountOf(Draw({0x80, 1}, 80, 15, 0), 0x7FFF), 2);
    EXPECT_EQ(CountOf(Draw({0xBF, 1}, 80, 15, 0), 0x7FFF), 65);
    // Odd and even runs unclipped, stored two pixels at a time.
    for (int n = 2; n <= 9; ++n) {
        // The skip of one pixel makes the run start at an odd position, and the blue literal shows
        // where it ended. For n = 5 the skip is pixel 0, the run 1 to 5 and the literal pixel 6. A
        // pairwise store that wrote one pixel too many or too few would fail the count.
        const auto px = Draw({0x00, static_cast<std::uint8_t>(0x80 | (n - 2)), 3, 0x40, 2}, 20, 15, 0x1111);
        EXPECT_EQ(CountOf(px, 0x7C00), n);
        EXPECT_EQ(px[static_cast<std::size_t>(n + 1)], 0x001F) << n;
    }
}

TEST_F(OneRow, BlendedPixelLevels) {
    // The low five bits of a blend code are the level. Level 31 shows the sprite's colour alone,
    // and level 0 leaves the background as it was, with white over black and blue over white
    // alike.
    EXPECT_EQ(Draw({0xDF, 1}, 1, 15, 0x0000)[0], 0x7FFF);
    EXPECT_EQ(Draw({0xC0, 1}, 1, 15, 0x0000)[0], 0x0000);
    EXPECT_EQ(Draw({0xC0, 2}, 1, 15, 0x7FFF)[0], 0x7FFF);
    EXPECT_EQ(Draw({0xDF, 2}, 1, 15, 0x7FFF)[0], 0x001F); // level 31 hides the white entirely
    EXPECT_EQ(Draw({0xDF, 1}, 1, 16, 0x0000)[0], 0xFFDF);
}

TEST_F(OneRow, WhiteOnFiveSixFive) {
    // The table holds 5-5-5 colours, so at depth 16 the five green bits take the upper five of six
    // and the lowest stays clear. A literal, the second pixel of a run and depth 15, which needs
    // no conversion, are checked.
    EXPECT_EQ(Draw({0x40, 1}, 1, 16, 0)[0], 0xFFDF);
    EXPECT_EQ(Draw({0x80, 1}, 2, 16, 0)[1], 0xFFDF);
    EXPECT_EQ(Draw({0x40, 1}, 1, 15, 0)[0], 0x7FFF);
}

TEST_F(OneRow, OtherDepthsDrawNothing) {
    // The row buffer has 16-bit pixels, and at a depth other than 15 or 16 the blitter has to
    // leave it untouched.
    EXPECT_EQ(Draw({0x40, 1}, 1, 8, 0x1234)[0], 0x1234);
    EXPECT_EQ(Draw({0x40, 1}, 1, 24, 0x1234)[0], 0x1234);
}

TEST_F(OneRow, WordSkipOfZeroBlendsTheNextLiteral) {
    // Level 16 mixes about half and half: (0 * 16 + 31 * 17) >> 5 = 16 per component.
    const auto px = DrawWords({0x8000 | 16 << 10, 0x7FFF, 0x7FFF}, 2, 15, 0x0000);
    EXPECT_EQ(px[0], 16 << 10 | 16 << 5 | 16);
    EXPECT_EQ(px[1], 0x7FFF); // the blend is spent on one literal
    // The expected value is mixed in 5-5-5 first and converted to 5-6-5 afterwards, so rounding
    // happens on five bits in green as well.
    EXPECT_EQ(DrawWords({0x8000 | 16 << 10, 0x7FFF}, 1, 16, 0x0000)[0], SpriteColourTo565(16 << 10 | 16 << 5 | 16));
    // A skip of 3 then a literal.
    const auto skipped = DrawWords({0x8003, 0x001F}, 5, 15, 0x1111);
    EXPECT_EQ(skipped[3], 0x001F);
    EXPECT_EQ(CountOf(skipped, 0x1111), 4);
}

TEST_F(OneRow, ClipCutsARunAndKeepsTheStreamAligned) {
    // A run of 5 white, then one literal blue.
    const std::vector<std::uint8_t> codes = {0x83, 1, 0x40, 2};
    // The clip ends inside the run: only three of its five pixels are drawn, and the literal at
    // pixel 5 is cut off too.
    auto px = Draw(codes, 8, 15, 0x1111, {0, 0, 3, 1});
    EXPECT_EQ(px, (std::vector<std::uint16_t>{0x7FFF, 0x7FFF, 0x7FFF, 0x1111, 0x1111, 0x1111, 0x1111, 0x1111}));
    // The clip starts inside the run, so three pixels have to be passed over without losing the
    // place in the codes: white at 3 and 4, then blue at 5.
    px = Draw(codes, 8, 15, 0x1111, {3, 0, 8, 1});
    EXPECT_EQ(px, (std::vector<std::uint16_t>{0x1111, 0x1111, 0x1111, 0x7FFF, 0x7FFF, 0x001F, 0x1111, 0x1111}));
    // Mirrored, the same codes run from the right edge.
    px = Draw(codes, 8, 15, 0x1111, {0, 0, 4, 1}, true);
    EXPECT_EQ(px, (std::vector<std::uint16_t>{0x1111, 0x1111, 0x001F, 0x7FFF, 0x1111, 0x1111, 0x1111, 0x1111}));
}

struct HitCase {
    BlitRect test;
    bool mirrored;
    bool hit;
};

TEST(SpriteHitTest, SkipsMissBlendedPixelsHit) {
    // Row: 2 skipped, 1 blended, 3 skipped, 2 literal; width 8.
    std::vector<std::uint8_t> codes = {0, 0, 0x01, 0xC3, 1, 0x02, 0x41, 1, 2};
    const std::uint16_t n = 7;
    std::memcpy(codes.data(), &n, 2);
    const BlitRect p{10, 20, 18, 21};
    // Row pixel i is at 10 + i, or at 17 - i when mirrored. The literals at 6 and 7 thus move to
    // 11 and 10, and the leading skip to 17 and 16.
    const HitCase cases[] = {
        {{10, 20, 12, 21}, false, false}, // the leading skip
        {{12, 20, 13, 21}, false, true},  // the blended pixel
        {{13, 20, 16, 21}, false, false}, {{16, 20, 17, 21}, false, true},
        {{10, 20, 12, 21}, true, true}, // mirrored, the literals sit at the left
        {{15, 20, 16, 21}, true, true}, // mirrored blended pixel: 17 - 2
        {{16, 20, 18, 21}, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HitTestByteFrame(codes.data(), p, c.test, c.mirrored), c.hit)
            << c.test.left << ".." << c.test.right << (c.mirrored ? " mirrored" : "");
    }
    // Word codes: skip 2 armed with a blend, literal, skip 1, literal.
    std::vector<std::uint16_t> words = {4, 0x8002 | 5 << 10, 0x1234, 0x8001, 0x0001};
    std::vector<std::uint8_t> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    EXPECT_FALSE(HitTestWordFrame(bytes.data(), p, {10, 20, 12, 21}, false));
    EXPECT_TRUE(HitTestWordFrame(bytes.data(), p, {12, 20, 13, 21}, false));
    EXPECT_FALSE(HitTestWordFrame(bytes.data(), p, {13, 20, 14, 21}, false));
    EXPECT_TRUE(HitTestWordFrame(bytes.data(), p, {14, 20, 15, 21}, false));
    EXPECT_TRUE(HitTestWordFrame(bytes.data(), p, {15, 20, 16, 21}, true));
    EXPECT_FALSE(HitTestWordFrame(bytes.data(), p, {16, 20, 18, 21}, true));
}

TEST(SpriteHitTest, MatchesReferenceOnRandomFrames) {
    for (std::uint16_t format : {fixtures::kXpkByteCoded, fixtures::kXpkWordCoded}) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            const Fixture fx = MakeFixture(format, seed);
            // Has to match the 13 x 9 frame that MakeFixture builds.
            const RefRect p{5, 7, 18, 16};
            for (bool mirrored : {false, true}) {
                for (int y = p.top; y < p.bottom; ++y) {
                    for (int x = p.left; x < p.right; ++x) {
                        // One pixel at a time, so that a wrong answer points at its pixel; a
                        // larger rect is hit as soon as one pixel in it is.
                        const RefRect t{x, y, x + 1, y + 1};
                        const bool want = fixtures::ReferenceHitTest(fx.ref, 0, p, t, mirrored);
                        const bool got = format == fixtures::kXpkWordCoded
                                             ? HitTestWordFrame(fx.rows.data(), ToBlit(p), ToBlit(t), mirrored)
                                             : HitTestByteFrame(fx.rows.data(), ToBlit(p), ToBlit(t), mirrored);
                        ASSERT_EQ(got, want) << x << "," << y << " seed " << seed;
                    }
                }
            }
        }
    }
}

} // namespace
