#pragma once

// What the volumes step of the demo data holds: image-info table 6 naming a 40 x 54 block pack for each
// skin animation, and the sequences those animations play. The levels that later steps write build their
// volumes from these skins.
#include <cstdint>
#include <vector>

namespace demo {

inline constexpr const char* kDemoVolumesFile = "Resource/GOG.KVX";
// Image-info table 6 ('Rdt' 100): the lowest id the World registers, so the first table of the registry,
// the one whose records the editor's object panel turns into its volume and skin palettes.
inline constexpr std::uint16_t kDemoSkinTable = 100;
// Skin animations; each is its own 'Sdt' and shows the block pack of the same id.
inline constexpr std::uint32_t kDemoSkinDefault = 5001; // the block a volume without pictures shows
inline constexpr std::uint32_t kDemoSkinStone = 5100;   // a plain solid block
inline constexpr std::uint32_t kDemoSkinGlass = 5110;   // solid, see-through
inline constexpr std::uint32_t kDemoSkinMesh = 5120;    // passable in every direction
inline constexpr std::uint32_t kDemoSkins[] = {kDemoSkinDefault, kDemoSkinStone, kDemoSkinGlass, kDemoSkinMesh};

// What the side faces of a block show over their colour, in a fourth colour.
enum class BlockFace : std::uint8_t {
    kPlain,
    kBricks,
    kStripes,
    kChecker,
    kPanels,
    kRivets,
    kWaves,
    kTiles,
    kGrain,
    kDots
};
// What is cut out of the side faces of a see-through block.
enum class BlockCut : std::uint8_t {
    kSolid,
    kHoles,  // every other pixel
    kRungs,  // two rails and rungs: a ladder
    kLattice // a grid of bars
};

struct BlockStyle {
    std::uint16_t top = 0;
    std::uint16_t left = 0;
    std::uint16_t right = 0;
    std::uint16_t accent = 0; // the face pattern's colour; a plain face has none
    BlockFace face = BlockFace::kPlain;
    BlockCut cut = BlockCut::kSolid;
};

// A block pack in the colours of its top and side faces, and the four-second loop every block skin plays:
// for the world themes' own block tables.
std::vector<std::uint8_t> DemoBlockPackBytes(const BlockStyle& style);
// A plain block, its sides solid or with every other pixel left out.
std::vector<std::uint8_t> DemoBlockPackBytes(std::uint16_t top, std::uint16_t left, std::uint16_t right, bool holes);
std::vector<std::uint8_t> DemoSkinLoopBytes();

} // namespace demo
