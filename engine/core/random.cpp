#include "engine/core/random.h"

#include <utility>

#include "platform/system.h"

namespace {

std::uint32_t gSeed = 1;

// A draw below n for the full u16 range of list counts, which RandomRange's i16 bounds cannot carry;
// it gives the same value as RandomRange (0, n) wherever that one is defined.
std::uint32_t RandomBelow(std::uint32_t n) {
    return n * static_cast<std::uint32_t>(RandomNext()) / 32768u;
}

} // namespace

void SeedRandom() {
    SeedRandomWith(platform::TimeMs());
}

void SeedRandomWith(std::uint32_t seed) {
    gSeed = seed;
}

std::int32_t RandomNext() {
    gSeed = gSeed * 214013u + 2531011u;
    return static_cast<std::int32_t>((gSeed >> 16) & 0x7FFFu);
}

std::int16_t RandomRange(std::int16_t lo, std::int16_t hi) {
    std::int32_t r = RandomNext();
    return static_cast<std::int16_t>(lo + (static_cast<std::int32_t>(hi) - lo) * r / 32768);
}

std::uint16_t ShuffleOrderNext(std::uint16_t* list, std::uint16_t count, std::uint16_t& position) {
    if (list == nullptr || count == 0) {
        return 0;
    }
    position = static_cast<std::uint16_t>(position + 1);
    if (position < count) {
        return list[position];
    }
    ShuffleOrderShuffle(list, count);
    position = 0;
    return list[0];
}

void ShuffleOrderShuffle(std::uint16_t* list, std::uint16_t count) {
    if (list == nullptr || count < 2) {
        return;
    }
    for (std::uint32_t i = count; i >= 2; --i) {
        std::uint32_t j = RandomBelow(i);
        std::swap(list[j], list[i - 1]);
    }
}
