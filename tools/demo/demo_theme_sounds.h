#pragma once

// The sounds the world plays by id, synthesised: in the common files a plain voice, in each theme's second
// file the small and the large blast, the bomb's fuse and the Monk's grumble voiced in the theme's wave at
// its pitch. Samples ('AIF') and their definitions ('SID') share the effect's id.
#include <cstdint>
#include <vector>

#include "tools/demo/demo_themes.h"
#include "tools/fixtures/resource_packer.h"

namespace demo {

std::vector<fixtures::PackedResource> DemoThemeSoundResources(double hz, ThemeWave wave);

// Who plays a world sound, which chooses the common file it is in.
enum class WorldSoundOwner : std::uint8_t { kItems, kPlayers, kMonks };
std::vector<std::uint16_t> DemoWorldSoundIds(WorldSoundOwner owner);

} // namespace demo
