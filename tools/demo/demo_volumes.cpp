// Demo data for volumes: one isometric block picture per skin, image-info table 6 with the skins' flags
// and pass bytes, and a loop for every skin animation.
#include "tools/demo/demo_volumes.h"

#include "tools/demo/demo_data.h"
#include "tools/demo/demo_palette.h"
#include "tools/fixtures/anim_tables.h"
#include "tools/fixtures/xpk_writer.h"

namespace demo {
namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 54;
constexpr int kSideHeight = 34;

struct BlockLook {
    std::uint32_t animation;
    std::uint16_t top;
    std::uint16_t left;
    std::uint16_t right;
    std::uint32_t skinFlags;
    std::uint8_t pass;
    bool holes; // every other pixel of the sides left out
};

constexpr BlockLook kLooks[] = {
    {kDemoSkinDefault, 0x5294, 0x3DEF, 0x294A, 0x10, 0x00, false},
    {kDemoSkinStone, 0x4A52, 0x318C, 0x2108, 0x10, 0x00, false},
    {kDemoSkinGlass, 0x5EFF, 0x3A5F, 0x2D7B, 0x08, 0x00, false},
    {kDemoSkinMesh, 0x02F4, 0x01CE, 0x0149, 0x40, 0x3F, true},
};

// The box a volume is drawn in, its top-left at the hot spot: the top face a rhombus 40 wide and 20 high,
// the two side faces 34 high under it.
fixtures::XpkPack BlockPack(const BlockLook& look) {
    using P = fixtures::XpkPixel;
    fixtures::XpkPack pack;
    pack.colours = {look.top, look.left, look.right};
    {
        std::vector<std::vector<P>> rows;
        for (int y = 0; y < kHeight; ++y) {
            std::vector<P> row;
            for (int x = 0; x < kWidth; ++x) {
                const int upper = x < 20 ? 10 - x / 2 : (x - 20) / 2;
                const int lower = x < 20 ? 10 + x / 2 : 20 - (x - 20) / 2;
                if (y >= upper && y < lower) {
                    row.push_back({P::kOpaque, 0, 0});
                } else if (y >= lower && y < lower + kSideHeight && !(look.holes && (x + y) % 2 == 0)) {
                    row.push_back({P::kOpaque, static_cast<std::uint16_t>(x < 20 ? 1 : 2), 0});
                } else {
                    row.push_back({P::kSkip, 0, 0});
                }
            }
            rows.push_back(row);
        }
        pack.frames.push_back(fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, rows));
    }
    return pack;
}

// The skin's record: skin flags in values 1 and 2, the pass byte in value 6 (byte 12 of the list).
fixtures::RdtRecord SkinRecord(const BlockLook& look) {
    return {look.animation,
            look.animation,
            0,
            0,
            6,
            {0, static_cast<std::uint16_t>(look.skinFlags & 0xFFFF), static_cast<std::uint16_t>(look.skinFlags >> 16),
             0, 0, 0, look.pass}};
}

// Four seconds, then the clock back to 0.
fixtures::SdtSequence Loop() {
    fixtures::SdtSequence s;
    s.keyframes = {{1, 0, 0x1FFFFFF, {}}, {2, 60, 0x1FFFFFF, {9, 0}}};
    return s;
}

bool AddVolumes(DemoData& data) {
    std::vector<fixtures::RdtRecord> records;
    for (const BlockLook& look : kLooks) {
        const auto id = static_cast<std::uint16_t>(look.animation);
        data.AddResource(kDemoVolumesFile, fixtures::MakeResource("XPK", id, fixtures::WriteXpk(BlockPack(look))));
        data.AddResource(kDemoVolumesFile, fixtures::MakeResource("Sdt", id, fixtures::WriteSdt(Loop())));
        records.push_back(SkinRecord(look));
    }
    for (fixtures::RdtRecord& record : DemoPaletteSkinRecords(data, kDemoVolumesFile)) {
        records.push_back(std::move(record));
    }
    data.AddResource(kDemoVolumesFile, fixtures::MakeResource("Rdt", kDemoSkinTable, fixtures::WriteRdt(6, records)));
    return true;
}

} // namespace

std::vector<std::uint8_t> DemoBlockPackBytes(std::uint16_t top, std::uint16_t left, std::uint16_t right, bool holes) {
    return fixtures::WriteXpk(BlockPack({0, top, left, right, 0, 0, holes}));
}

std::vector<std::uint8_t> DemoSkinLoopBytes() {
    return fixtures::WriteSdt(Loop());
}

GP2_DEMO_STEP("31-volumes", AddVolumes);

} // namespace demo
