/*
 * Turns the world's player entries into characters at the start of a level, asking a replaceable
 * table of function pointers for each slot's kind, colour and joined state. InstallPlayerPlacing
 * links WorldPlacePlayers into the view hooks. The table is read when placing runs, so it can be
 * replaced after installing.
 */
#include "game/world/player_placing.h"

#include "game/world/character_states.h"
#include "game/world/player.h"
#include "game/world/world.h"
#include "game/world/world_characters.h"

namespace {

PlayerPlacingHooks gHooks;

} // namespace

const PlayerPlacingHooks& GetPlayerPlacingHooks() {
    return gHooks;
}

void SetPlayerPlacingHooks(const PlayerPlacingHooks& hooks) {
    gHooks = hooks;
}

void ResetPlayerPlacingHooks() {
    gHooks = PlayerPlacingHooks{};
}

int WorldPlacePlayers(World& world) {
    int placed = 0;
    const bool network = RuleNetworkGame();
    // A skipped entry still uses up its number: with entry 1 null, entry 2 still asks for start
    // cell 2. The roster hooks take the entry's slot instead, which may differ from its number.
    for (int number = 0; number < world.playerCount && number < kWorldMaxPlayers; ++number) {
        WorldPlayer* entry = world.players[number];
        if (entry == nullptr || (network && !gHooks.joined(entry->slot))) {
            continue;
        }
        const CellPoint cell = WorldPlayerStartCell(world, number);
        if (cell == kUnsetCell) {
            continue;
        }
        Character* c = WorldCreateCharacter(world, cell, kPlayerEnteringState, gHooks.kind(entry->slot),
                                            static_cast<std::uint16_t>(number));
        if (c == nullptr) {
            continue;
        }
        CharacterSetStartPoint(*c, cell);
        SpriteVariantSet(*c, gHooks.colour(entry->slot));
        // The record queued as it was added still holds the first colour; the others see this one.
        c->QueueNetState(2, 0);
        entry->number = static_cast<std::uint16_t>(number);
        ++placed;
    }
    gHooks.placed(world);
    return placed;
}

void InstallPlayerPlacing() {
    // The whole table is copied, changed and put back, so the other view hooks stay as they were.
    WorldViewHooks hooks = GetWorldViewHooks();
    hooks.placePlayers = [](World& world) { WorldPlacePlayers(world); };
    SetWorldViewHooks(hooks);
}
