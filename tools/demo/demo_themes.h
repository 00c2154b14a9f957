#pragma once

// What the themes step of the demo data holds: for each of the ten world themes its graphics file
// "<stem>G.KVX" (both programs: the block pictures, their loops and image-info table 1000, and the theme's
// own gold, bombs, players and Monk colourings, which stand in for the common ones while the theme is open) and
// its second file "<stem>A.KVX" (the game: the theme's own sounds for blasts, the fuse and the Monk's
// grumble). Every theme shares the drawing code; each has its own colours, face patterns and shapes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/demo/demo_items.h"
#include "tools/demo/demo_volumes.h"
#include "tools/fixtures/anim_tables.h"
#include "tools/fixtures/player_animations.h"

namespace demo {

inline constexpr int kDemoThemeCount = 10;
inline constexpr std::uint16_t kDemoWorldTable = 1000;
inline constexpr std::uint16_t kDemoWorldSecondTable = 1001;

// How a theme's sounds are voiced.
enum class ThemeWave : std::uint8_t { kSine, kSquare, kSaw, kTriangle };

struct DemoTheme {
    // The looks of the five block skins of table 1000, in the order of DemoThemeBlockSkins().
    std::array<BlockStyle, 5> blocks;
    ItemShape goldShape;
    int goldRadius;
    std::uint16_t gold[3]; // the gold's shades, one per frame of its glint
    std::uint16_t bombRim; // the lit rim of the bombs
    std::uint16_t monkHood;
    std::uint16_t monkCord;
    double soundHz;
    ThemeWave wave;
    fixtures::PlayerOutfit players; // the players' pictures and colourings
};

const DemoTheme& DemoThemeAt(int theme);
// "Resource/<stem>G.KVX" and "Resource/<stem>A.KVX" for a theme 0-9 (a theme outside is taken as the
// nearest one, as DemoThemeAt does).
std::string DemoThemeGraphicsFile(int theme);
std::string DemoThemeSecondFile(int theme);
// The skin animations every theme's block table holds (each also its pack's and its loop's id).
std::vector<std::uint32_t> DemoThemeBlockSkins();
// The block records of a theme's image-info table 6 (resource 1000), in animation-id order. Every theme
// calls this one function, so a skin added here reaches every theme; the editor's palette skins
// (DemoPaletteSkinRecords) follow them in every theme's table.
std::vector<fixtures::RdtRecord> DemoThemeSkinRecords();
// The sound-effect ids each theme's second file defines.
std::vector<std::uint16_t> DemoThemeSoundIds();

} // namespace demo
