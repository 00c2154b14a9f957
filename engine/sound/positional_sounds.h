#pragma once

// Positional sounds: the sounds of level objects placed at cells of the level grid. Until the positional
// sound layer is in the program no sound is ever started for an object, so every effect handle the
// callers hold is unknown here and these answer as for one.
#include <cstdint>

// Gives the effect's instance a new cell; 1 when an instance had that effect.
int MovePositionalSound(std::uint32_t effect, std::int16_t x, std::int16_t y, std::int16_t z);
// Stops and deletes the instance of the effect; 1 when one was found.
int RemovePositionalSound(std::uint32_t effect);
// The instance of the effect forgets its owner and plays on.
void DetachPositionalSound(std::uint32_t effect);
