#include "engine/sound/sound_effects.h"

std::uint16_t IsSoundEffectLooping(std::uint32_t) {
    return 0;
}

int GetSoundEffectChannel(std::uint32_t) {
    return -1;
}
