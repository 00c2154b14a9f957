/*
 * Checks sample-format arithmetic against literal tables: the sizes of each format, rate scaling,
 * conversion between frames and milliseconds, the 80-bit extended numbers that AIFF files use for
 * rates, and the decoding of PCM and IMA blocks. No sound file is needed, since the packets are
 * built byte by byte in the tests. The rate factor is global to the process, so the test that
 * changes it must leave it at 0x10000. IMA tests build a packet, decode it through ConvertBlocks
 * and compare the joined 16-bit values.
 */
#include "engine/sound/sample_format.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One row of the format table. blockSize counts stored bytes while frameSize counts decoded bytes,
// and the two part ways for IMA: format 9 stores 64 frames in 68 bytes, 34 for each channel, and
// decodes each frame to 4 bytes.
struct FormatCase {
    SampleFormat format;
    std::uint16_t bits, channels;
    bool ima;
    std::uint16_t framesPerBlock, blockSize, frameSize;
};

TEST(SampleFormatTest, TheFormatTable) {
    // The last two rows are numbers past the known formats. The queries answer them with 0 or
    // false, so a caller can use a zero block size as the sign of an unknown format.
    const FormatCase cases[] = {
        {0, 8, 1, false, 1, 1, 1},   {1, 8, 2, false, 1, 2, 2},  {2, 8, 1, false, 1, 1, 1},
        {3, 8, 2, false, 1, 2, 2},   {4, 16, 1, false, 1, 2, 2}, {5, 16, 2, false, 1, 4, 4},
        {6, 16, 1, false, 1, 2, 2},  {7, 16, 2, false, 1, 4, 4}, {8, 16, 1, true, 64, 34, 2},
        {9, 16, 2, true, 64, 68, 4}, {10, 0, 0, false, 0, 0, 0}, {0xFFFF, 0, 0, false, 0, 0, 0},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatBits(c.format), c.bits);
        EXPECT_EQ(FormatChannels(c.format), c.channels);
        EXPECT_EQ(IsImaFormat(c.format), c.ima);
        EXPECT_EQ(FormatFramesPerBlock(c.format), c.framesPerBlock);
        EXPECT_EQ(FormatBlockSize(c.format), c.blockSize);
        EXPECT_EQ(FormatFrameSize(c.format), c.frameSize);
    }
}

TEST(SampleFormatTest, RateFactorScalesRoundsAndSaturates) {
    // The factor is 16.16 fixed point, 0x10000 being 1.0. Half rounds up, so 11025 x 0.5 = 5512.5
    // gives 5513, and results past 16 bits stop at 65535, as 40000 x 2 does. The row with 0x1FFFF
    // has a product above 32 bits, which would wrap to a small rate if it were not computed wider.
    struct Case {
        std::uint32_t factor, rate;
        std::uint16_t scaled;
    } const cases[] = {
        {0x10000, 22050, 22050}, {0x8000, 22050, 11025},  {0x18000, 22050, 33075}, {0x8000, 11025, 5513},
        {0x20000, 40000, 65535}, {0x10000, 65535, 65535}, {0x1FFFF, 40000, 65535}, {0, 44100, 0},
    };
    // The setter returns the factor it replaces, so this also proves that the test starts from
    // 1.0.
    const std::uint32_t saved = SetSampleRateFactor(0x10000);
    EXPECT_EQ(saved, 0x10000u);
    for (const Case& c : cases) {
        SetSampleRateFactor(c.factor);
        EXPECT_EQ(ScaleRate(c.rate), c.scaled) << c.factor << " x " << c.rate;
    }
    // The last row left the factor at 0, which comes back here while 1.0 is restored for the tests
    // that follow.
    EXPECT_EQ(SetSampleRateFactor(0x10000), 0u);
}

TEST(SampleFormatTest, FramesAndMillisecondsDoNotWrapOnLongSounds) {
    EXPECT_EQ(FramesToMs(22050, 22050), 1000u);
    EXPECT_EQ(MsToFrames(1000, 44100), 44100u);
    // 30 minutes at 44100 Hz: frames x 1000 passes 32 bits.
    EXPECT_EQ(FramesToMs(44100ull * 1800, 44100), 1800000u);
    // A rate of 0 gives 0 ms instead of a division by zero.
    EXPECT_EQ(FramesToMs(100, 0), 0u);
}

TEST(SampleFormatTest, ExtendedRatesReadAndWrite) {
    struct Case {
        std::uint32_t value;
        // Two bytes of sign and exponent, biased by 16383, then a 64-bit mantissa with its top bit
        // written out. For 22050 the exponent 0x400D is 14 and the mantissa starts with 0xAC44 =
        // 44100, so the value is 44100 / 2^15 x 2^14. Doubling the rate to 44100 changes the
        // exponent alone.
        std::array<std::uint8_t, 10> bytes;
    } const cases[] = {
        {22050, {0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {44100, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {8000, {0x40, 0x0B, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}},
        {1, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::array<std::uint8_t, 10> out{};
        U32ToExtended(c.value, out.data());
        EXPECT_EQ(out, c.bytes) << c.value;
        EXPECT_EQ(ExtendedToU32(c.bytes.data()), c.value);
    }
    // Values a 32-bit unsigned result cannot hold: 0.5 is cut to 0, a negative number gives 0, and
    // 2^63 is held at the largest value. A fraction is dropped, not rounded.
    const std::uint8_t half[10] = {0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0};
    const std::uint8_t negative[10] = {0xC0, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    const std::uint8_t huge[10] = {0x40, 0x3E, 0x80, 0, 0, 0, 0, 0, 0, 0};
    const std::uint8_t fraction[10] = {0x40, 0x0D, 0xAC, 0x44, 0x80, 0, 0, 0, 0, 0}; // 22050.5
    EXPECT_EQ(ExtendedToU32(half), 0u);
    EXPECT_EQ(ExtendedToU32(negative), 0u);
    EXPECT_EQ(ExtendedToU32(huge), 0xFFFFFFFFu);
    EXPECT_EQ(ExtendedToU32(fraction), 22050u);
    // The shift argument scales both ways.
    std::uint8_t shifted[10];
    // Writing with shift 4 stores 22050 / 16, and reading with the same shift multiplies it back.
    // Read without the shift, the stored 1378.125 is cut to 1378.
    U32ToExtended(22050, shifted, 4);
    EXPECT_EQ(ExtendedToU32(shifted, 4), 22050u);
    EXPECT_EQ(ExtendedToU32(shifted), 22050u >> 4);
}

TEST(SampleFormatTest, PcmConversions) {
    const std::vector<std::uint8_t> in = {0x12, 0x34, 0x80, 0x7F, 0x00, 0xFF};
    // Signed 8-bit input becomes unsigned by flipping the top bit, so 0x12 turns into 0x92 and
    // 0x80 into 0x00. Big-endian 16-bit input has its bytes swapped, and the other two formats are
    // copied as they are.
    struct Case {
        SampleFormat format;
        std::uint32_t blocks, frames;
        std::vector<std::uint8_t> out;
    } const cases[] = {
        {kFormatU8Mono, 6, 6, in},
        {kFormatS8Stereo, 3, 3, {0x92, 0xB4, 0x00, 0xFF, 0x80, 0x7F}},
        {kFormatS16LeStereo, 1, 1, {0x12, 0x34, 0x80, 0x7F}},
        {kFormatS16BeMono, 3, 3, {0x34, 0x12, 0x7F, 0x80, 0xFF, 0x00}},
    };
    for (const Case& c : cases) {
        // The 0xEE filling makes a byte that the converter failed to write show up in the
        // comparison.
        std::vector<std::uint8_t> out(c.out.size(), 0xEE);
        EXPECT_EQ(ConvertBlocks(c.format, out.data(), in.data(), c.blocks), c.frames) << c.format;
        EXPECT_EQ(out, c.out) << c.format;
    }
    std::uint8_t sink[4] = {};
    EXPECT_EQ(ConvertBlocks(10, sink, in.data(), 1), 0u);
}

// Decodes whole blocks and returns 16-bit values, with left and right alternating for stereo.
// Bytes after the last whole block are ignored, and each block must report 64 frames.
std::vector<std::int16_t> DecodeIma(SampleFormat format, const std::vector<std::uint8_t>& packets) {
    const std::uint32_t blocks = static_cast<std::uint32_t>(packets.size() / FormatBlockSize(format));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(blocks) * 64 * FormatFrameSize(format));
    EXPECT_EQ(ConvertBlocks(format, out.data(), packets.data(), blocks), blocks * 64);
    std::vector<std::int16_t> values;
    for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
        // The converter writes the low byte first.
        values.push_back(static_cast<std::int16_t>(out[i] | (out[i + 1] << 8)));
    }
    return values;
}

// Builds one channel's packet: a two-byte header, then 32 bytes of codes. Each byte holds two
// 4-bit codes, which makes the 64 frames.
std::vector<std::uint8_t> Packet(std::uint8_t head0, std::uint8_t head1, std::uint8_t codes) {
    std::vector<std::uint8_t> p(kIma4PacketBytes, codes);
    p[0] = head0;
    p[1] = head1;
    return p;
}

TEST(SampleFormatTest, ImaPacketsDecodeByTheStandardTables) {
    // Predictor 0, index 0, every code 7: steps 7, 16, 34, 73 give +11, +30, +63, +136.
    const auto up = DecodeIma(kFormatIma4Mono, Packet(0x00, 0x00, 0x77));
    ASSERT_EQ(up.size(), 64u);
    EXPECT_EQ((std::vector<std::int16_t>(up.begin(), up.begin() + 4)), (std::vector<std::int16_t>{11, 41, 104, 240}));
    EXPECT_EQ(up.back(), 32767); // clamped
    // Code 15 is the same step downwards; low nibble first.
    const auto mixed = DecodeIma(kFormatIma4Mono, Packet(0x00, 0x00, 0xF7));
    EXPECT_EQ(mixed[0], 11);
    // The first code moved the step from 7 to 16, so code 15 takes off 16 + 8 + 4 + 2 = 30.
    EXPECT_EQ(mixed[1], 11 - 30);
    // The header's low 7 bits are the index: 0x7F is past the table and is held at 88 (step 32767).
    const auto clamped = DecodeIma(kFormatIma4Mono, Packet(0x00, 0x7F, 0x00));
    // Code 0 still moves by an eighth of the step, here 4095.
    EXPECT_EQ(clamped[0], 32767 >> 3);
    // The predictor is the header with its low 7 bits cleared, as a signed value.
    const auto negative = DecodeIma(kFormatIma4Mono, Packet(0xFF, 0x80, 0x08));
    // Header 0xFF80 is predictor -128 with index 0. Code 8 subtracts an eighth of step 7, which is
    // 0 in whole numbers, and the index cannot fall below 0, so the next value stays put too.
    EXPECT_EQ(negative[0], -128 - 0);
    EXPECT_EQ(negative[1], -128);
}

TEST(SampleFormatTest, StereoImaBlocksAreLeftThenRightInterleaved) {
    const std::vector<std::uint8_t> left = Packet(0x00, 0x00, 0x77);
    // Code 15 throughout mirrors the left channel's code 7, so a swap of the channels would flip
    // the signs below.
    const std::vector<std::uint8_t> right = Packet(0x00, 0x00, 0xFF);
    std::vector<std::uint8_t> block(left);
    block.resize(2 * kIma4PacketBytes);
    std::copy(right.begin(), right.end(), block.begin() + kIma4PacketBytes);
    const auto frames = DecodeIma(kFormatIma4Stereo, block);
    ASSERT_EQ(frames.size(), 128u);
    EXPECT_EQ(frames[0], 11);
    EXPECT_EQ(frames[1], -11);
    EXPECT_EQ(frames[2], 41);
    EXPECT_EQ(frames[3], -41);
}

} // namespace
