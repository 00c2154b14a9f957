/*
 * Packs bytes by dropping the zeros behind one flag byte per group, and unpacks them again. Both
 * directions keep counting past capacity, so an answer above it tells the caller that the output
 * was cut.
 */
#include "game/session/zero_run.h"

std::uint32_t ZeroRunPack(std::uint8_t* dst, std::uint32_t capacity, const std::uint8_t* src, std::uint32_t n) {
    std::uint32_t out = 0;
    auto put = [&](std::uint8_t byte) {
        if (out < capacity) {
            dst[out] = byte;
        }
        ++out;
    };
    for (std::uint32_t group = 0; group < n; group += 8) {
        std::uint32_t flagAt = out;
        std::uint8_t flag = 0;
        put(0);
        for (std::uint32_t i = 0; i < 8 && group + i < n; ++i) {
            if (src[group + i] != 0) {
                // Input 5, 0, 7 sets 0x80 and 0x20, giving A0 05 07.
                flag = std::uint8_t(flag | (0x80 >> i));
                put(src[group + i]);
            }
        }
        // The flag is complete only after its group, so it replaces the 0 put earlier.
        if (flagAt < capacity) {
            dst[flagAt] = flag;
        }
    }
    return out;
}

std::uint32_t ZeroRunUnpack(std::uint8_t* dst, std::uint32_t capacity, const std::uint8_t* src, std::uint32_t m) {
    std::uint32_t out = 0;
    std::uint32_t in = 0;
    while (in < m) {
        std::uint8_t flag = src[in++];
        for (int bit = 7; bit >= 0 && in < m; --bit) {
            std::uint8_t byte = 0;
            if ((flag & (1u << bit)) != 0) {
                byte = src[in++];
            }
            if (out < capacity) {
                dst[out] = byte;
            }
            ++out;
        }
    }
    return out;
}
