#include "tools/demo/demo_palette.h"

#include "tools/demo/demo_volumes.h"

namespace demo {
namespace {

struct PaletteSkin {
    std::uint32_t animation;
    std::uint8_t slot;
    std::uint8_t key;
    std::uint32_t skinFlags;
    std::uint16_t group; // what the object panel makes of the record
    std::uint8_t pass;
    std::uint16_t top;
    std::uint16_t left;
    std::uint16_t right;
    bool holes;
};

// The extra values' layout: value 0 the slot (low byte) and key (high byte), values 1 and 2 the skin flags,
// value 3 the palette group, value 6 the pass byte.
constexpr PaletteSkin kPaletteSkins[] = {
    {5200, 0, 0, 0x10, 4, 0x00, 0x5A94, 0x4210, 0x318C, false},  // a kind-4 volume
    {5201, 0, 0, 0x10, 20, 0x00, 0x4E73, 0x35AD, 0x2529, false}, // a plain volume of the kind-4 list
    {5210, 0, 0, 0x10, 9, 0x00, 0x7E8A, 0x5D06, 0x3C84, false},  // a hub (kind 5)
    {5211, 0, 0, 0x10, 10, 0x00, 0x2E7F, 0x1DDB, 0x1157, false}, // a plain volume of the kind-5 list
    {5212, 0, 0, 0x40, 22, 0x3F, 0x4BF2, 0x32CE, 0x21AA, true},  // a kind-9 volume
    {5220, 0, 0, 0x10, 0, 0x00, 0x6B5A, 0x5294, 0x39CE, false},  // a base skin without flag 0x4
    {5221, 0, 0, 0x14, 1, 0x00, 0x7F18, 0x5DCE, 0x3CA5, false},  // a base skin with flag 0x4
    {5222, 1, 8, 0x08, 2, 0x00, 0x03FF, 0x02BF, 0x019F, true},   // an overlay of slot 1
    {5223, 0, 12, 0x20, 12, 0x00, 0x7FE0, 0x5EE0, 0x3DE0, true}, // a path skin
};

} // namespace

std::vector<fixtures::RdtRecord> DemoPaletteSkinRecords(DemoData& data, const std::string& file) {
    std::vector<fixtures::RdtRecord> records;
    for (const PaletteSkin& s : kPaletteSkins) {
        const auto id = static_cast<std::uint16_t>(s.animation);
        data.AddResource(file, fixtures::MakeResource("XPK", id, DemoBlockPackBytes(s.top, s.left, s.right, s.holes)));
        data.AddResource(file, fixtures::MakeResource("Sdt", id, DemoSkinLoopBytes()));
        records.push_back(
            {s.animation,
             s.animation,
             0,
             0,
             6,
             {static_cast<std::uint16_t>(s.slot | s.key << 8), static_cast<std::uint16_t>(s.skinFlags & 0xFFFF),
              static_cast<std::uint16_t>(s.skinFlags >> 16), s.group, 0, 0, s.pass}});
    }
    return records;
}

} // namespace demo
