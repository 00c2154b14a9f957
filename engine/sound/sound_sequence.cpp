/*
 * Plays a list of sample ids one at a time from a single shared state. Starting copies the ids and
 * plays the first; from then on progress comes from the service call, which polls the channel,
 * notes when the sound ended and steps the index, and on a later call starts the next id once the
 * gap has passed. The callback fires in the service call that steps past the last id.
 */
#include "engine/sound/sound_sequence.h"

#include <algorithm>
#include <array>

#include "engine/sound/sound_channels.h"
#include "engine/sound/sound_mixer.h"
#include "platform/system.h"

namespace {

struct Sequence {
    std::array<std::uint32_t, kSoundSequenceMax> ids{};
    std::uint16_t count = 0;
    std::uint16_t index = 0;
    std::int16_t channel = -1;
    std::uint32_t endedMs = 0;
    bool seenEnded = false; // any clock value, 0 among them, can be the time a sound ended
    std::uint32_t gapMs = 0;
    SoundSequenceCallback callback = nullptr;
    std::uint32_t data = 0;
};
Sequence gSequence;

void EndSequence() {
    gSequence.channel = -1;
    gSequence.count = 0;
    gSequence.index = 0;
}

// 1 when nothing started: no sequence, or no channel for the sound (the sequence then ends).
int StartCurrent() {
    gSequence.seenEnded = false;
    gSequence.endedMs = 0;
    if (gSequence.count == 0) {
        return 1;
    }
    const int channel = PlaySampleStreamed(gSequence.ids[gSequence.index], GetSoundPriority(), kFullVolume, 0);
    if (channel < 0) {
        EndSequence();
        return 1;
    }
    gSequence.channel = static_cast<std::int16_t>(channel);
    return 0;
}

} // namespace

int PlaySoundSequence(const std::uint32_t* ids, int count, std::uint32_t gapMs) {
    if (IsSoundMixerReady() == 0) {
        return 4;
    }
    // A null list counts as empty; clamping keeps the copy inside the fixed array, whose contents
    // then no longer depend on the caller's memory.
    const int taken = ids == nullptr ? 0 : std::clamp(count, 0, kSoundSequenceMax);
    std::copy_n(ids, taken, gSequence.ids.begin());
    gSequence.count = static_cast<std::uint16_t>(taken);
    gSequence.index = 0;
    gSequence.gapMs = gapMs;
    StartCurrent();
    return 0;
}

SoundSequenceCallback SetSoundSequenceCallback(SoundSequenceCallback callback, std::uint32_t data) {
    const SoundSequenceCallback previous = gSequence.callback;
    gSequence.callback = callback;
    gSequence.data = data;
    return previous;
}

int ServiceSoundSequence() {
    if (gSequence.count == 0) {
        return 0;
    }
    if (gSequence.channel >= 0 && IsChannelPlaying(gSequence.channel) != 0) {
        return 1;
    }
    const std::uint32_t now = platform::TimeMs();
    if (gSequence.seenEnded) {
        // Unsigned subtraction survives a wrap of the clock: an end at 0xFFFFFFF0 and a time of
        // 0x10 give 32 ms.
        if (now - gSequence.endedMs >= gSequence.gapMs) {
            StartCurrent();
        }
        return gSequence.count != 0 ? 1 : 0;
    }
    gSequence.seenEnded = true;
    gSequence.endedMs = now;
    // The index moves when a sound ends, not when the next starts, so the last sound is followed
    // by no gap: with 3 ids the third end makes it 3.
    ++gSequence.index;
    if (gSequence.index >= gSequence.count) {
        EndSequence();
        const SoundSequenceCallback callback = gSequence.callback;
        // Cleared before the call, so a callback that starts another sequence and installs its own
        // callback does not lose it here.
        gSequence.callback = nullptr;
        if (callback != nullptr) {
            callback(gSequence.data);
        }
        return 0;
    }
    return 1;
}

void StopSoundSequence() {
    gSequence.count = 0;
    gSequence.index = 0;
    gSequence.seenEnded = false;
    gSequence.endedMs = 0;
    if (gSequence.channel >= 0) {
        StopChannel(gSequence.channel);
        gSequence.channel = -1;
    }
    gSequence.callback = nullptr;
}
