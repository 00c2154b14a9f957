// Demo data for the World: the files its resource catalogue opens and the first playable set.
#include "tools/demo/demo_world.h"

#include "tools/demo/demo_builtin_sets.h"
#include "tools/demo/demo_data.h"
#include "tools/fixtures/anim_tables.h"
#include "tools/fixtures/demo_level.h"
#include "tools/fixtures/font_pack.h"
#include "tools/fixtures/xpk_writer.h"

namespace demo {
namespace {

std::vector<std::uint8_t> Flat(std::uint16_t width, std::uint16_t height, std::uint16_t colour) {
    using P = fixtures::XpkPixel;
    fixtures::XpkPack pack;
    pack.colours = {colour};
    std::vector<std::vector<P>> rows(height, std::vector<P>(width, P{P::kOpaque, 0, 0}));
    pack.frames.push_back(fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, rows));
    return fixtures::WriteXpk(pack);
}

// A table naming no picture keeps a file the catalogue registers valid without showing anything.
std::vector<std::uint8_t> EmptyTable(std::uint16_t table) {
    return fixtures::WriteRdt(table, {});
}

std::vector<std::uint8_t> OneTransition() {
    return fixtures::WriteTsd({{1, 0, 2, 0, 3, 0}});
}

// A mask byte is 1 inside a circle that fills the square.
std::vector<fixtures::MaskImage> ViewMasks() {
    std::vector<fixtures::MaskImage> masks;
    for (std::uint16_t size = 40; size <= 200; size = static_cast<std::uint16_t>(size + 40)) {
        fixtures::MaskImage mask{size, size, std::vector<std::uint8_t>(std::size_t{size} * size, 0)};
        const int r = size / 2;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const int dx = x - r;
                const int dy = y - r;
                mask.bytes[std::size_t(y) * size + std::size_t(x)] = dx * dx + dy * dy <= r * r ? 1 : 0;
            }
        }
        masks.push_back(std::move(mask));
    }
    return masks;
}

bool AddWorld(DemoData& data) {
    // The themes' graphics and second files come from the themes step.
    data.AddResource("Resource/GOG.KVX", fixtures::MakeResource("XPK", kDemoStartMarkerPack, Flat(8, 8, 0x03E0)));
    std::vector<fixtures::MaskImage> masks;
    for (std::uint16_t size : {std::uint16_t{40}, std::uint16_t{20}}) {
        masks.push_back({size, size, std::vector<std::uint8_t>(std::size_t{size} * size, 1)});
    }
    // The view picks its player mask from this table by index (4 at a level's start), so the round holes
    // follow the two overlay masks here as well.
    for (fixtures::MaskImage& mask : ViewMasks()) {
        masks.push_back(std::move(mask));
    }
    data.AddResource("Resource/GOG.KVX", fixtures::MakeResource("MSK", 1000, fixtures::BuildMaskList(masks, false)));
    // The view's player masks: five round holes of growing size, so the selection (mask 4 at a level's
    // start) and its steps each find one.
    data.AddResource("Resource/GOG.KVX",
                     fixtures::MakeResource("MSK", 1010, fixtures::BuildMaskList(ViewMasks(), false)));
    const auto font = fixtures::WriteXpk(fixtures::FontPack(fixtures::DefaultFontSpec()));
    for (std::uint16_t n = 0; n < 9; ++n) {
        data.AddResource("Resource/GOG.KVX", fixtures::MakeResource("XPK", static_cast<std::uint16_t>(760 + n), font));
    }

    // "BGrounds.KVX" and its picture 11000 come from the display's demo step (backdrops and thumbnails).
    for (const char* file : {"Resource/GOA.KVX", "Resource/GMA.KVX", "Resource/GMG.KVX", "Resource/GFG.KVX",
                             "Resource/GBA.KVX", "Resource/editor.KVX"}) {
        data.AddResource(file, fixtures::MakeResource("Rdt", 1, EmptyTable(0)));
    }
    data.AddResource("Resource/GGPS.KVX", fixtures::MakeResource("Rdt", 20000, EmptyTable(0)));
    data.AddResource("Resource/GGPS.KVX", fixtures::MakeResource("Tsd", 20010, OneTransition()));
    data.AddResource("Resource/GBG.KVX", fixtures::MakeResource("Rdt", 40000, EmptyTable(0)));
    data.AddResource("Resource/GBG.KVX", fixtures::MakeResource("Tsd", 40010, OneTransition()));

    data.AddResource(kDemoSetLevelsFile, fixtures::MakeResource("lvl", kDemoWideLevelId,
                                                                fixtures::LevelFileBytes(fixtures::DemoWideLevel())));
    for (int variant = 0; variant < 2; ++variant) {
        data.AddResource(kDemoSetLevelsFile,
                         fixtures::MakeResource("lvl", static_cast<std::uint16_t>(kDemoFirstLevelId + variant),
                                                fixtures::LevelFileBytes(fixtures::DemoLevel(variant))));
    }
    data.AddResource(kDemoLevelsFile,
                     fixtures::MakeResource("lvs", kDemoSetId,
                                            fixtures::LevelSetBytes({"Demo.KVX",
                                                                     "Demo",
                                                                     0,
                                                                     {{kDemoFirstLevelId, "First Steps"},
                                                                      {kDemoFirstLevelId + 1, "Up The Ladder"},
                                                                      {kDemoThirdLevelId, "Round The Wall"}},
                                                                     std::nullopt})));
    return data.WriteFile(kDemoLevelFile, fixtures::LevelFileBytes(fixtures::DemoLevel(0)));
}

} // namespace

GP2_DEMO_STEP("40-world", AddWorld);

} // namespace demo
