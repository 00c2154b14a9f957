#pragma once

// The editor palette's own skins in a volume-skin table (table id 6): records whose extra values name a
// palette group, so that the object panel offers kind-4 and kind-5 volumes, plain volumes and single skins
// (base skins with and without flag 0x4, an overlay and a path skin) built from them. The panel lists the
// first registered table only, "GOG.KVX"'s 'Rdt' 100; the themes' tables hold these records as well, so a
// reader that opens a theme's file alone (the level checker) knows the palette's own skins too.
#include <string>
#include <vector>

#include "tools/demo/demo_data.h"
#include "tools/fixtures/anim_tables.h"

namespace demo {

// Animation ids of the palette skins: 5200-5299, above the block skins of the volumes step.
inline constexpr std::uint32_t kDemoPaletteFirstSkin = 5200;

// Adds the palette skins' block pictures and loops to the packed file and answers their records, in
// ascending animation ids, for that file's table 6.
std::vector<fixtures::RdtRecord> DemoPaletteSkinRecords(DemoData& data, const std::string& file);

} // namespace demo
