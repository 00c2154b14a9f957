#pragma once

// What an explosion and an opening volume do to a region: a bomb lays blast items (kind 16) over the
// cells of its pattern, a blast item breaks the breakable volume of its cell and hurts the characters
// there, and a volume that opens kills or drops the characters of its cell and the cell above.
#include <cstdint>
#include <span>

#include "game/world/cell_point.h"

class Bomb;
class Item;
class Volume;

// One cell of a blast pattern: the offset from the bomb's cell, the blast item's argument, whether the
// entry repeats outward along its axis while the reach lasts, and whether only the simulating side lays it.
struct BlastEntry {
    std::int8_t dx;
    std::int8_t dy;
    std::int8_t dz;
    std::int8_t argument;
    std::uint8_t extend;
    std::uint8_t simulatingOnly;
};

inline constexpr std::uint16_t kBlastPatternCount = 6;
// The network record carries the reach in a nibble; a larger one would blast other cells on the clients.
inline constexpr std::uint16_t kBlastReachLimit = 15;
// The skin key of a volume that stops a blast unless the volume is breakable.
inline constexpr std::uint8_t kBlastStopKey = 10;
// VolumeFlags the blast and the refilling use.
inline constexpr std::uint32_t kVolumeRefilling = 0x10000;
inline constexpr std::uint32_t kVolumeBlasted = 0x20000;

// The table of a pattern: 1-6; any other pattern is 1.
std::span<const BlastEntry> BlastPattern(std::uint16_t pattern);

// Lays the blast items of an exploding bomb into the World.
void BlastScan(Bomb& bomb);
// The blast's effect on the volume and the items of a cell (a blast item's command 23).
void BlastCell(const CellPoint& cell);
// The blast's effect on the characters of a cell, for the blast item's owner (command 24).
void HurtCharactersInCell(const CellPoint& cell, Item& item);
// The volume of the cell plays its opening animation (a player's volume action).
void OpenVolumeAt(const CellPoint& cell);
// Run by a volume that opens, before it is set open.
void KillCharactersInCell(Volume& volume);

// Installs the blast, the area effects and the killing of an opening volume into the item and world
// hooks; the stand-ins stay for everything else.
void InstallAreaEffects();
