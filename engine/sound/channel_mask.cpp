/*
 * Applies one mixer operation to a set of channels given as a bit mask, bit c standing for channel
 * c. The wrappers go through ForEachSoundChannel, which visits the selected channels from highest
 * to lowest, stores each answer with the channel and returns a mask of those that answered
 * nonzero.
 */
#include "engine/sound/channel_mask.h"

#include "engine/sound/sound_mixer.h"

namespace {

// Hands the priority to IsTakeable, since a ChannelFunction receives only the channel number.
std::int16_t gTakePriority = 0;

int IsTakeable(int channel) {
    return MixerIsChannelFree(channel) != 0 || GetChannelPriority(channel) <= gTakePriority ? 1 : 0;
}

} // namespace

std::uint32_t ChannelBit(int channel) {
    // Channels out of range give an empty mask instead of an invalid shift.
    return channel >= 0 && channel < kMixerChannels ? 1u << channel : 0;
}

// Mask 0x0A gives 3; a mask with no mixer channel in it gives -1.
int HighestChannelInMask(std::uint32_t mask) {
    for (int c = kMixerChannels - 1; c >= 0; --c) {
        if ((mask & (1u << c)) != 0) {
            return c;
        }
    }
    return -1;
}

std::uint32_t ForEachSoundChannel(std::uint32_t mask, ChannelFunction fn) {
    if (fn == nullptr) {
        return 0;
    }
    std::uint32_t answered = 0;
    for (int c = GetSoundChannelCount() - 1; c >= 0; --c) {
        if ((mask & ChannelBit(c)) == 0) {
            continue;
        }
        // Only the low 16 bits of the answer count, both as stored result and as nonzero test.
        std::uint16_t word = std::uint16_t(fn(c));
        SetChannelResult(c, word);
        if (word != 0) {
            answered |= ChannelBit(c);
        }
    }
    return answered;
}

std::uint32_t FreeChannelMask(std::uint32_t mask) {
    return ForEachSoundChannel(mask, MixerIsChannelFree);
}

std::uint32_t TakeableChannelMask(std::uint32_t mask, std::int16_t priority) {
    std::int16_t saved = gTakePriority;
    gTakePriority = priority;
    std::uint32_t result = ForEachSoundChannel(mask, IsTakeable);
    gTakePriority = saved;
    return result;
}

std::uint32_t StopMixerChannels(std::uint32_t mask) {
    return ForEachSoundChannel(mask, MixerStopChannel);
}

std::uint32_t StopMixerChannelHeads(std::uint32_t mask) {
    return ForEachSoundChannel(mask, MixerStopChannelHead);
}

std::uint32_t PauseMixerChannels(std::uint32_t mask) {
    return ForEachSoundChannel(mask, MixerPauseChannel);
}

std::uint32_t ResumeMixerChannels(std::uint32_t mask) {
    return ForEachSoundChannel(mask, MixerResumeChannel);
}

std::uint32_t PausedMixerChannels(std::uint32_t mask) {
    return ForEachSoundChannel(mask, MixerIsChannelPaused);
}

std::uint32_t BusyMixerChannels(std::uint32_t mask) {
    return ForEachSoundChannel(mask, MixerIsChannelBusy);
}
