#pragma once

// The World's side of the positional sounds: the level objects that own the sounds of sound records, found
// through the level and the World, and their emitters, in which the sound layer registers what it starts.
// The game start installs it; the two searches only the World can make come with it, and until the World
// gives them, records of characters and skins find no owner.
#include <cstdint>

#include "game/world/cell_point.h"

class GameObject;
class EmitterSkin;

struct SoundOwnerSearches {
    // The character of that id; null when there is none.
    GameObject* (*characterById)(std::uint16_t id) = nullptr;
    // The sounding skin at the cell in that slot with that second selector; null when there is none.
    EmitterSkin* (*skinAt)(const CellPoint& cell, std::uint8_t slot, std::uint8_t selector) = nullptr;
};

// Owners are sought only inside the level the probes read (none without a level): volumes at the cell,
// items of the object word's kind at the cell, characters and skins through the searches.
void InstallSoundOwners(const SoundOwnerSearches& searches = {});
// Back to no owners (the game's end).
void RemoveSoundOwners();
