#include "engine/sound/positional_sounds.h"

int MovePositionalSound(std::uint32_t, std::int16_t, std::int16_t, std::int16_t) {
    return 0;
}

int RemovePositionalSound(std::uint32_t) {
    return 0;
}

void DetachPositionalSound(std::uint32_t) {}
