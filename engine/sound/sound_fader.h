#pragma once

// The sound fader: moves the volume and pan of playing sound-effect instances in a straight line to
// target values over a time. Entry n serves the instance whose handle has slot n, so an instance has at
// most one fade and a new fade of it replaces the old one. Its step runs in every background pass; an
// instance is never stopped by a fade, a fade out leaves it playing at volume 0.
#include <cstdint>

#include "engine/sound/sound_effects.h"

inline constexpr int kSoundFaderEntries = 32;
inline constexpr std::uint32_t kDefaultSoundFadeMs = 3000;

// Called between steps while a fade is waited for (the background services).
using SoundFadePump = void (*)();

// Every entry idle and the default time back at its start (start-up and tests).
void ResetSoundFader();

// 0 when the fade is set; 1 when refused: a handle that names no entry, an entry serving another instance
// that still plays, an instance already at the target, or a fade from volume 0 to volume 0. A duration of 0
// sets the target at once.
int StartSoundFade(SoundEffectHandle handle, int volume, int pan, std::uint32_t durationMs);
// To volume 0 at the instance's pan over the default time.
int FadeOutSoundEffect(SoundEffectHandle handle);
int IsSoundFading(SoundEffectHandle handle);

// One step of the instance's fade: 1 while it runs on, 0 when it has finished or there is none.
int StepSoundFade(SoundEffectHandle handle);
// One step of every entry; non-zero while any fade runs. 0 when entered from inside a step.
int StepSoundFades();
void FinishSoundFade(SoundEffectHandle handle, SoundFadePump pump);
// Steps every entry and runs the pump after each round until no fade runs.
void FinishSoundFades(SoundFadePump pump);

std::uint32_t GetDefaultSoundFadeTime();
// Answers the previous time.
std::uint32_t SetDefaultSoundFadeTime(std::uint32_t ms);
