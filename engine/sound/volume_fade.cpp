/*
 * Moves the fade volume of each mixer channel in a straight line from its present level to a
 * target. StartChannelFade only records the fade; its time begins at the first StepChannelFade,
 * and the level changes only when something steps it. The finishing waits do that stepping
 * themselves, sleeping 1 ms between steps. All state is global with one slot per channel, so a
 * channel has at most one fade at a time.
 */
#include "engine/sound/volume_fade.h"

#include <array>

#include "engine/sound/channel_mask.h"
#include "engine/sound/sound_mixer.h"
#include "platform/system.h"

namespace {

struct VolumeFade {
    std::uint16_t active = 0;
    bool started = false; // the end time is set at the first step
    std::uint32_t lastStep = 0;
    std::uint32_t endTime = 0;
    std::uint32_t duration = 0;
    std::uint16_t from = 0;
    std::uint16_t to = 0;
    FadeDoneCallback callback = nullptr;
};

std::array<VolumeFade, kMixerChannels> gFades;
std::uint32_t gDefaultFadeMs = kDefaultFadeMs;
bool gStepGuard = false;
bool gAllGuard = false;

bool Valid(int channel) {
    return channel >= 0 && channel < kMixerChannels;
}

// A wait gives the fade its own time plus a second: a stalled clock cannot hold the caller.
template <typename Step> void WaitFor(Step step, std::uint32_t durationMs, FadePump pump) {
    std::uint32_t begin = platform::TimeMs();
    // Held in 64 bits, so that adding the second cannot wrap for a very long fade.
    std::uint64_t limit = std::uint64_t(durationMs) + 1000;
    // The step comes before the pump, so a fade that is already due ends without the pump being
    // called.
    while (step() != 0) {
        if (pump != nullptr && pump() == 0) {
            return;
        }
        if (platform::TimeMs() - begin > limit) {
            return;
        }
        platform::SleepMs(1);
    }
}

} // namespace

int StartChannelFade(int channel, int target, std::uint32_t durationMs, FadeDoneCallback callback) {
    if (!Valid(channel) || gFades[channel].active != 0 || GetChannelFadeVolume(channel) == target) {
        return 1;
    }
    VolumeFade& f = gFades[channel];
    f = VolumeFade{};
    f.from = std::uint16_t(GetChannelFadeVolume(channel));
    f.to = std::uint16_t(target < 0 ? 0 : (target > kFullVolume ? kFullVolume : target));
    f.duration = durationMs;
    f.callback = callback;
    f.active = 1;
    return 0;
}

int StepChannelFade(int channel) {
    // The guard refuses a step made from inside another one. The answer is then 0, the same as for
    // a finished fade.
    if (!Valid(channel) || gFades[channel].active == 0 || gStepGuard) {
        return 0;
    }
    gStepGuard = true;
    VolumeFade& f = gFades[channel];
    std::uint32_t now = platform::TimeMs();
    f.lastStep = now;
    if (!f.started) {
        f.started = true;
        f.endTime = now + f.duration;
    }
    // The signed difference stays right when the millisecond counter wraps between start and end.
    // Durations must therefore stay below 2^31 ms.
    std::int64_t remaining = std::int32_t(f.endTime - now);
    bool finished = remaining <= 0 || f.duration == 0;
    if (finished) {
        remaining = 0;
    }
    // A fade of no length lands on its target at once.
    std::int64_t level =
        f.duration == 0 ? f.to : (std::int64_t(f.from) - f.to) * remaining / std::int64_t(f.duration) + f.to;
    SetChannelFadeVolume(channel, int(level));
    gStepGuard = false;
    if (!finished) {
        return 1;
    }
    // The slot is freed and the guard dropped before the callback runs, so the callback may start
    // the next fade on this channel.
    f.active = 0;
    if (f.callback != nullptr) {
        f.callback(channel, f.from, f.to);
    }
    return 0;
}

std::uint32_t StepChannelFades(std::uint32_t mask) {
    if (gAllGuard) {
        return 0;
    }
    gAllGuard = true;
    std::uint32_t fading = ForEachSoundChannel(mask, StepChannelFade);
    gAllGuard = false;
    return fading;
}

int IsChannelFading(int channel) {
    return Valid(channel) && gFades[channel].active != 0 ? 1 : 0;
}

int IsAnyChannelFading(std::uint32_t mask) {
    for (int c = 0; c < kMixerChannels; ++c) {
        if ((mask & ChannelBit(c)) != 0 && gFades[c].active != 0) {
            return 1;
        }
    }
    return 0;
}

int FinishChannelFade(int channel, FadePump pump) {
    if (IsChannelFading(channel) == 0) {
        return 0;
    }
    WaitFor([channel] { return StepChannelFade(channel); }, gFades[channel].duration, pump);
    return 0;
}

int FinishChannelFades(std::uint32_t mask, FadePump pump) {
    // The wait is sized by the longest fade in the mask. With none active the first step answers 0
    // and the wait ends at once.
    std::uint32_t longest = 0;
    for (int c = 0; c < kMixerChannels; ++c) {
        if ((mask & ChannelBit(c)) != 0 && gFades[c].active != 0 && gFades[c].duration > longest) {
            longest = gFades[c].duration;
        }
    }
    WaitFor([mask] { return StepChannelFades(mask) != 0 ? 1 : 0; }, longest, pump);
    return 0;
}

std::uint32_t GetDefaultFadeTime() {
    return gDefaultFadeMs;
}

std::uint32_t SetDefaultFadeTime(std::uint32_t ms) {
    std::uint32_t previous = gDefaultFadeMs;
    // Fades already started keep the duration they copied; only later FadeOutChannel calls see the
    // new time.
    gDefaultFadeMs = ms;
    return previous;
}

int FadeOutChannel(int channel, FadeDoneCallback callback) {
    return StartChannelFade(channel, 0, gDefaultFadeMs, callback);
}

void ResetChannelFades() {
    // Running fades are dropped without their callbacks, and the channels' fade volumes stay where
    // they are.
    gFades.fill(VolumeFade{});
    gDefaultFadeMs = kDefaultFadeMs;
    gStepGuard = false;
    gAllGuard = false;
}
