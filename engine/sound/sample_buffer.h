#pragma once

// A SampleBuffer is the device-neutral data block of a sample: a device buffer while a device is
// open, else plain memory of frames x channels x ((bits + 7) / 8) bytes. Each buffer keeps the kind it
// was made as, so one made before start-up or freed after shut-down is handled as what it is.
#include <cstdint>

#include "engine/sound/sound_device.h"

// 0 is no buffer.
using SampleBuffer = std::uint32_t;

SampleBuffer CreateSampleBuffer(std::uint32_t frames, int channels, int bits, int rate, int streaming);
// Clears the variable; 1 when there was a buffer.
int FreeSampleBuffer(SampleBuffer* buffer);
// A second buffer over the same data: a device duplicate playing at rate (when non-zero), or one more
// reference to the same memory.
SampleBuffer CloneSampleBuffer(SampleBuffer buffer, std::uint32_t rate);
// The ring from offset for bytes, as two regions; 1 on success.
int LockSampleBuffer(SampleBuffer buffer, std::uint32_t offset, std::uint32_t bytes, void** first,
                     std::uint32_t* firstBytes, void** second, std::uint32_t* secondBytes);
int UnlockSampleBuffer(SampleBuffer buffer, void* first, std::uint32_t firstBytes, void* second,
                       std::uint32_t secondBytes);
int WriteSampleBuffer(SampleBuffer buffer, std::uint32_t offset, std::uint32_t bytes, const void* source);
int FillSampleBuffer(SampleBuffer buffer, std::uint32_t offset, std::uint32_t bytes, std::uint8_t value);

// The kind the buffer was made as (kSoundDeviceNone for plain memory or an unknown buffer).
SoundDeviceKind GetSampleBufferKind(SampleBuffer buffer);
// The device buffer behind a device-kind buffer, else null.
DsBuffer GetSampleBufferDevice(SampleBuffer buffer);
// Bytes of the buffer's data (0 for an unknown buffer).
std::uint32_t GetSampleBufferBytes(SampleBuffer buffer);
// Buffers alive, for leak checks.
std::uint32_t LiveSampleBufferCount();
