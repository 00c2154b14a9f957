#pragma once

// The mixer's view of the DirectSound device: open and close, and the buffer calls it and the sample
// layer make. Boolean results: 1 success, 0 failure. Only one device object exists.
//
// The device kind says which output is open. The waveOut kind (3) is kept as a number only: the system
// reports no wave output device here and both programs ask for 8 voices, so it never opens.
#include <cstdint>

#include "platform/audio.h"

using DsBuffer = platform::DirectSoundBuffer*;

using SoundDeviceKind = std::uint32_t;
inline constexpr SoundDeviceKind kSoundDeviceNone = 0;
inline constexpr SoundDeviceKind kSoundDeviceWaveOut = 3;
inline constexpr SoundDeviceKind kSoundDeviceDirectSound = 4;

SoundDeviceKind GetSoundDeviceKind();
// Set by the mixer as it opens and closes a device.
void SetSoundDeviceKind(SoundDeviceKind kind);

// 1 on success (also when the device is open already).
int OpenDirectSound(std::uint32_t window, int voices, int channels, int bits, int rate);
// 1 when a device was closed.
int CloseDirectSound();
int IsDirectSoundOpen();

// Streaming buffers carry the frequency, pan and volume controls; all others are static too.
DsBuffer CreateDirectSoundBuffer(std::uint32_t frames, int channels, int bits, int rate, int streaming);
int CreateStaticDirectSoundBuffer(DsBuffer* out, const void* data, std::uint32_t frames, int channels, int bits,
                                  int rate);
DsBuffer DuplicateDirectSoundBuffer(DsBuffer buffer);
// A lost buffer is restored and the lock tried once more.
int LockDirectSoundBuffer(DsBuffer buffer, std::uint32_t offset, std::uint32_t bytes, void** first,
                          std::uint32_t* firstBytes, void** second, std::uint32_t* secondBytes);
int UnlockDirectSoundBuffer(DsBuffer buffer, void* first, std::uint32_t firstBytes, void* second,
                            std::uint32_t secondBytes);
int WriteDirectSoundBuffer(DsBuffer buffer, const void* source, std::uint32_t offset, std::uint32_t bytes);
int ReleaseDirectSoundBuffer(DsBuffer* buffer);
int PlayDirectSoundBuffer(DsBuffer buffer, int loop);
int StopDirectSoundBuffer(DsBuffer buffer);
int PauseDirectSoundBuffer(DsBuffer buffer);
// Plays again, looping when the status says the buffer was looping when it stopped.
int ResumeDirectSoundBuffer(DsBuffer buffer);
int IsDirectSoundBufferPlaying(DsBuffer buffer);
int SetDirectSoundBufferPosition(DsBuffer buffer, std::uint32_t bytes);
int GetDirectSoundBufferPosition(DsBuffer buffer, std::uint32_t* play, std::uint32_t* write);
int SetDirectSoundBufferPan(DsBuffer buffer, std::int32_t pan);
int SetDirectSoundBufferVolume(DsBuffer buffer, std::int32_t volume);
int SetDirectSoundBufferFrequency(DsBuffer buffer, std::uint32_t rate);
