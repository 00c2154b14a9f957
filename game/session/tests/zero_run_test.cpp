/*
 * Checks ZeroRunPack and ZeroRunUnpack with fixed vectors, seeded random round trips and outputs
 * that are too small. In the packed form a flag byte leads each group of up to eight raw bytes,
 * highest bit first: a set bit means that a non-zero byte follows, a clear bit stands for a zero.
 * Both calls return the full length even when it exceeds the capacity, while their writes stay
 * inside it.
 */
#include "game/session/zero_run.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

TEST(ZeroRun, PacksAndUnpacksTheKnownVectors) {
    struct Case {
        Bytes raw;
        Bytes packed;
    };
    // In the first case 0x90 is 1001 0000, so raw bytes 0 and 3 follow it; 0x40 is 0100 0000,
    // which puts 0x09 at raw index 8 + 1 = 9.
    const Case cases[] = {
        {{0x05, 0, 0, 0x07, 0, 0, 0, 0, 0, 0x09}, {0x90, 0x05, 0x07, 0x40, 0x09}},
        {Bytes(8, 0), {0x00}},
        {{}, {}},
        {{1, 2, 3, 4, 5, 6, 7, 8}, {0xFF, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        Bytes out(c.raw.size() + c.raw.size() / 8 + 3, 0xCD);
        std::uint32_t n = ZeroRunPack(out.data(), std::uint32_t(out.size()), c.raw.data(), std::uint32_t(c.raw.size()));
        ASSERT_EQ(n, c.packed.size());
        EXPECT_EQ(Bytes(out.begin(), out.begin() + n), c.packed);

        // Zeroed beforehand, since the unpacked length may fall short of the raw size when the
        // data ends in zeros.
        Bytes back(c.raw.size(), 0);
        std::uint32_t m =
            ZeroRunUnpack(back.data(), std::uint32_t(back.size()), c.packed.data(), std::uint32_t(c.packed.size()));
        EXPECT_LE(m, c.raw.size());
        EXPECT_EQ(back, c.raw);
    }
}

TEST(ZeroRun, RandomDataRoundTripsWithinItsBuffers) {
    std::mt19937 rng(1234);
    const std::uint8_t guard = 0xCD;
    for (int round = 0; round < 300; ++round) {
        std::size_t n = rng() % 300;
        Bytes raw(n);
        for (auto& b : raw) {
            b = rng() % 3 == 0 ? std::uint8_t(rng() % 255 + 1) : 0;
        }
        std::size_t capacity = n + n / 8 + 3;
        // Eight guard bytes lie on each side of the capacity, so a write before or after it shows.
        Bytes packed(capacity + 16, guard);
        std::uint32_t p = ZeroRunPack(packed.data() + 8, std::uint32_t(capacity), raw.data(), std::uint32_t(n));
        ASSERT_LE(p, capacity);
        Bytes unpacked(n + 16, guard);
        std::fill(unpacked.begin() + 8, unpacked.begin() + 8 + std::ptrdiff_t(n), 0);
        ZeroRunUnpack(unpacked.data() + 8, std::uint32_t(n), packed.data() + 8, p);
        EXPECT_EQ(Bytes(unpacked.begin() + 8, unpacked.begin() + 8 + std::ptrdiff_t(n)), raw);
        for (int i = 0; i < 8; ++i) {
            ASSERT_EQ(packed[std::size_t(i)], guard);
            ASSERT_EQ(packed[8 + capacity + std::size_t(i)], guard);
            ASSERT_EQ(unpacked[std::size_t(i)], guard);
            ASSERT_EQ(unpacked[8 + n + std::size_t(i)], guard);
        }
    }
}

TEST(ZeroRun, TooSmallOutputIsWrittenOnlyWithinItsCapacity) {
    const Bytes packed = {0x90, 0x05, 0x07, 0x40, 0x09};
    Bytes out(4 + 4, 0xCD);
    EXPECT_EQ(ZeroRunUnpack(out.data(), 4, packed.data(), std::uint32_t(packed.size())), 10u);
    EXPECT_EQ(out, (Bytes{0x05, 0, 0, 0x07, 0xCD, 0xCD, 0xCD, 0xCD}));

    const Bytes raw = {1, 2, 3, 4, 5, 6, 7, 8};
    Bytes small(3 + 4, 0xCD);
    // One flag byte and eight raw bytes make 9, though only three are written.
    EXPECT_EQ(ZeroRunPack(small.data(), 3, raw.data(), std::uint32_t(raw.size())), 9u);
    EXPECT_EQ(small, (Bytes{0xFF, 1, 2, 0xCD, 0xCD, 0xCD, 0xCD}));
}
