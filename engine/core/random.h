#pragma once

// Random numbers and reshuffling order lists. The generator is our own 15-bit one with the C runtime's
// range (0..32767), so a seed gives the same sequence on every machine and in every build.
#include <cstdint>

inline constexpr std::int32_t kRandomMax = 32767;

// Start-up: seeds from the millisecond clock.
void SeedRandom();
// Tests and replays: a known seed.
void SeedRandomWith(std::uint32_t seed);
// The next value, 0..32767.
std::int32_t RandomNext();

// lo + (hi - lo) * r / 32768 in 16-bit terms: lo .. hi-1 for lo < hi, lo for lo == hi.
std::int16_t RandomRange(std::int16_t lo, std::int16_t hi);

// A caller-owned list of u16 values handed out in shuffled order: position moves on by one and the list
// is reshuffled (and restarts at 0) when it runs out. An empty or missing list answers 0.
std::uint16_t ShuffleOrderNext(std::uint16_t* list, std::uint16_t count, std::uint16_t& position);
// Fisher-Yates; nothing for fewer than two values.
void ShuffleOrderShuffle(std::uint16_t* list, std::uint16_t count);
