// Demo data for plain image elements: image-info table 0 naming a small generated sprite pack for two
// animations (one mirrored), and the looping sequences those animations play.
#include "tools/demo/demo_objects.h"

#include "tools/demo/demo_data.h"
#include "tools/fixtures/anim_tables.h"
#include "tools/fixtures/xpk_writer.h"

namespace demo {
namespace {

// A diamond of 9 x 9 pixels in three frames of rising brightness, hot spot at its bottom tip: the shape
// a small marker or gem stands on its cell with.
fixtures::XpkPack ObjectPack() {
    using P = fixtures::XpkPixel;
    fixtures::XpkPack pack;
    pack.colours = {0x0000, 0x2108, 0x4210, 0x6318, 0x03E0, 0x7FE0};
    for (std::uint16_t shade = 0; shade < 3; ++shade) {
        std::vector<std::vector<P>> rows;
        for (int y = 0; y < 9; ++y) {
            std::vector<P> row;
            const int half = y <= 4 ? y : 8 - y;
            for (int x = 0; x < 9; ++x) {
                const int distance = x < 4 ? 4 - x : x - 4;
                if (distance > half) {
                    row.push_back({P::kSkip, 0, 0});
                } else {
                    // The left edge is lit, so a mirrored frame shows its light on the other side.
                    const bool lit = distance == half && x <= 4;
                    row.push_back({P::kOpaque, static_cast<std::uint16_t>(lit ? 5 : 1 + shade), 0});
                }
            }
            rows.push_back(row);
        }
        fixtures::XpkFrame f = fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, rows);
        f.hotX = 4;
        f.hotY = 8;
        pack.frames.push_back(f);
    }
    return pack;
}

// Keyframe 1 at time 0; a third of the period in the element turns translucent, two thirds in opaque
// again, and at the end the clock goes back to 0: clock-timed elements (image kind 6) replay it for as
// long as it runs.
fixtures::SdtSequence Pulse(std::uint16_t period, std::uint8_t translucency) {
    fixtures::SdtSequence s;
    s.keyframes = {{1, 0, 0x1FFFFFF, {}},
                   {2, static_cast<std::uint16_t>(period / 3), 0x1FFFFFF, {13, translucency}},
                   {3, static_cast<std::uint16_t>(2 * period / 3), 0x1FFFFFF, {13, 0}},
                   {4, period, 0x1FFFFFF, {9, 0}}};
    return s;
}

} // namespace

std::vector<fixtures::RdtRecord> DemoObjectImageRecords() {
    return {
        {kDemoAnimGem, kDemoObjectPack, 0, 0, 6, {}},
        {kDemoAnimGemMirrored, kDemoObjectPack, 0, 0x4, 6, {}},
    };
}

namespace {

bool AddObjects(DemoData& data) {
    data.AddResource(kDemoObjectsFile,
                     fixtures::MakeResource("XPK", kDemoObjectPack, fixtures::WriteXpk(ObjectPack())));
    data.AddResource(kDemoObjectsFile,
                     fixtures::MakeResource("Rdt", kDemoImageTable, fixtures::WriteRdt(0, DemoObjectImageRecords())));
    data.AddResource(kDemoObjectsFile, fixtures::MakeResource("Sdt", kDemoAnimGem, fixtures::WriteSdt(Pulse(30, 50))));
    data.AddResource(kDemoObjectsFile,
                     fixtures::MakeResource("Sdt", kDemoAnimGemMirrored, fixtures::WriteSdt(Pulse(45, 30))));
    return true;
}

} // namespace

GP2_DEMO_STEP("30-objects", AddObjects);

} // namespace demo
