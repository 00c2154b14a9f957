#pragma once

// What the items step of the demo data holds, for the tests and the later steps that place items.
#include <cstdint>
#include <vector>

namespace demo {

inline constexpr const char* kDemoItemsFile = "Resource/GOG.KVX";
// Image-info table 4 ('Rdt' 7000): the World registers it with the skin table when it opens "GOG.KVX". The
// file's lower id, 100, is the first table of the registry and holds the skins the editor's palette lists.
inline constexpr std::uint16_t kDemoItemTable = 7000;
inline constexpr std::uint16_t kDemoGoldPack = 1150;
// One pack per blast pattern: the bomb's picture is this id + pattern - 1.
inline constexpr std::uint16_t kDemoBombPack = 1160;
inline constexpr int kDemoBombPatterns = 6;
// The bomb's sprite variants (the id its class gives them) and its stronger grade's at the next id.
inline constexpr std::uint16_t kDemoBombVariantPack = 7190;
// The other item kinds: the pack of kind k is this id + k; the path marks' pack.
inline constexpr std::uint16_t kDemoKindPackBase = 1200;
inline constexpr std::uint16_t kDemoPathMarkPack = 1199;

// The outline an item's picture fills.
enum class ItemShape : std::uint8_t {
    kDisc,
    kDiamond,
    kSquare,
    kTriangle,
    kRing,
    kPlus,
    kHexagon,
    kOval,
    kCrescent,
    kTall
};

// An item pack: `frames` frames of the shape at the radius, the body in colours 1-3 by frame, a lit rim on
// its left in colour 5, its bottom middle on the floor of its cell. `colours` holds at least six 5-5-5 colours.
std::vector<std::uint8_t> DemoItemPackBytes(ItemShape shape, int radius, int frames,
                                            std::vector<std::uint16_t> colours);

} // namespace demo
