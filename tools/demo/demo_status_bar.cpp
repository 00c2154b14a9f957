// Demo data for the status bar: its 640 x 40 background, its icon frames and its two fonts.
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
    const auto font = fixtures::WriteXpk(fixtures::FontPack(fixtures::DefaultFontSpec()));
    data.AddResource(kStatusFile, fixtures::MakeResource("XPK", 750, font));
    data.AddResource(kStatusFile, fixtures::MakeResource("XPK", 752, font));
    return true;
}

} // namespace

GP2_DEMO_STEP("45-status-bar", AddStatusBar);

} // namespace demo
