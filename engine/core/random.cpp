/*
 * Draws all come from one shared seed, advanced by each RandomNext call, so the order of calls
 * decides who gets which value.
 */
#include "engine/core/random.h"

#include "platform/system.h"

namespace {

std::uint32_t gSeed = 1;

} // namespace

std::uint32_t RandomBelow(std::uint32_t n) {
    // Unsigned 32 bits hold 65535 * 32767. For n 6, the top draw 32767 gives 196602 / 32768 = 5.
    return n * static_cast<std::uint32_t>(RandomNext()) / 32768u;
}

void SeedRandom() {
    SeedRandomWith(platform::TimeMs());
}

void SeedRandomWith(std::uint32_t seed) {
    gSeed = seed;
}

std::int32_t RandomNext() {
    gSeed = gSeed * 214013u + 2531011u;
    // Seed 1 becomes 2745024, giving 41.
    return static_cast<std::int32_t>((gSeed >> 16) & 0x7FFFu);
}

std::int16_t RandomRange(std::int16_t lo, std::int16_t hi) {
    std::int32_t r = RandomNext();
    return static_cast<std::int16_t>(lo + (static_cast<std::int32_t>(hi) - lo) * r / 32768);
}

std::uint16_t ShuffleOrderNext(std::uint16_t* list, std::uint16_t count, std::uint16_t& position) {
    return NextShuffledValue(list, count, position);
}

void ShuffleOrderShuffle(std::uint16_t* list, std::uint16_t count) {
    ShuffleValues(list, count);
}
