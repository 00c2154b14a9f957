// Demo data for the ten world themes: one generator over a table of looks. Theme 5 keeps the plain
// faces and checkered see-through blocks the first demo levels were drawn with.
#include "tools/demo/demo_themes.h"

#include <algorithm>
#include <array>

#include "game/world/world_resources.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/demo_palette.h"
#include "tools/demo/demo_theme_sounds.h"
#include "tools/fixtures/demo_level.h"
#include "tools/fixtures/monk_animations.h"

namespace demo {
namespace {

constexpr std::uint16_t Rgb(int r, int g, int b) {
    return static_cast<std::uint16_t>((r << 10) | (g << 5) | b);
}

constexpr std::uint16_t Scale(std::uint16_t c, int num, int den) {
    return Rgb(((c >> 10) & 31) * num / den, ((c >> 5) & 31) * num / den, (c & 31) * num / den);
}

// Part of the way toward white: the mortar and seams of a patterned face.
constexpr std::uint16_t Paler(std::uint16_t c) {
    const auto pale = [](int v) { return v + (31 - v) * 2 / 5; };
    return Rgb(pale((c >> 10) & 31), pale((c >> 5) & 31), pale(c & 31));
}

// Lit from the left: the top in the colour, the left face three quarters of it, the right half.
constexpr BlockStyle Shaded(std::uint16_t base, BlockFace face, BlockCut cut) {
    return {
        base, Scale(base, 3, 4), Scale(base, 1, 2), face == BlockFace::kPlain ? std::uint16_t{0} : Paler(base), face,
        cut};
}

constexpr BlockFace kP = BlockFace::kPlain;
using H = fixtures::PlayerHeadgear;
using B = fixtures::PlayerBuild;

// A theme's blocks in skin order: solid, brick, ladder, bar, and the hidden ladder in the ladder's shade.
constexpr std::array<BlockStyle, 5> Blocks(std::uint16_t stone, std::uint16_t brick, std::uint16_t ladder,
                                           std::uint16_t bar, BlockFace face, BlockFace brickFace) {
    return {Shaded(stone, face, BlockCut::kSolid), Shaded(brick, brickFace, BlockCut::kSolid),
            Shaded(ladder, kP, BlockCut::kRungs), Shaded(bar, kP, BlockCut::kLattice),
            Shaded(Scale(ladder, 1, 2), kP, BlockCut::kRungs)};
}

const DemoTheme kThemes[kDemoThemeCount] = {
    // 0: a gallery: cream panels, wine walls, wooden ladders, diamonds
    {Blocks(Rgb(26, 24, 19), Rgb(20, 6, 8), Rgb(22, 15, 6), Rgb(26, 22, 8), BlockFace::kPanels, BlockFace::kPanels),
     ItemShape::kDiamond,
     5,
     {Rgb(28, 24, 4), Rgb(30, 27, 9), Rgb(31, 31, 20)},
     Rgb(20, 0, 20),
     Rgb(10, 6, 16),
     Rgb(31, 28, 10),
     330.0,
     ThemeWave::kSine,
     {H::kBeret, B::kCoat, Rgb(20, 2, 6), Rgb(6, 6, 8), Rgb(28, 26, 20)}},
    // 1: a toy box: pink dots, lime checks, crosses
    {Blocks(Rgb(28, 14, 22), Rgb(16, 28, 6), Rgb(31, 18, 2), Rgb(6, 26, 28), BlockFace::kDots, BlockFace::kChecker),
     ItemShape::kPlus,
     5,
     {Rgb(31, 24, 0), Rgb(31, 28, 6), Rgb(31, 31, 16)},
     Rgb(31, 0, 31),
     Rgb(31, 10, 20),
     Rgb(6, 31, 6),
     523.0,
     ThemeWave::kSquare,
     {H::kSpikes, B::kBroad, Rgb(31, 16, 0), Rgb(6, 20, 31), Rgb(31, 10, 24)}},
    // 2: pipes: striped steel, rings
    {Blocks(Rgb(14, 18, 22), Rgb(8, 12, 20), Rgb(20, 22, 24), Rgb(24, 24, 26), BlockFace::kStripes,
            BlockFace::kStripes),
     ItemShape::kRing,
     5,
     {Rgb(26, 22, 4), Rgb(29, 26, 8), Rgb(31, 30, 18)},
     Rgb(0, 20, 31),
     Rgb(6, 10, 18),
     Rgb(20, 28, 31),
     196.0,
     ThemeWave::kSaw,
     {H::kHelmet, B::kPlain, Rgb(22, 24, 26), Rgb(8, 10, 16), Rgb(0, 20, 31)}},
    // 3: another planet: waving green and violet, crescents
    {Blocks(Rgb(10, 24, 12), Rgb(18, 8, 24), Rgb(4, 28, 20), Rgb(24, 30, 8), BlockFace::kWaves, BlockFace::kWaves),
     ItemShape::kCrescent,
     5,
     {Rgb(24, 28, 4), Rgb(28, 31, 8), Rgb(31, 31, 24)},
     Rgb(0, 31, 8),
     Rgb(14, 4, 20),
     Rgb(10, 31, 10),
     440.0,
     ThemeWave::kTriangle,
     {H::kAntenna, B::kSlim, Rgb(10, 31, 10), Rgb(14, 4, 20), Rgb(31, 31, 8)}},
    // 4: a forest: grained moss and mud, bamboo ladders, ovals
    {Blocks(Rgb(10, 18, 6), Rgb(18, 12, 6), Rgb(22, 24, 8), Rgb(6, 20, 4), BlockFace::kGrain, BlockFace::kGrain),
     ItemShape::kOval,
     5,
     {Rgb(28, 22, 2), Rgb(30, 26, 6), Rgb(31, 30, 14)},
     Rgb(31, 16, 0),
     Rgb(8, 14, 4),
     Rgb(28, 20, 8),
     247.0,
     ThemeWave::kSine,
     {H::kBandana, B::kPlain, Rgb(26, 6, 2), Rgb(20, 16, 8), Rgb(10, 18, 6)}},
    // 5: a building site: the plain grey blocks and round coins of the first demo levels
    {std::array<BlockStyle, 5>{{{0x4A52, 0x318C, 0x2108, 0, kP, BlockCut::kSolid},
                                {0x5A0A, 0x4106, 0x2884, 0, kP, BlockCut::kSolid},
                                {0x5AA0, 0x4160, 0x28E0, 0, kP, BlockCut::kHoles},
                                {0x6318, 0x4A52, 0x318C, 0, kP, BlockCut::kHoles},
                                {0x2D6B, 0x1CE7, 0x1084, 0, kP, BlockCut::kHoles}}},
     ItemShape::kDisc,
     4,
     {0x5280, 0x6300, 0x7380},
     0x7C00,
     0x4A52,
     0x7FE0,
     262.0,
     ThemeWave::kSquare,
     {H::kHardHat, B::kBroad, Rgb(31, 28, 0), Rgb(6, 10, 22), Rgb(31, 14, 0)}},
    // 6: a machine room: riveted iron and brass, hexagonal nuts
    {Blocks(Rgb(12, 12, 13), Rgb(24, 18, 6), Rgb(24, 12, 6), Rgb(18, 18, 18), BlockFace::kRivets, BlockFace::kRivets),
     ItemShape::kHexagon,
     5,
     {Rgb(26, 20, 4), Rgb(29, 24, 8), Rgb(31, 29, 16)},
     Rgb(31, 12, 0),
     Rgb(16, 10, 4),
     Rgb(26, 26, 26),
     147.0,
     ThemeWave::kSaw,
     {H::kCap, B::kSlim, Rgb(10, 10, 12), Rgb(16, 10, 4), Rgb(26, 20, 6)}},
    // 7: a shopping hall: white and teal tiles, square tokens
    {Blocks(Rgb(28, 28, 27), Rgb(4, 20, 20), Rgb(24, 26, 28), Rgb(26, 6, 6), BlockFace::kTiles, BlockFace::kTiles),
     ItemShape::kSquare,
     5,
     {Rgb(28, 24, 2), Rgb(30, 28, 8), Rgb(31, 31, 18)},
     Rgb(31, 20, 24),
     Rgb(4, 16, 18),
     Rgb(31, 31, 31),
     392.0,
     ThemeWave::kSine,
     {H::kNone, B::kCoat, Rgb(4, 16, 18), Rgb(26, 26, 26), Rgb(4, 20, 20)}},
    // 8: the opening: checkered night blue, triangles
    {Blocks(Rgb(6, 8, 20), Rgb(14, 4, 18), Rgb(20, 20, 30), Rgb(28, 28, 10), BlockFace::kChecker, BlockFace::kChecker),
     ItemShape::kTriangle,
     5,
     {Rgb(28, 26, 6), Rgb(31, 29, 10), Rgb(31, 31, 22)},
     Rgb(16, 16, 31),
     Rgb(4, 4, 14),
     Rgb(28, 28, 31),
     294.0,
     ThemeWave::kTriangle,
     {H::kTopHat, B::kCoat, Rgb(2, 2, 6), Rgb(4, 4, 10), Rgb(28, 28, 31)}},
    // 9: the closing credits: red and gold brick, tall drops
    {Blocks(Rgb(22, 6, 6), Rgb(26, 20, 6), Rgb(28, 26, 20), Rgb(30, 30, 30), BlockFace::kBricks, BlockFace::kBricks),
     ItemShape::kTall,
     5,
     {Rgb(30, 24, 0), Rgb(31, 28, 4), Rgb(31, 31, 16)},
     Rgb(31, 31, 0),
     Rgb(20, 2, 2),
     Rgb(31, 24, 0),
     349.0,
     ThemeWave::kSquare,
     {H::kCrown, B::kBroad, Rgb(31, 26, 0), Rgb(20, 2, 2), Rgb(31, 31, 31)}},
};

// Solid and brick blocks are plain blocks; ladders, the bar and the hidden ladder are drawn see-through.
constexpr std::uint32_t kSkinFlags[5] = {0x10, 0x10, 0x40, 0x40, 0x40};

void AddGraphics(DemoData& data, const DemoTheme& theme, const std::string& file) {
    const std::vector<std::uint32_t> skins = DemoThemeBlockSkins();
    for (std::size_t i = 0; i < skins.size(); ++i) {
        const auto id = static_cast<std::uint16_t>(skins[i]);
        data.AddResource(file, fixtures::MakeResource("XPK", id, DemoBlockPackBytes(theme.blocks[i])));
        data.AddResource(file, fixtures::MakeResource("Sdt", id, DemoSkinLoopBytes()));
    }
    // The editor's palette skins follow the blocks, so the ids stay ascending.
    std::vector<fixtures::RdtRecord> records = DemoThemeSkinRecords();
    for (fixtures::RdtRecord& record : DemoPaletteSkinRecords(data, file)) {
        records.push_back(std::move(record));
    }
    data.AddResource(file, fixtures::MakeResource("Rdt", kDemoWorldTable, fixtures::WriteRdt(6, records)));

    const std::vector<std::uint16_t> gold = {0x0000, theme.gold[0], theme.gold[1], theme.gold[2], 0x7FE0, 0x7FFF};
    data.AddResource(file, fixtures::MakeResource("XPK", kDemoGoldPack,
                                                  DemoItemPackBytes(theme.goldShape, theme.goldRadius, 3, gold)));
    const std::vector<std::uint16_t> bomb = {0x0000, 0x0842, 0x1084, 0x18C6, 0x001F, theme.bombRim};
    for (int pattern = 0; pattern < kDemoBombPatterns; ++pattern) {
        data.AddResource(file, fixtures::MakeResource("XPK", static_cast<std::uint16_t>(kDemoBombPack + pattern),
                                                      DemoItemPackBytes(ItemShape::kDisc, 4 + pattern, 3, bomb)));
    }
    for (fixtures::PackedResource& r : fixtures::PlayerOutfitResources(theme.players)) {
        data.AddResource(file, std::move(r));
    }
    for (int v = 0; v < fixtures::kMonkVariants; ++v) {
        data.AddResource(file,
                         fixtures::MakeResource("XPK", static_cast<std::uint16_t>(fixtures::kMonkVariantPack + v),
                                                fixtures::MonkVariantPackBytes(v, theme.monkHood, theme.monkCord)));
    }
}

bool AddThemes(DemoData& data) {
    for (int t = 0; t < kDemoThemeCount; ++t) {
        const DemoTheme& theme = kThemes[t];
        AddGraphics(data, theme, DemoThemeGraphicsFile(t));
        const std::string second = DemoThemeSecondFile(t);
        // A table naming no picture: the file is the theme's sounds.
        data.AddResource(second, fixtures::MakeResource("Rdt", kDemoWorldSecondTable, fixtures::WriteRdt(0, {})));
        for (fixtures::PackedResource& r : DemoThemeSoundResources(theme.soundHz, theme.wave)) {
            data.AddResource(second, std::move(r));
        }
    }
    return true;
}

} // namespace

const DemoTheme& DemoThemeAt(int theme) {
    return kThemes[std::clamp(theme, 0, kDemoThemeCount - 1)];
}

// The names come from the game's own stem table, so the files are where the catalogue looks.
std::string DemoThemeGraphicsFile(int theme) {
    return std::string("Resource/") + WorldThemeStem(std::clamp(theme, 0, kDemoThemeCount - 1)) + "G.KVX";
}

std::string DemoThemeSecondFile(int theme) {
    return std::string("Resource/") + WorldThemeStem(std::clamp(theme, 0, kDemoThemeCount - 1)) + "A.KVX";
}

std::vector<std::uint32_t> DemoThemeBlockSkins() {
    return {fixtures::kDemoBlockSolid, fixtures::kDemoBlockBrick, fixtures::kDemoBlockLadder, fixtures::kDemoBlockBar,
            fixtures::kDemoBlockHiddenLadder};
}

std::vector<fixtures::RdtRecord> DemoThemeSkinRecords() {
    std::vector<fixtures::RdtRecord> records;
    const std::vector<std::uint32_t> skins = DemoThemeBlockSkins();
    for (std::size_t i = 0; i < skins.size(); ++i) {
        // The skin flags in values 1 and 2.
        records.push_back({skins[i],
                           skins[i],
                           0,
                           0,
                           6,
                           {0, static_cast<std::uint16_t>(kSkinFlags[i] & 0xFFFF),
                            static_cast<std::uint16_t>(kSkinFlags[i] >> 16), 0, 0, 0, 0}});
    }
    // Looked up by halves.
    std::sort(records.begin(), records.end(),
              [](const fixtures::RdtRecord& a, const fixtures::RdtRecord& b) { return a.animationId < b.animationId; });
    return records;
}

GP2_DEMO_STEP("44-themes", AddThemes);

} // namespace demo
