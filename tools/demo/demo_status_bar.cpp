// Demo data for the status bar: its 640 x 40 background, its icon frames and its two fonts (the first also
// in "UI.KVX").
#include "tools/demo/demo_data.h"
#include "tools/fixtures/font_pack.h"
#include "tools/fixtures/xpk_writer.h"

namespace demo {
namespace {

constexpr const char* kStatusFile = "Resource/GOG.KVX";
constexpr int kIconFrames = 32;

// One flat frame per colour, each its own size.
std::vector<std::uint8_t> FlatFrames(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& sizes,
                                     const std::vector<std::uint16_t>& colours) {
    using P = fixtures::XpkPixel;
    fixtures::XpkPack pack;
    pack.colours = colours;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto [width, height] = sizes[i];
        std::vector<std::vector<P>> rows(height,
                                         std::vector<P>(width, P{P::kOpaque, static_cast<std::uint16_t>(i), 0}));
        pack.frames.push_back(fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, rows));
    }
    return fixtures::WriteXpk(pack);
}

// The bar's figures drawn as 3 x 5 dot glyphs at twice their size, so the clock, the gold and the lives can
// be read; every other character is a plain block as in the demo's other fonts.
fixtures::XpkPack FigureFont() {
    using P = fixtures::XpkPixel;
    constexpr const char* kGlyphs = "0123456789:/-";
    constexpr const char* kDots[] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                     "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                     "111101111101111", "111101111001111", "000010000010000", "001001010100100",
                                     "000000111000000"};
    fixtures::XpkPack pack = fixtures::FontPack(fixtures::DefaultFontSpec());
    for (int g = 0; kGlyphs[g] != '\0'; ++g) {
        std::vector<std::vector<P>> rows(10, std::vector<P>(8));
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 6; ++x) {
                if (kDots[g][(y / 2) * 3 + x / 2] == '1') {
                    rows[std::size_t(y)][std::size_t(x)] = {P::kOpaque, 0, 0};
                }
            }
        }
        fixtures::XpkFrame f = fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, rows);
        f.cellHeight = 12;
        pack.frames[std::size_t(kGlyphs[g] - 32)] = f;
    }
    return pack;
}

bool AddStatusBar(DemoData& data) {
    data.AddResource(kStatusFile, fixtures::MakeResource("XPK", 720, FlatFrames({{640, 40}}, {0x2104})));
    std::vector<std::pair<std::uint16_t, std::uint16_t>> sizes;
    std::vector<std::uint16_t> colours;
    for (int i = 0; i < kIconFrames; ++i) {
        // The inventory frames fill a 40-pixel position; the rest are small marks of their own colour.
        sizes.emplace_back(i >= 9 && i <= 15 ? std::pair<std::uint16_t, std::uint16_t>{36, 18}
                                             : std::pair<std::uint16_t, std::uint16_t>{20, 20});
        colours.push_back(static_cast<std::uint16_t>(0x8410 + i * 0x0841));
    }
    data.AddResource(kStatusFile, fixtures::MakeResource("XPK", 721, FlatFrames(sizes, colours)));
    const auto font = fixtures::WriteXpk(FigureFont());
    data.AddResource(kStatusFile, fixtures::MakeResource("XPK", 750, font));
    data.AddResource(kStatusFile, fixtures::MakeResource("XPK", 752, font));
    // The session browser names its sessions in font 750 before any world opens "GOG.KVX": the same font
    // in "UI.KVX", so the bar draws alike whichever file it is found in.
    data.AddResource("Resource/UI.KVX", fixtures::MakeResource("XPK", 750, font));
    return true;
}

} // namespace

GP2_DEMO_STEP("45-status-bar", AddStatusBar);

} // namespace demo
