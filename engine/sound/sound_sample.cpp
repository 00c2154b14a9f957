/*
 * Works out bit width and channel count from a format number, and frees a sample's header together
 * with the device buffer it refers to.
 */
#include "engine/sound/sound_sample.h"

int FormatBits(SampleFormat format) {
    return format <= 3 ? 8 : (format <= 9 ? 16 : 0);
}

int FormatChannels(SampleFormat format) {
    return format > 9 ? 0 : ((format & 1) != 0 ? 2 : 1);
}

SoundSample* LockSample(MemHandle sample) {
    return sample != 0 ? static_cast<SoundSample*>(MemHandleLock(sample)) : nullptr;
}

void UnlockSample(MemHandle sample) {
    if (sample != 0) {
        MemHandleUnlock(sample);
    }
}

int FreeSample(MemHandle* sample) {
    if (sample == nullptr || *sample == 0) {
        return 1;
    }
    // The buffer handle is stored in the header, so the buffer must go while the header can still
    // be locked and read.
    if (SoundSample* header = LockSample(*sample); header != nullptr) {
        FreeSampleBuffer(&header->buffer);
        UnlockSample(*sample);
    }
    MemHandleFree(sample);
    *sample = 0;
    return 0;
}
