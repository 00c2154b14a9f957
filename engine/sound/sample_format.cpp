/*
 * Converts stored sample blocks to interleaved PCM and does the sums for block sizes, playback
 * rates, times and 80-bit extended numbers. ConvertBlocks chooses by format between a plain copy,
 * a sign change, a byte swap and IMA4 decoding, which runs DecodeImaPacket once per channel and
 * block. The size functions let a caller work out both areas beforehand. The one piece of shared
 * state is the rate factor, which ScaleRate reads at each call, so changing it does not alter
 * rates already scaled.
 */
#include "engine/sound/sample_format.h"

#include "engine/sound/ima_tables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

std::uint32_t rateFactor = 0x10000;

// Stores the low byte first whatever the host's byte order, and needs no alignment of out.
void PutS16(std::uint8_t* out, int value) {
    const auto v = static_cast<std::uint16_t>(value);
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
}

// One packet of one channel into every `stride`-th frame slot of out (2 bytes each).
void DecodeImaPacket(const std::uint8_t* packet, std::uint8_t* out, std::size_t stride) {
    // The big-endian header holds the predictor in its upper nine bits and the step index in the
    // lower seven: 0x1234 gives predictor 0x1200 and index 52.
    const int head = (packet[0] << 8) | packet[1];
    int predictor = static_cast<std::int16_t>(static_cast<std::uint16_t>(head & 0xFF80));
    // The index has 7 bits but the table 89 entries; a damaged packet must not read past it.
    int index = std::min(head & 0x7F, 88);
    for (int i = 0; i < kIma4FramesPerPacket; ++i) {
        const std::uint8_t byte = packet[2 + i / 2];
        // The low half of each byte comes first in time.
        const int code = (i & 1) ? (byte >> 4) : (byte & 0x0F);
        const int step = kImaStepTable[static_cast<std::size_t>(index)];
        // The shifts add up to about step x (code + 0.5) / 4 for the low three bits, and bit 3 is
        // the sign. With step 16, code 5 gives 2 + 4 + 16 = 22 and code 13 gives -22.
        int diff = step >> 3;
        if (code & 1) {
            diff += step >> 2;
        }
        if (code & 2) {
            diff += step >> 1;
        }
        if (code & 4) {
            diff += step;
        }
        if (code & 8) {
            diff = -diff;
        }
        // The moved index takes effect from the next code on; this one has already used its step.
        // The clamp keeps the table lookup in range.
        index = std::clamp(index + kImaIndexTable[static_cast<std::size_t>(code)], 0, 88);
        predictor = std::clamp(predictor + diff, -32768, 32767);
        PutS16(out + static_cast<std::size_t>(i) * stride, predictor);
    }
}

} // namespace

bool IsImaFormat(SampleFormat format) {
    return format == kFormatIma4Mono || format == kFormatIma4Stereo;
}

std::uint16_t FormatFramesPerBlock(SampleFormat format) {
    // Tested first, since an unknown code would otherwise pass as PCM with one frame per block.
    if (format > kFormatLast) {
        return 0;
    }
    return IsImaFormat(format) ? kIma4FramesPerPacket : 1;
}

std::uint16_t FormatBlockSize(SampleFormat format) {
    if (IsImaFormat(format)) {
        return static_cast<std::uint16_t>(kIma4PacketBytes * FormatChannels(format));
    }
    return FormatFrameSize(format);
}

std::uint16_t FormatFrameSize(SampleFormat format) {
    return static_cast<std::uint16_t>(FormatBits(format) / 8 * FormatChannels(format));
}

// PCM may be converted in place. IMA4 writes 128 bytes per channel for each 34 read, so there the
// two areas must not overlap.
std::uint32_t ConvertBlocks(SampleFormat format, void* destination, const void* source, std::uint32_t blocks) {
    auto* out = static_cast<std::uint8_t*>(destination);
    const auto* in = static_cast<const std::uint8_t*>(source);
    const std::size_t bytes = static_cast<std::size_t>(blocks) * FormatBlockSize(format);
    switch (format) {
    case kFormatU8Mono:
    case kFormatU8Stereo:
    case kFormatS16LeMono:
    case kFormatS16LeStereo:
        std::memmove(out, in, bytes);
        break;
    case kFormatS8Mono:
    case kFormatS8Stereo:
        for (std::size_t i = 0; i < bytes; ++i) {
            // Adding 128 modulo 256 moves the midpoint: -128 becomes 0, 0 becomes 128 and 127
            // becomes 255.
            out[i] = static_cast<std::uint8_t>(in[i] + 128);
        }
        break;
    case kFormatS16BeMono:
    case kFormatS16BeStereo:
        for (std::size_t i = 0; i + 1 < bytes; i += 2) {
            // Saved before the first write, which overwrites it when source and destination are
            // the same.
            const std::uint8_t high = in[i];
            out[i] = in[i + 1];
            out[i + 1] = high;
        }
        break;
    case kFormatIma4Mono:
    case kFormatIma4Stereo: {
        const std::size_t channels = FormatChannels(format);
        const std::size_t frameBytes = 2 * channels;
        for (std::uint32_t b = 0; b < blocks; ++b) {
            const std::uint8_t* packet = in + static_cast<std::size_t>(b) * kIma4PacketBytes * channels;
            std::uint8_t* frames = out + static_cast<std::size_t>(b) * kIma4FramesPerPacket * frameBytes;
            for (std::size_t c = 0; c < channels; ++c) {
                // Each channel starts at its own two-byte slot and steps by whole frames: the
                // second stereo channel fills bytes 2-3, then 6-7.
                DecodeImaPacket(packet + c * kIma4PacketBytes, frames + c * 2, frameBytes);
            }
        }
        break;
    }
    default:
        return 0;
    }
    return blocks * FormatFramesPerBlock(format);
}

std::uint32_t SetSampleRateFactor(std::uint32_t factor) {
    const std::uint32_t previous = rateFactor;
    rateFactor = factor;
    return previous;
}

std::uint32_t GetSampleRateFactor() {
    return rateFactor;
}

std::uint16_t ScaleRate(std::uint32_t rate) {
    // Whole and fractional parts are multiplied apart and only the fraction is rounded. Factor
    // 0x18000 and rate 22051 give 22051 + 11026 = 33077.
    const std::uint64_t high = static_cast<std::uint64_t>(rateFactor >> 16) * rate;
    if (high > 65535) {
        return 65535;
    }
    const std::uint64_t low = (static_cast<std::uint64_t>(rateFactor & 0xFFFF) * rate + 32768) >> 16;
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(high + low, 65535));
}

// Multiplies before dividing to keep precision, then drops the fraction.
std::uint64_t FramesToMs(std::uint64_t frames, std::uint32_t rate) {
    return rate == 0 ? 0 : frames * 1000 / rate;
}

std::uint64_t MsToFrames(std::uint64_t ms, std::uint32_t rate) {
    return ms * rate / 1000;
}

std::uint32_t ExtendedToU32(const std::uint8_t bytes[10], int shift) {
    if (bytes[0] & 0x80) {
        return 0;
    }
    const int exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
    std::uint64_t mantissa = 0;
    for (int i = 2; i < 10; ++i) {
        mantissa = (mantissa << 8) | bytes[i];
    }
    // Must precede the exponent test, or a zero with a large exponent would be answered as too
    // big.
    if (mantissa == 0) {
        return 0;
    }
    // value = mantissa x 2^(exponent - 16383 - 63 + shift)
    const int e = exponent - 16383 - 63 + shift;
    // With its integer bit set the mantissa is at least 2^63, so without a right shift it can't
    // fit 32 bits.
    if (e >= 0) {
        return 0xFFFFFFFFu;
    }
    // Shifting a 64-bit value by 64 or more is undefined in C++, and no integer part would remain.
    if (e <= -64) {
        return 0;
    }
    const std::uint64_t value = mantissa >> -e;
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

void U32ToExtended(std::uint32_t value, std::uint8_t bytes[10], int shift) {
    std::memset(bytes, 0, 10);
    if (value == 0) {
        return;
    }
    // Moves the top set bit to bit 63, where the integer bit belongs. For 44100 lead is 48 and the
    // exponent 16398, so the bytes start 40 0E AC 44; the reader shifts right by 48 to get 44100
    // back.
    const int lead = std::countl_zero(static_cast<std::uint64_t>(value));
    const std::uint64_t mantissa = static_cast<std::uint64_t>(value) << lead;
    const int exponent = 16383 + 63 - lead - shift;
    bytes[0] = static_cast<std::uint8_t>((exponent >> 8) & 0x7F);
    bytes[1] = static_cast<std::uint8_t>(exponent);
    for (int i = 0; i < 8; ++i) {
        bytes[2 + i] = static_cast<std::uint8_t>(mantissa >> (56 - 8 * i));
    }
}
