#pragma once

// The World's characters: the actor list of the side that runs the world and the synced list of a side
// that builds its characters from state records; adding, making, removing, finding and counting them, and
// the walk over a box that takes marked characters out on the way.
#include <cstdint>

#include "game/world/character_list.h"
#include "game/world/world.h"

// Takes the character into the actor list: placed, a Monk in its look, drawn in the order of its id, its
// state queued. 0 when there is no list or it cannot grow (the character is then deleted).
int WorldAddCharacter(World& world, Character* character);
// A character of the kind placed at the cell; a player also gets its landing marker, an item one layer
// up. Null when the kind builds nothing or the character could not be added.
Character* WorldCreateCharacter(World& world, const CellPoint& cell, std::uint32_t animation, std::uint8_t kind,
                                std::uint16_t id);
// The same for the synced list: no network state of its own.
Character* WorldCreateSyncedCharacter(World& world, const CellPoint& cell, std::uint32_t animation, std::uint8_t kind,
                                      std::uint16_t id);
// Takes the character out of the actor list and deletes it; false when there is none of that id.
bool WorldRemoveCharacter(World& world, std::uint16_t id);
Character* WorldFindSyncedCharacter(World& world, std::uint16_t id);
Character* WorldFindCharacterAt(World& world, const CellPoint& cell);
Character* WorldFindCharacterOfKindAt(World& world, const CellPoint& cell, std::uint8_t kind);
// Kind 0 counts all.
int WorldCountCharactersOfKind(World& world, std::uint8_t kind);
// Every actor inside the box (either corner order) in list order, until the visit answers 0; actors
// marked for removal are taken out and deleted on the way.
void WorldForEachCharacterInBox(World& world, const CellPoint& a, const CellPoint& b, CharacterVisit visit,
                                void* context);
