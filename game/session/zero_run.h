#pragma once

// The zero-run codec that shrinks world records on the wire: the input in groups of 8 bytes, each
// group a flag byte (bit 7 for its first byte, down to bit 0) followed by its non-zero bytes.
#include <cstdint>

// Writes only within capacity; answers the bytes the whole output needs (groups + non-zero bytes).
// A buffer of n + n / 8 + 3 bytes always suffices.
std::uint32_t ZeroRunPack(std::uint8_t* dst, std::uint32_t capacity, const std::uint8_t* src, std::uint32_t n);
// Stops as soon as all m source bytes are read, even inside a group, so trailing zeros of the last
// group are not produced (the caller zero-fills). Writes only within capacity; answers the bytes the
// output needs.
std::uint32_t ZeroRunUnpack(std::uint8_t* dst, std::uint32_t capacity, const std::uint8_t* src, std::uint32_t m);
