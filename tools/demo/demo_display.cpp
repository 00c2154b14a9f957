// The display's demo data in "Resource/Display.KVX": the display palette ('DIB' 1), three backdrop
// pictures (packs 11000-11002, one 320 x 200 frame each) with their thumbnail pack 11080 (one frame per
// picture), and a looping animation script ('XMV' 2000) over its four-frame pack 2000.
#include <cmath>
#include <vector>

#include "tools/demo/demo_data.h"
#include "tools/fixtures/dib_writer.h"
#include "tools/fixtures/xmv_writer.h"
#include "tools/fixtures/xpk_writer.h"

namespace {

constexpr char kFile[] = "Resource/Display.KVX";
constexpr std::uint16_t kPaletteId = 1;
constexpr std::uint16_t kFirstBackdrop = 11000;
// BackdropPixel has hues for three pictures; a fourth would fall into its default case and share
// the third one's hue.
constexpr int kBackdrops = 3;
constexpr std::uint16_t kThumbnails = 11080;
constexpr std::uint16_t kAnimation = 2000;

using fixtures::XpkPixel;
using Rows = std::vector<std::vector<XpkPixel>>;

// Keeps the top five bits of each channel, red highest. Inputs must lie in 0 to 255, or a channel
// spills into its neighbour. For 240, 192, 40 the parts are 30, 24 and 5, which gives 31493.
std::uint16_t Rgb555(int r, int g, int b) {
    return std::uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// Picture k: soft diagonal bands in its own hue, with a brick grid so that the tiling shows.
std::uint16_t BackdropPixel(int k, int x, int y) {
    const double wave = 0.5 + 0.5 * std::sin((x + 2 * y) / 23.0 + k);
    // wave runs from 0 to 1, so base stays within 40 to 100, and even doubled below it fits the
    // range Rgb555 needs.
    const int base = 40 + int(60 * wave);
    // Bricks are 40 wide and 25 high, and every second row is shifted by half a brick: upright
    // joints fall at x = 0, 40, 80 in the first row and at 20, 60, 100 in the second.
    const bool mortar = y % 25 == 0 || (x + (y / 25 % 2) * 20) % 40 == 0;
    const int shade = mortar ? base / 2 : base;
    switch (k) {
    case 0:
        return Rgb555(shade, shade / 2 + 20, shade * 2);
    case 1:
        return Rgb555(shade * 2, shade + 10, shade / 2);
    default:
        return Rgb555(shade / 2, shade * 2, shade);
    }
}

fixtures::XpkPack WordPack(const std::vector<Rows>& frames) {
    fixtures::XpkPack pack;
    pack.format = fixtures::kXpkWordCoded;
    for (const Rows& rows : frames) {
        pack.frames.push_back(fixtures::XpkFrameFromPixels(fixtures::kXpkWordCoded, rows));
    }
    return pack;
}

// Samples the pattern at every step-th pixel. A 32 x 20 picture with step 10 thus spans the same
// 320 x 200 area as its backdrop and shows it in small.
Rows Picture(int width, int height, int step, int k) {
    Rows rows(static_cast<std::size_t>(height), std::vector<XpkPixel>(static_cast<std::size_t>(width)));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rows[std::size_t(y)][std::size_t(x)] = {XpkPixel::kOpaque, BackdropPixel(k, x * step, y * step), 0};
        }
    }
    return rows;
}

// A gold coin turning: an ellipse whose width shrinks and grows again over four frames.
Rows CoinFrame(int frame) {
    // These are half-widths around the centre at 7.5, indexed by frame, which must be 0 to 3. At
    // the middle rows the coin covers 14, 10, 2 and 10 columns in turn.
    const double widths[4] = {7.5, 5.0, 1.5, 5.0};
    Rows rows(16, std::vector<XpkPixel>(16));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const double dx = (x - 7.5) / widths[frame];
            const double dy = (y - 7.5) / 7.5;
            const double d = dx * dx + dy * dy;
            if (d <= 1.0) {
                // The outer part of the ellipse is darker, which gives the coin a rim. Pixels
                // outside it are never assigned and keep their initial value.
                const int light = d > 0.6 ? 180 : 240;
                rows[std::size_t(y)][std::size_t(x)] = {XpkPixel::kOpaque, Rgb555(light, light * 4 / 5, 40), 0};
            }
        }
    }
    return rows;
}

bool BuildDisplayData(demo::DemoData& data) {
    // The palette: a colour cube of 6 x 6 x 6 and a grey ramp, black and white included.
    std::vector<fixtures::DibColour> colours;
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                // Steps of 51 reach exactly 255 at 5. The entry for r, g, b lands at index 36r +
                // 6g + b, so the cube fills 0 to 215.
                colours.push_back({std::uint8_t(r * 51), std::uint8_t(g * 51), std::uint8_t(b * 51)});
            }
        }
    }
    // The 40 places left take greys from 0 to 255: i runs to 39, hence the divisor.
    for (int i = 0; colours.size() < 256; ++i) {
        const auto v = std::uint8_t(i * 255 / 39);
        colours.push_back({v, v, v});
    }
    fixtures::DibImage palette;
    palette.width = 16;
    palette.height = 16;
    palette.colours = colours;
    // The 16 x 16 picture uses each palette index once, in order.
    for (int i = 0; i < 256; ++i) {
        palette.pixels.push_back(std::uint8_t(i));
    }
    data.AddResource(kFile, fixtures::MakeResource("DIB", kPaletteId, fixtures::WriteDib(palette)));

    std::vector<Rows> thumbnails;
    for (int k = 0; k < kBackdrops; ++k) {
        data.AddResource(kFile, fixtures::MakeResource("XPK", std::uint16_t(kFirstBackdrop + k),
                                                       fixtures::WriteXpk(WordPack({Picture(320, 200, 1, k)}))));
        // Frame k of the thumbnail pack must belong to backdrop kFirstBackdrop + k, so both are
        // made in one loop.
        thumbnails.push_back(Picture(32, 20, 10, k));
    }
    data.AddResource(kFile, fixtures::MakeResource("XPK", kThumbnails, fixtures::WriteXpk(WordPack(thumbnails))));

    std::vector<Rows> coin;
    for (int f = 0; f < 4; ++f) {
        coin.push_back(CoinFrame(f));
    }
    data.AddResource(kFile, fixtures::MakeResource("XPK", kAnimation, fixtures::WriteXpk(WordPack(coin))));
    fixtures::XmvScript script;
    script.width = 16;
    script.height = 16;
    script.framePeriod = 30;
    script.length = 120;
    script.packId = kAnimation;
    // Four frames of 30 fill the script's length of 120, with starts at 0, 30, 60 and 90. A change
    // to the period or the number of frames has to be carried through to all of these values.
    for (std::uint16_t f = 0; f < 4; ++f) {
        script.events.push_back({5, f, 30u * f, 30, 0, 0});
    }
    // The script and its pack share the number 2000; their types differ, so AddResource keeps
    // both.
    data.AddResource(kFile, fixtures::MakeResource("XMV", kAnimation, fixtures::WriteXmv(script)));
    return true;
}

} // namespace

GP2_DEMO_STEP("display", BuildDisplayData);
