#pragma once

// Sound sets ('Ssa'): lists of sound ids a game object picks its next noise from. The cache of a game's
// sets is not built yet: GetSoundSet answers none, as it does in the editor, so objects make no noise.
#include <cstdint>

struct SoundSet;

// The cached set of that id, loaded on first use; null without a cache or such a set.
SoundSet* GetSoundSet(std::uint32_t setId);
// The next id in the set's shuffled order; 0 for a null set or one without ids.
std::uint32_t NextSoundInSet(SoundSet* set);
