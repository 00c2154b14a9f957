/*
 * Reverses the bytes of one 16-bit value, one 32-bit value or two in a row, going through local
 * copies so that neither pointer needs to be aligned.
 */
#include "engine/core/file_tag.h"

#include <cstring>

void CopyReversed16(void* out, const void* in) {
    std::uint8_t b[2];
    std::memcpy(b, in, 2);
    const std::uint8_t r[2] = {b[1], b[0]};
    std::memcpy(out, r, 2);
}

void CopyReversed32(void* out, const void* in) {
    std::uint8_t b[4];
    std::memcpy(b, in, 4);
    const std::uint8_t r[4] = {b[3], b[2], b[1], b[0]};
    std::memcpy(out, r, 4);
}

void CopyReversed32Pair(void* out, const void* in) {
    CopyReversed32(out, in);
    CopyReversed32(static_cast<std::uint8_t*>(out) + 4, static_cast<const std::uint8_t*>(in) + 4);
}
