/*
 * Holds one fade per instance slot and moves it by the clock, not by the number of steps taken.
 * StartSoundFade records the present and target levels, the first step fixes the end time, and
 * each later step computes the level from the time that remains. A finished fade or an ended
 * instance empties its entry. The Finish functions poll these same steps until nothing runs.
 */
#include "engine/sound/sound_fader.h"

#include <array>

#include "platform/system.h"

namespace {

struct FadeEntry {
    std::uint32_t lastStepMs = 0;
    std::uint32_t endMs = 0;
    bool endSet = false; // the end time is fixed by the first step, and any clock value can be it
    std::uint32_t durationMs = 0;
    std::uint16_t fromVolume = 0;
    std::uint16_t toVolume = 0;
    std::int16_t fromPan = 0;
    std::int16_t toPan = 0;
    SoundEffectHandle handle = 0;
};

struct Fader {
    std::array<FadeEntry, kSoundFaderEntries> entries{};
    std::uint32_t defaultMs = kDefaultSoundFadeMs;
    // Two separate marks, so a step of one fade may run inside a pass over all of them, but
    // neither kind can enter itself.
    bool allGuard = false;
    bool oneGuard = false;
};
Fader gFader;

// Looks at the slot part alone, so the entry may belong to another handle; callers compare the
// stored handle themselves.
FadeEntry* EntryOf(SoundEffectHandle handle) {
    const std::uint32_t slot = handle & 0xFFFFu;
    return handle != 0 && slot < kSoundFaderEntries ? &gFader.entries[slot] : nullptr;
}

// Weights the start by the share of time left, so nothing left gives exactly the target. From 1024
// to 0 with 750 of 3000 ms left the result is 1024 * 750 / 3000 = 256.
std::int32_t Between(std::int32_t from, std::int32_t to, std::int64_t remaining, std::uint32_t duration) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(from - to) * remaining / duration + to);
}

int StepEntry(FadeEntry& e) {
    if (e.handle == 0) {
        return 0;
    }
    if (IsSoundEffectPlaying(e.handle) == 0) {
        e = FadeEntry{};
        return 0;
    }
    const std::uint32_t now = platform::TimeMs();
    if (!e.endSet) {
        e.endMs = now + e.durationMs;
        e.endSet = true;
    }
    e.lastStepMs = now;
    // Signed: the millisecond clock wraps, and a fade across the wrap still ends on time.
    std::int64_t remaining = static_cast<std::int32_t>(e.endMs - now);
    if (remaining < 1) {
        remaining = 0;
    }
    // A fade is never stored with a duration of 0: StartSoundFade sets such a target at once.
    const int pan = Between(e.fromPan, e.toPan, remaining, e.durationMs);
    const int volume = Between(e.fromVolume, e.toVolume, remaining, e.durationMs);
    // Copied out first, because clearing a finished entry wipes the handle that the last level
    // change still needs.
    const SoundEffectHandle handle = e.handle;
    if (remaining == 0) {
        e = FadeEntry{};
    }
    SetSoundEffectVolumePan(handle, volume, pan);
    return remaining == 0 ? 0 : 1;
}

} // namespace

void ResetSoundFader() {
    gFader = Fader{};
}

int StartSoundFade(SoundEffectHandle handle, int volume, int pan, std::uint32_t durationMs) {
    FadeEntry* e = EntryOf(handle);
    if (e == nullptr) {
        return 1;
    }
    // An entry left behind by an instance that has ended may be overwritten.
    if (e->handle != 0 && e->handle != handle && IsSoundEffectPlaying(e->handle) != 0) {
        return 1;
    }
    const int currentVolume = GetSoundEffectVolume(handle);
    const int currentPan = GetSoundEffectPan(handle);
    if ((currentVolume == volume && currentPan == pan) || (currentVolume == 0 && volume == 0)) {
        return 1;
    }
    if (durationMs == 0) {
        *e = FadeEntry{};
        SetSoundEffectVolumePan(handle, volume, pan);
        return 0;
    }
    FadeEntry fade;
    fade.durationMs = durationMs;
    fade.fromVolume = static_cast<std::uint16_t>(currentVolume);
    fade.toVolume = static_cast<std::uint16_t>(volume);
    fade.fromPan = static_cast<std::int16_t>(currentPan);
    fade.toPan = static_cast<std::int16_t>(pan);
    fade.handle = handle;
    *e = fade;
    return 0;
}

int FadeOutSoundEffect(SoundEffectHandle handle) {
    return StartSoundFade(handle, 0, GetSoundEffectPan(handle), gFader.defaultMs);
}

int IsSoundFading(SoundEffectHandle handle) {
    const FadeEntry* e = EntryOf(handle);
    return e != nullptr && e->handle == handle && IsSoundEffectPlaying(handle) != 0 ? 1 : 0;
}

int StepSoundFade(SoundEffectHandle handle) {
    FadeEntry* e = EntryOf(handle);
    if (e == nullptr || e->handle != handle || gFader.oneGuard) {
        return 0;
    }
    gFader.oneGuard = true;
    const int running = StepEntry(*e);
    gFader.oneGuard = false;
    return running;
}

int StepSoundFades() {
    if (gFader.allGuard) {
        return 0;
    }
    gFader.allGuard = true;
    int running = 0;
    for (FadeEntry& e : gFader.entries) {
        // Collected without stopping early, so each entry gets its step even after one is found
        // running.
        running |= StepEntry(e);
    }
    gFader.allGuard = false;
    return running;
}

void FinishSoundFade(SoundEffectHandle handle, SoundFadePump pump) {
    // With no pump this spins on the clock until the end time passes. Called from inside a step of
    // one fade it returns at once, as the guard answers 0.
    while (StepSoundFade(handle) != 0) {
        if (pump != nullptr) {
            pump();
        }
    }
}

void FinishSoundFades(SoundFadePump pump) {
    while (StepSoundFades() != 0) {
        if (pump != nullptr) {
            pump();
        }
    }
}

std::uint32_t GetDefaultSoundFadeTime() {
    return gFader.defaultMs;
}

std::uint32_t SetDefaultSoundFadeTime(std::uint32_t ms) {
    const std::uint32_t previous = gFader.defaultMs;
    // Fades already set keep the duration they were stored with.
    gFader.defaultMs = ms;
    return previous;
}
