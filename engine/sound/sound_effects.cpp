/*
 * Turns a definition handle into a sound on a channel and remembers, slot by slot, the level the
 * caller asked for. A play locks the definition, sets the channel layer's shared settings for the
 * length of one call, and registers SoundEffectEnded with the slot number as its data. When the
 * channel is done, that callback clears the slot and drops the lock, so the old handle no longer
 * resolves. In between, level changes and the service pass both go through Apply, which combines
 * the caller's level with the envelope.
 */
#include "engine/sound/sound_effects.h"

#include <algorithm>
#include <array>

#include "engine/sound/sample_format.h"
#include "engine/sound/sample_loader.h"
#include "engine/sound/sound_channels.h"
#include "engine/sound/sound_effect_def.h"
#include "engine/sound/sound_mixer.h"
#include "engine/sound/streamed_sound.h"
#include "platform/system.h"

namespace {

struct Instance {
    SoundEffectHandle handle = 0;
    int channel = -1;
    bool hasEnvelope = false;
    std::uint32_t startMs = 0;
    int volume = kFullVolume;
    int pan = 0;
    MemHandle def = 0;
    const void* lockedDef = nullptr;
    bool claimed = false; // taken for a play in progress
};

struct Player {
    std::array<Instance, kSoundEffectSlots> slots{};
    std::uint16_t serial = 0x8000;
};
Player gPlayer;

int ClampPan(int pan) {
    return std::clamp(pan, -512, 512);
}

// The low 16 bits pick the slot, and the whole handle must match what is stored there. With
// 0x80010003 slot 3 is checked; once a later play has put 0x80050003 there, the old handle answers
// null.
Instance* Valid(SoundEffectHandle handle) {
    const std::uint32_t slot = handle & 0xFFFFu;
    if (handle == 0 || slot >= kSoundEffectSlots || gPlayer.slots[slot].handle != handle) {
        return nullptr;
    }
    return &gPlayer.slots[slot];
}

// Gives back the lock taken by PlaySoundEffect. The reset also drops claimed, which is how a play
// in progress learns that its sound has already ended.
void Clear(Instance& i) {
    if (i.lockedDef != nullptr) {
        MemHandleUnlock(i.def);
    }
    i = Instance{};
}

void Apply(Instance& i, std::uint32_t now) {
    // Unsigned subtraction keeps the elapsed time right across a clock wrap. A caller's volume of
    // 512 under an envelope level of 512 sends 512 * 512 / 1024 = 256.
    const EnvelopeLevel e = EnvelopeAt(i.def, now - i.startMs);
    SetChannelFadeVolumeAndPan(i.channel, i.volume * e.volume / kFullVolume, ClampPan(i.pan + e.pan));
}

// Plays the definition's sample the way its flags say.
int PlayByFlags(std::uint32_t sampleId, std::uint16_t flags, std::int16_t priority, int volume, int pan) {
    const bool streamed = (flags & kSidStreamed) != 0;
    const bool looping = (flags & kSidLooping) != 0;
    if (streamed && looping) {
        const std::uint16_t mode = (flags & kSidStreamLoopMode1) != 0 ? 1 : 0;
        return PlaySampleStreamedLoopMode(sampleId, mode, priority, volume, pan);
    }
    if (streamed) {
        return PlaySampleStreamed(sampleId, priority, volume, pan);
    }
    if (looping) {
        return PlaySampleLooped(sampleId, priority, volume, pan);
    }
    return PlaySample(sampleId, priority, volume, pan);
}

} // namespace

void ResetSoundEffects() {
    for (Instance& i : gPlayer.slots) {
        Clear(i);
    }
    gPlayer.serial = 0x8000;
}

SoundEffectHandle PlaySoundEffect(MemHandle def, std::int16_t priority, int volume, int pan) {
    auto free = std::find_if(gPlayer.slots.begin(), gPlayer.slots.end(),
                             [](const Instance& i) { return i.handle == 0 && !i.claimed; });
    const void* locked = free != gPlayer.slots.end() ? MemHandleLock(def) : nullptr;
    if (locked == nullptr) {
        return 0;
    }
    if (!SidRecordFits(static_cast<const std::uint8_t*>(locked), MemHandleSize(def))) {
        MemHandleUnlock(def);
        return 0;
    }
    const auto slot = static_cast<std::uint32_t>(free - gPlayer.slots.begin());
    if (priority == kSoundEffectDefaultPriority) {
        priority = GetSidPriority(def);
    }
    const int level = volume * GetSidVolume(def) / kFullVolume;
    const int sentPan = ClampPan(pan + GetSidPan(def));

    // The handle is still 0 at this point, so this mark alone keeps a play started from inside a
    // callback out of the slot.
    free->claimed = true;
    // These settings are shared by the whole channel layer, so each old value is put back right
    // after the one play they are meant for.
    const ChannelDoneCallback savedCallback = SetChannelDoneCallback(SoundEffectEnded);
    const std::uintptr_t savedData = SetChannelDoneData(slot);
    const std::uint32_t savedMask = SetEnabledChannelMask(GetSidChannelMask(def));
    const std::uint32_t savedFactor = SetSampleRateFactor(GetSidRateFactor(def));
    const int channel = PlayByFlags(GetSidSampleId(def), GetSidFlags(def), priority, level, sentPan);
    SetSampleRateFactor(savedFactor);
    SetEnabledChannelMask(savedMask);
    SetChannelDoneData(savedData);
    SetChannelDoneCallback(savedCallback);

    // A sound that ended inside the play itself has already given its slot back.
    const bool endedAlready = !free->claimed;
    free->claimed = false;
    if (channel < 0 || endedAlready) {
        // Clear has not released this lock even when the sound ended early, because lockedDef is
        // stored only further down.
        MemHandleUnlock(def);
        return 0;
    }
    // Setting the top bit keeps handles non-zero through a wrap: 0xFFFF is followed by 0x8000.
    // After a reset the first play, in slot 0, gets 0x80010000.
    gPlayer.serial = static_cast<std::uint16_t>((gPlayer.serial + 1) | 0x8000);
    Instance& i = *free;
    i.handle = (static_cast<std::uint32_t>(gPlayer.serial) << 16) | slot;
    i.channel = channel;
    i.hasEnvelope = SidHasEnvelope(def);
    // Backdated by what the channel has already played, so envelope time and sound position agree.
    i.startMs = platform::TimeMs() - GetChannelPositionMs(channel);
    // The caller's own volume and pan are kept, not level and sentPan: Apply brings the
    // definition's values in again through EnvelopeAt, and they would otherwise count twice.
    i.volume = volume;
    i.pan = pan;
    i.def = def;
    i.lockedDef = locked;
    return i.handle;
}

SoundEffectHandle PlaySoundEffectDefault(MemHandle def) {
    return PlaySoundEffect(def, kSoundEffectDefaultPriority, kFullVolume, 0);
}

void StopSoundEffect(SoundEffectHandle handle) {
    if (Instance* i = Valid(handle)) {
        StopChannel(i->channel);
    }
}

void StopSoundEffectSound(SoundEffectHandle handle) {
    if (Instance* i = Valid(handle)) {
        StopChannelSound(i->channel);
    }
}

int IsSoundEffectPlaying(SoundEffectHandle handle) {
    const Instance* i = Valid(handle);
    return i != nullptr ? IsChannelPlaying(i->channel) : 0;
}

int IsSoundEffectLooping(SoundEffectHandle handle) {
    const Instance* i = Valid(handle);
    return i != nullptr ? IsChannelLooping(i->channel) : 0;
}

int GetSoundEffectChannel(SoundEffectHandle handle) {
    const Instance* i = Valid(handle);
    return i != nullptr ? i->channel : -1;
}

std::uint32_t GetSoundEffectTime(SoundEffectHandle handle) {
    const Instance* i = Valid(handle);
    return i != nullptr ? platform::TimeMs() - i->startMs : 0;
}

int GetSoundEffectVolume(SoundEffectHandle handle) {
    const Instance* i = Valid(handle);
    return i != nullptr ? i->volume : kFullVolume;
}

int GetSoundEffectPan(SoundEffectHandle handle) {
    const Instance* i = Valid(handle);
    return i != nullptr ? i->pan : 0;
}

void SetSoundEffectVolumePan(SoundEffectHandle handle, int volume, int pan) {
    if (Instance* i = Valid(handle)) {
        i->volume = volume;
        i->pan = pan;
        Apply(*i, platform::TimeMs());
    }
}

void SetSoundEffectVolume(SoundEffectHandle handle, int volume) {
    if (const Instance* i = Valid(handle)) {
        SetSoundEffectVolumePan(handle, volume, i->pan);
    }
}

void SetSoundEffectPan(SoundEffectHandle handle, int pan) {
    if (const Instance* i = Valid(handle)) {
        SetSoundEffectVolumePan(handle, i->volume, pan);
    }
}

void ServiceSoundEffects() {
    const std::uint32_t now = platform::TimeMs();
    for (Instance& i : gPlayer.slots) {
        // Instances without an envelope are passed over, since their level changes only when a
        // caller sets it.
        if (i.handle != 0 && i.hasEnvelope) {
            Apply(i, now);
        }
    }
}

void SoundEffectEnded(int channel, std::uint32_t, MemHandle, std::uintptr_t slot) {
    // A bias the positional sounds gave the channel belonged to this sound, not to the next.
    SetChannelPriorityBias(channel, 0);
    if (slot < kSoundEffectSlots) {
        Clear(gPlayer.slots[slot]);
    }
}

void InstallSoundSources() {
    InstallSampleSources();
    InstallStreamSources();
}
