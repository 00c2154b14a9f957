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
    BlockStyle style;
    std::uint32_t skinFlags;
    std::uint8_t pass;
};

constexpr BlockLook kLooks[] = {
    {kDemoSkinDefault, {0x5294, 0x3DEF, 0x294A, 0, BlockFace::kPlain, BlockCut::kSolid}, 0x10, 0x00},
    {kDemoSkinStone, {0x4A52, 0x318C, 0x2108, 0, BlockFace::kPlain, BlockCut::kSolid}, 0x10, 0x00},
    {kDemoSkinGlass, {0x5EFF, 0x3A5F, 0x2D7B, 0, BlockFace::kPlain, BlockCut::kSolid}, 0x08, 0x00},
    {kDemoSkinMesh, {0x02F4, 0x01CE, 0x0149, 0, BlockFace::kPlain, BlockCut::kHoles}, 0x40, 0x3F},
};

// Whether the pattern marks pixel x of row `down` of a side face (0 at the face's top edge).
bool FaceMark(BlockFace face, int x, int down) {
    switch (face) {
    case BlockFace::kPlain:
        return false;
    case BlockFace::kBricks:
        return down % 8 == 0 || (x + ((down / 8) % 2 == 0 ? 0 : 5)) % 10 == 0;
    case BlockFace::kStripes:
        return down % 6 < 2;
    case BlockFace::kChecker:
        return (x / 5 + down / 5) % 2 == 0;
    case BlockFace::kPanels:
        return x % 20 == 3 || x % 20 == 16 || down == 4 || down == 29;
    case BlockFace::kRivets:
        return x % 8 == 3 && down % 8 == 3;
    case BlockFace::kWaves: {
        const int phase = (x / 3) % 4;
        return (down + (phase < 2 ? phase : 4 - phase)) % 7 == 0;
    }
    case BlockFace::kTiles:
        return down % 10 == 0 || x % 10 == 0;
    case BlockFace::kGrain:
        return (x * 7 + down * 13) % 11 == 0;
    case BlockFace::kDots:
        return (x + 3 * down) % 9 == 0 && down % 3 == 0;
    }
    return false;
}

// Whether the cut leaves pixel x of row `down` of a side face out (y is the row in the picture).
bool FaceCut(BlockCut cut, int x, int y, int down) {
    switch (cut) {
    case BlockCut::kSolid:
        return false;
    case BlockCut::kHoles:
        return (x + y) % 2 == 0;
    case BlockCut::kRungs: {
        const int across = x % 20;
        return across > 2 && across < 17 && down % 7 > 1;
    }
    case BlockCut::kLattice:
        return x % 4 != 0 && down % 4 != 0;
    }
    return false;
}

// The box a volume is drawn in, its top-left at the hot spot: the top face a rhombus 40 wide and 20 high,
// the two side faces 34 high under it. A patterned face adds its accent as the fourth colour.
fixtures::XpkPack BlockPack(const BlockStyle& style) {
    using P = fixtures::XpkPixel;
    fixtures::XpkPack pack;
    pack.colours = {style.top, style.left, style.right};
    if (style.face != BlockFace::kPlain) {
        pack.colours.push_back(style.accent);
    }
    {
        std::vector<std::vector<P>> rows;
        for (int y = 0; y < kHeight; ++y) {
            std::vector<P> row;
            for (int x = 0; x < kWidth; ++x) {
                const int upper = x < 20 ? 10 - x / 2 : (x - 20) / 2;
                const int lower = x < 20 ? 10 + x / 2 : 20 - (x - 20) / 2;
                const int down = y - lower;
                if (y >= upper && y < lower) {
                    row.push_back({P::kOpaque, 0, 0});
                } else if (y >= lower && y < lower + kSideHeight && !FaceCut(style.cut, x, y, down)) {
                    const bool mark = FaceMark(style.face, x, down);
                    row.push_back({P::kOpaque, static_cast<std::uint16_t>(mark ? 3 : (x < 20 ? 1 : 2)), 0});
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
        data.AddResource(kDemoVolumesFile,
                         fixtures::MakeResource("XPK", id, fixtures::WriteXpk(BlockPack(look.style))));
        data.AddResource(kDemoVolumesFile, fixtures::MakeResource("Sdt", id, fixtures::WriteSdt(Loop())));
        records.push_back(SkinRecord(look));
    }
    for (fixtures::RdtRecord& record : DemoPaletteSkinRecords(data, kDemoVolumesFile)) {
        records.push_back(std::move(record));
    }
    data.AddResource(kDemoVolumesFile, fixtures::MakeResource("Rdt", kDemoSkinTable, fixtures::WriteRdt(6, records)));
    // The editor's palette volumes play animation 100: their skins show, the volume's own sequence only runs.
    data.AddResource(kDemoVolumesFile, fixtures::MakeResource("Sdt", 100, fixtures::WriteSdt(Loop())));
    return true;
}

} // namespace

std::vector<std::uint8_t> DemoBlockPackBytes(const BlockStyle& style) {
    return fixtures::WriteXpk(BlockPack(style));
}

std::vector<std::uint8_t> DemoBlockPackBytes(std::uint16_t top, std::uint16_t left, std::uint16_t right, bool holes) {
    return DemoBlockPackBytes({top, left, right, 0, BlockFace::kPlain, holes ? BlockCut::kHoles : BlockCut::kSolid});
}

std::vector<std::uint8_t> DemoSkinLoopBytes() {
    return fixtures::WriteSdt(Loop());
}

GP2_DEMO_STEP("31-volumes", AddVolumes);

} // namespace demo
