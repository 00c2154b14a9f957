#pragma once

// Questions about a playing sound-effect instance by its handle. No effect plays until the sound-effect
// player is in the program, so every handle is answered as an invalid one.
#include <cstdint>

// 1 when the effect plays on a looping channel.
std::uint16_t IsSoundEffectLooping(std::uint32_t handle);
// The channel the effect plays on; -1 for an invalid handle.
int GetSoundEffectChannel(std::uint32_t handle);
