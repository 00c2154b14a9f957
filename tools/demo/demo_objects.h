#pragma once

// What the objects step of the demo data holds, for the tests and the later steps that place objects.
#include <cstdint>
#include <vector>

#include "tools/fixtures/anim_tables.h"

namespace demo {

inline constexpr const char* kDemoObjectsFile = "Resource/GOG.KVX";
// Image-info table 0 of plain image elements. The World registers none of that table id ("GOG.KVX"'s two
// tables are the skins and the items), so what shows a plain object registers this table itself.
inline constexpr std::uint16_t kDemoImageTable = 7100;
inline constexpr std::uint16_t kDemoObjectPack = 1100;
// Animation ids; each is also the id of its looping 'Sdt'.
inline constexpr std::uint32_t kDemoAnimGem = 1;
inline constexpr std::uint32_t kDemoAnimGemMirrored = 2;

// The objects' records of image-info table 0.
std::vector<fixtures::RdtRecord> DemoObjectImageRecords();

} // namespace demo
