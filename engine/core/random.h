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

// A draw below n for the full u16 range of list counts, which RandomRange's i16 bounds cannot carry;
// it gives the same value as RandomRange (0, n) wherever that one is defined.
std::uint32_t RandomBelow(std::uint32_t n);

// Fisher-Yates over a caller's values; nothing for fewer than two.
template <class T> void ShuffleValues(T* list, std::uint16_t count) {
    if (list == nullptr || count < 2) {
        return;
    }
    for (std::uint32_t i = count; i >= 2; --i) {
        const std::uint32_t j = RandomBelow(i);
        const T held = list[j];
        list[j] = list[i - 1];
        list[i - 1] = held;
    }
}

// A caller-owned list of values handed out in shuffled order: position moves on by one and the list is
// reshuffled (and restarts at 0) when it runs out. An empty or missing list answers 0.
template <class T> T NextShuffledValue(T* list, std::uint16_t count, std::uint16_t& position) {
    if (list == nullptr || count == 0) {
        return 0;
    }
    // In 32 bits: a position at the top of the u16 range must not wrap round to 0 and skip the shuffle.
    const std::uint32_t next = position + 1u;
    if (next < count) {
        position = static_cast<std::uint16_t>(next);
        return list[next];
    }
    ShuffleValues(list, count);
    position = 0;
    return list[0];
}

// The two over a list of u16 values.
std::uint16_t ShuffleOrderNext(std::uint16_t* list, std::uint16_t count, std::uint16_t& position);
void ShuffleOrderShuffle(std::uint16_t* list, std::uint16_t count);
