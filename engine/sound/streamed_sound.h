#pragma once

// Streamed sound: a long AIFF sample read chunk by chunk from its resource file (or a file of its own),
// converted to the device layout and fed to one mixer channel. The channel plays one looping device
// buffer of two halves; while one half plays, the other is refilled with the next chunk, so reading
// keeps ahead of the device. Looping sounds replay their loop section without a gap, either from a
// copy kept in memory (style 1, then 2) or by reading the file again from the loop start (style 3).
//
// A stream is named by a handle (0 none). The channel layer creates, begins, services, pauses and
// destroys streams through its sound sources; InstallStreamSources puts these functions there.
#include <cstdint>

#include "engine/sound/sound_sample.h"

// Loop styles.
inline constexpr std::uint16_t kStreamNoLoop = 0;
inline constexpr std::uint16_t kStreamLoopFromMemory = 1;
inline constexpr std::uint16_t kStreamLoopInMemory = 2; // style 1 once the loop section is held
inline constexpr std::uint16_t kStreamLoopFromFile = 3;

// Reading pace for file sources: bytes per second the source is assumed to give.
inline constexpr std::uint32_t kStreamReadRate = 230000;

// Messages of a stream's handler, numbered as the program's streams number them.
enum StreamMessage : int {
    kStreamCreated = 2,
    kStreamBegin = 3,
    kStreamPause = 4,
    kStreamResume = 5,
    kStreamReadChunk = 6,
    kStreamService = 7,
    kStreamStop = 10,
    kStreamDestroy = 11,
    kStreamHandOver = 16,
};

// The buffer sizes of a stream, from its header, its buffer time and its loop style.
struct StreamSizing {
    std::uint32_t chunkBlocks = 0;
    std::uint32_t bufferBlocks = 0;
    std::uint32_t chunkBytes = 0;       // stored bytes read per chunk
    std::uint32_t readBufferBytes = 0;  // stored bytes the read buffer holds
    std::uint32_t decodedBytes = 0;     // IMA4: the decoded-data buffer; PCM uses the read buffer
    std::uint32_t deviceChunkBytes = 0; // one device half
    std::uint32_t halfFrames = 0;
};
StreamSizing ComputeStreamSizing(const SoundSample& header, std::uint32_t ms, std::uint16_t loopStyle);

// The loop style for the channel layer's loop parameter and the stream loop mode.
std::uint16_t StreamLoopStyle(bool loop, std::uint16_t loopMode);

// 0 when the sample cannot be streamed (no 'AIF' resource to read directly, a bad header, no device).
std::uint32_t CreateStreamedSound(int channel, std::uint32_t ms, std::uint32_t sampleId);
// The same for an AIFF file opened by name; the stream owns the file.
std::uint32_t CreateStreamedSoundFromFile(int channel, std::uint32_t ms, const char* path);

std::uint16_t SetStreamLoopMode(std::uint16_t mode);
std::uint16_t GetStreamLoopMode();
// Answers the previous priority; 0x8000 for an unknown stream.
std::int16_t SetStreamedSoundPriority(std::uint32_t stream, std::int16_t priority);

int BeginStreamedSound(std::uint32_t stream);
int ServiceStreamedSound(std::uint32_t stream);
void ServiceAllStreamedSounds();
int StopStreamedSound(std::uint32_t stream);
int PauseStreamedSound(std::uint32_t stream);
int ResumeStreamedSound(std::uint32_t stream);
void DestroyStreamedSound(std::uint32_t* stream);

int IsStreamedSoundPlaying(std::uint32_t stream);
int IsStreamedSoundPending(std::uint32_t stream);
int IsStreamedSoundPaused(std::uint32_t stream);
std::uint32_t GetStreamedSoundPositionMs(std::uint32_t stream);
std::uint16_t GetStreamedSoundLoopStyle(std::uint32_t stream);
StreamSizing GetStreamedSoundSizing(std::uint32_t stream);
std::uint32_t StreamedSoundCount();

// The stream's handler: carries out one message; 0 for failure.
int StreamedSoundHandler(std::uint32_t stream, int message);

void InstallStreamSources();
