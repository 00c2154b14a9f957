#pragma once

// What a Monk decides each play step: the ActionMask the behaviour rules then carry out like a player's,
// from hunting the players it sees, following its drawn path, or wandering; and the driver that asks
// every Monk of the World for it, and the spawn of a level's Monks into the World.
#include <cstdint>

#include "game/world/ai_settings.h"

class Character;
class Monk;
struct PlayerControlMap;
struct World;

// What the Monks' drive asks of the parts above it. Until those install their answers no Monk is under the
// inspector and the masks go nowhere.
struct MonkHooks {
    // The id of the Monk the object inspector hands to the local controls; 0xFFFF for none.
    std::uint16_t (*inspectedMonk)() = [] { return std::uint16_t{0xFFFF}; };
    void (*storeMask)(PlayerControlMap* map, Character& monk, std::uint32_t mask) = [](PlayerControlMap*, Character&,
                                                                                       std::uint32_t) {};
};
const MonkHooks& GetMonkHooks();
void SetMonkHooks(const MonkHooks& hooks);
void ResetMonkHooks();

std::uint32_t MonkThink(Monk& monk);
// With the think switch at 1 every Monk's decision goes into the map; in the first step after it was
// switched off each Monk is told to stand still once.
void DriveMonks(AiSettings& settings, PlayerControlMap* controlMap);
// Clones every character of the level's list into the World, ids from 100 on (the placing of the level's
// objects calls it on the side that runs the world).
void WorldSpawnMonks(World& world);
// The World's spawn and the Monks' drive installed with the Monk class itself.
void InstallMonkThinking();
