#include "engine/sound/sound_set.h"

SoundSet* GetSoundSet(std::uint32_t) {
    return nullptr;
}

std::uint32_t NextSoundInSet(SoundSet*) {
    return 0;
}
