#pragma once

// Timed per-channel fades of the fade volume (the level of the sound now playing).
#include <cstdint>

using FadeDoneCallback = void (*)(int channel, int from, int to);
// Called between the steps of a finishing wait; 0 ends the wait early.
using FadePump = int (*)();

inline constexpr std::uint32_t kDefaultFadeMs = 3000;

// 1 (refused) while a fade runs on the channel or when the fade volume is the target already.
int StartChannelFade(int channel, int target, std::uint32_t durationMs, FadeDoneCallback callback);
// 1 while the fade goes on, 0 when it finished (or none runs).
int StepChannelFade(int channel);
// The channels of the mask still fading.
std::uint32_t StepChannelFades(std::uint32_t mask);
int IsChannelFading(int channel);
int IsAnyChannelFading(std::uint32_t mask);
// Step until done (or the pump answers 0, or the fade's time plus 1 s has passed); 0.
int FinishChannelFade(int channel, FadePump pump);
int FinishChannelFades(std::uint32_t mask, FadePump pump);
std::uint32_t GetDefaultFadeTime();
std::uint32_t SetDefaultFadeTime(std::uint32_t ms);
int FadeOutChannel(int channel, FadeDoneCallback callback);
void ResetChannelFades();
