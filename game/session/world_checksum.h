#pragma once

// A digest of what every side of a game holds of its World: the level's volumes and their skins, the items,
// the characters (where they stand, their animation and status, a player's gold and lives) and the level's
// gold. A client that has applied the host's records of a step holds the same value as the host after that
// step, so two sides that drift apart show it at once. What each side plays for itself (the frames of items
// and characters between their records) and what only the simulating side keeps (a character's rule state,
// the players' hidden markers) stay out.
#include <cstdint>

struct World;

// 0 without a level.
std::uint64_t WorldChecksum(World& world);

// With GP2_WORLD_TRACE set in the environment, a line "world <step> <checksum in hex>" on stdout whenever the
// current World's checksum changed since the last line. The game calls it after each play step on the side
// that runs the world and after each applied network step on a client; <step> counts those calls on the
// current level, from 1.
void TraceWorldChecksum();
// Test reset: the environment read again, no last value.
void WorldChecksumTraceReset();
