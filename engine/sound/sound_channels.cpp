#include "engine/sound/sound_channels.h"

int PauseChannel(int) {
    return 0;
}

int ResumeChannel(int) {
    return 0;
}

int IsChannelPaused(int) {
    return 0;
}
