#pragma once

// The sound of the MIDI synthesiser, the CD tracks and movies reaches the speakers through one streaming
// buffer each on the mixer's sound device, written a little ahead of the play cursor as the blocks come.
#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t kMediaStreamRate = 44100;
inline constexpr std::uint32_t kMediaStreamFrames = kMediaStreamRate;    // a one-second ring
inline constexpr std::uint32_t kMediaStreamLead = kMediaStreamRate / 10; // written this far ahead
inline constexpr int kMediaStreamCount = 3;

// Hands the media devices' sound to the open sound device (nothing when none is open).
void InstallMediaSound();
// Releases the stream buffers and takes the sound back; before the mixer shuts the device down.
void ShutdownMediaSound();

// The sink's two entries, for tests.
void MediaSoundWrite(int source, const std::int16_t* frames, std::size_t frameCount);
void MediaSoundStop(int source);
// Whether a source's stream buffer is playing.
bool MediaSoundPlaying(int source);
