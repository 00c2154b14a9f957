#pragma once

// The stored layouts a sample may come in, and the conversion of stored blocks into the device's PCM
// layout (8-bit unsigned or 16-bit signed little-endian, interleaved). Also the playback-rate factor that
// every newly loaded or cloned sample is scaled by, and the 80-bit extended numbers AIFF keeps its rate in.
#include <cstdint>

#include "engine/sound/sound_sample.h"

inline constexpr SampleFormat kFormatU8Mono = 0;
inline constexpr SampleFormat kFormatU8Stereo = 1;
inline constexpr SampleFormat kFormatS8Mono = 2;
inline constexpr SampleFormat kFormatS8Stereo = 3;
inline constexpr SampleFormat kFormatS16LeMono = 4;
inline constexpr SampleFormat kFormatS16LeStereo = 5;
inline constexpr SampleFormat kFormatS16BeMono = 6;
inline constexpr SampleFormat kFormatS16BeStereo = 7;
inline constexpr SampleFormat kFormatIma4Mono = 8;
inline constexpr SampleFormat kFormatIma4Stereo = 9;
inline constexpr SampleFormat kFormatLast = 9;

// One IMA4 packet per channel: two header bytes and 32 bytes of 64 four-bit codes.
inline constexpr std::uint16_t kIma4PacketBytes = 34;
inline constexpr std::uint16_t kIma4FramesPerPacket = 64;

// FormatBits and FormatChannels are with the sample header.
bool IsImaFormat(SampleFormat format);
// Frames one stored block gives (1 for PCM, 64 for IMA4), the stored bytes of one block, and the bytes
// of one frame in the buffer; 0 for unknown codes.
std::uint16_t FormatFramesPerBlock(SampleFormat format);
std::uint16_t FormatBlockSize(SampleFormat format);
std::uint16_t FormatFrameSize(SampleFormat format);

// Converts `blocks` stored blocks from source into buffer frames at destination; answers the frames
// written (0 for an unknown format). Both areas must hold the whole count.
std::uint32_t ConvertBlocks(SampleFormat format, void* destination, const void* source, std::uint32_t blocks);
inline std::uint32_t ConvertBlocks(const SoundSample& header, void* destination, const void* source,
                                   std::uint32_t blocks) {
    return ConvertBlocks(header.format, destination, source, blocks);
}

// 16.16 fixed point, 0x10000 = the sample's own rate. Answers the previous factor.
std::uint32_t SetSampleRateFactor(std::uint32_t factor);
std::uint32_t GetSampleRateFactor();
// The rate scaled by the current factor, rounded, at most 65535.
std::uint16_t ScaleRate(std::uint32_t rate);

// 64-bit so that long sounds at high rates do not wrap; a rate of 0 gives 0.
std::uint64_t FramesToMs(std::uint64_t frames, std::uint32_t rate);
std::uint64_t MsToFrames(std::uint64_t ms, std::uint32_t rate);

// 80-bit IEEE extended (big-endian: sign and 15-bit exponent, 64-bit mantissa with its integer bit) to
// and from an unsigned integer scaled by 2^shift. The reader truncates, gives 0 for negative or
// fractional-only values and 0xFFFFFFFF when the value does not fit.
std::uint32_t ExtendedToU32(const std::uint8_t bytes[10], int shift = 0);
void U32ToExtended(std::uint32_t value, std::uint8_t bytes[10], int shift = 0);
