#pragma once

// A SoundSample is a sound ready to play: this header in a zero-filled memory handle plus the
// SampleBuffer holding the data in the device's PCM layout (8-bit unsigned or 16-bit signed
// little-endian, interleaved).
#include <cstdint>

#include "engine/core/memory_handles.h"
#include "engine/sound/sample_buffer.h"

using SampleFormat = std::uint16_t;

struct SoundSample {
    SampleFormat format = 0;
    std::uint16_t framesPerBlock = 1; // 1 for PCM, 64 for IMA4
    std::uint16_t blockSize = 0;      // bytes of one stored block
    std::uint16_t frameSize = 0;      // bytes of one frame in the buffer
    std::uint32_t storedBlocks = 0;
    std::uint32_t frames = 0; // frames in the buffer
    std::uint16_t fileRate = 0;
    std::uint16_t playbackRate = 0;
    std::uint32_t loopStart = 0; // in blocks
    std::uint32_t loopEnd = 0;
    SampleBuffer buffer = 0;
};

// 8 for formats 0-3, 16 for 4-9, 0 above.
int FormatBits(SampleFormat format);
// 1 for even, 2 for odd formats, 0 above 9.
int FormatChannels(SampleFormat format);

// The header's address (null for 0).
SoundSample* LockSample(MemHandle sample);
void UnlockSample(MemHandle sample);
// Frees the buffer and the header and clears the variable; 1 when there was nothing to free, else 0.
int FreeSample(MemHandle* sample);
