#pragma once

// The sound-effect player: plays 'SID' definitions on the channel layer and keeps up to 32 playing
// instances, each named by an instance handle (serial << 16 | slot, bit 31 always set), so that callers
// can stop, query, move and fade them. Envelopes are applied in every background service pass. An
// instance ends when its channel's sound ends, is stopped or is replaced; its handle then answers the
// neutral values (not playing, channel -1, volume 1024, pan 0, time 0).
#include <cstdint>

#include "engine/core/memory_handles.h"

using SoundEffectHandle = std::uint32_t;

inline constexpr int kSoundEffectSlots = 32;
inline constexpr std::int16_t kSoundEffectDefaultPriority = -32768; // use the definition's

// Every slot free and the handle serial at its start (start-up and tests).
void ResetSoundEffects();

// 0 when no slot is free, the definition is unusable or no channel takes the sound.
SoundEffectHandle PlaySoundEffect(MemHandle def, std::int16_t priority, int volume, int pan);
SoundEffectHandle PlaySoundEffectDefault(MemHandle def);

void StopSoundEffect(SoundEffectHandle handle);
void StopSoundEffectSound(SoundEffectHandle handle);
int IsSoundEffectPlaying(SoundEffectHandle handle);
int IsSoundEffectLooping(SoundEffectHandle handle);
int GetSoundEffectChannel(SoundEffectHandle handle);
std::uint32_t GetSoundEffectTime(SoundEffectHandle handle);
int GetSoundEffectVolume(SoundEffectHandle handle);
int GetSoundEffectPan(SoundEffectHandle handle);
// Store the caller's level and apply the envelope at the current time.
void SetSoundEffectVolume(SoundEffectHandle handle, int volume);
void SetSoundEffectPan(SoundEffectHandle handle, int pan);
void SetSoundEffectVolumePan(SoundEffectHandle handle, int volume, int pan);

// The background step: the envelope of every instance that has one, at the current time.
void ServiceSoundEffects();
// The channel completion callback of every instance; data is the slot.
void SoundEffectEnded(int channel, std::uint32_t sampleId, MemHandle sample, std::uintptr_t slot);

// Installs the sample and stream sources the player needs on the channel layer.
void InstallSoundSources();
