#pragma once

// The players' characters at the start of a level, on the side that simulates: each present player gets
// a character of its roster kind at the level's start position of its number (or one layer above the
// previous player's), in the entering state, with that cell as its start point and the colour of its
// roster entry. What the session and the game view do afterwards (the play step's id map, the local
// character, the view's lock) is theirs, through the hook.
#include <cstdint>

struct World;

struct PlayerPlacingHooks {
    // The roster's choices for a slot: the character kind (1 or 2) and the colour.
    std::uint8_t (*kind)(int slot) = [](int) { return std::uint8_t{1}; };
    std::int8_t (*colour)(int slot) = [](int slot) { return static_cast<std::int8_t>(slot); };
    // A network player that has not joined the game gets no character.
    bool (*joined)(int slot) = [](int) { return true; };
    // After every player is placed.
    void (*placed)(World& world) = [](World&) {};
};
const PlayerPlacingHooks& GetPlayerPlacingHooks();
void SetPlayerPlacingHooks(const PlayerPlacingHooks& hooks);
void ResetPlayerPlacingHooks();

inline constexpr std::uint32_t kPlayerEnteringState = 800;

// Answers how many characters were placed.
int WorldPlacePlayers(World& world);
// Puts WorldPlacePlayers in the World's place for it.
void InstallPlayerPlacing();
