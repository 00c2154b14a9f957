#include "engine/display/sprite_blitters.h"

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
                    p.value =
                        static_cast<std::uint16_t>(format == fixtures::kXpkWordCoded ? rng() & 0x7FFF : rng() % 16);
                } else {
                    p.kind = XpkPixel::kBlend;
                    p.value = value;
                    p.level = static_cast<std::uint8_t>(1 + rng() % 31);
                }
                row.push_back(p);
            }
        }
    }
    return rows;
}

struct Fixture {
    std::uint16_t format;
    fixtures::XpkPack pack;
    fixtures::RefPack ref;
    std::vector<std::uint8_t> rows;
};

Fixture MakeFixture(std::uint16_t format, unsigned seed) {
    Fixture fx{format, {}, {}, {}};
    fx.pack.format = format;
    std::mt19937 rng(seed * 7 + 1);
    for (int i = 0; i < 16; ++i) {
        fx.pack.colours.push_back(static_cast<std::uint16_t>(rng()));
    }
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
        c.pixels.push_back(depth == 15 ? static_cast<std::uint16_t>(v & 0x7FFF) : v);
    }
    return c;
}

BlitRect ToBlit(const RefRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

RefRect Cut(const RefRect& a, const RefRect& b) {
    RefRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
    return r;
}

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
    const std::vector<std::pair<int, int>> cut = {{-5, 3}, {33, 8}, {10, -4}, {12, 25}, {-6, -5}};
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
            ASSERT_EQ(c.clipped, !(ToBlit(area) == ToBlit(pixelRect)));

            RefEffects re;
            re.flags = c.mirrored ? 4 : 0;
            ByteFrameEffects be;
            be.colours = fx.ref.colours.data();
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
                be.colours = ownTable.data();
            }
            re.shadeRect = {shade.rect.left, shade.rect.top, shade.rect.right, shade.rect.bottom};
            re.shadeMask = shade.mask;
            re.hideRect = {hide.rect.left, hide.rect.top, hide.rect.right, hide.rect.bottom};
            re.hideMask = hide.mask;

            RefCanvas expected = Background(c.depth, seed);
            RefCanvas actual = expected;
            fixtures::ReferenceDraw(expected, fx.ref, 0, pixelRect, area, re);

            // Draw through a bottom-up buffer (negative pitch) on odd seeds, as a DIB section locks.
            BlitSurface s;
            s.depth = static_cast<std::uint16_t>(c.depth);
            std::vector<std::uint16_t> buffer(actual.pixels.size());
            const bool bottomUp = seed % 2 == 1;
            for (int y = 0; y < kCanvasHeight; ++y) {
                const int stored = bottomUp ? kCanvasHeight - 1 - y : y;
                std::memcpy(&buffer[static_cast<std::size_t>(stored * kCanvasWidth)], &actual.At(0, y),
                            kCanvasWidth * 2);
            }
            auto* base = reinterpret_cast<std::uint8_t*>(buffer.data());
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

} // namespace
