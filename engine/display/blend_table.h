#pragma once

// The program-wide table that every translucent draw looks up, one 5-bit colour component at a time:
// entry (level << 10 | background << 5 | foreground) = (background * (32 - level) + foreground *
// (level + 1)) >> 5. Made once at start-up so no blend ever multiplies.
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kBlendTableSize = 32768;

// 1 when the table exists (already made counts); 0 when its memory cannot be had.
std::uint16_t BlendTableCreate();
void BlendTableDestroy();
// The table, or null before BlendTableCreate.
const std::uint8_t* BlendTableGet();

constexpr std::uint16_t BlendTableIndex(unsigned level, unsigned background, unsigned foreground) {
    return static_cast<std::uint16_t>((level & 31) << 10 | (background & 31) << 5 | (foreground & 31));
}
