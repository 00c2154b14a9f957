#pragma once

// Where the channel layer gets its sounds: samples loaded by id or from a file, and streamed sounds.
// The sample and streaming modules install their functions here; until they do, loading answers 0,
// a stream cannot be created and nothing streams. A stream is a handle (0 is none).
#include <cstdint>

#include "engine/core/memory_handles.h"

struct SoundSources {
    int (*isSampleInMemory)(std::uint32_t sampleId) = nullptr;
    MemHandle (*loadSample)(std::uint32_t sampleId) = nullptr;
    // Opens the file, reads an AIFF sample from its whole length and closes it.
    MemHandle (*loadSampleFile)(const char* path) = nullptr;

    // A streamed sound for the channel, with a device buffer of ms; 0 when it cannot be made.
    std::uint32_t (*createStreamedSound)(int channel, std::uint32_t ms, std::uint32_t sampleId) = nullptr;
    std::uint32_t (*createStreamedSoundFromFile)(int channel, std::uint32_t ms, const char* path) = nullptr;
    void (*serviceAllStreams)() = nullptr;
    int (*beginStreaming)(std::uint32_t stream) = nullptr;
    int (*serviceStream)(std::uint32_t stream) = nullptr;
    int (*stopStreaming)(std::uint32_t stream) = nullptr;
    int (*pauseStreaming)(std::uint32_t stream) = nullptr;
    int (*resumeStreaming)(std::uint32_t stream) = nullptr;
    void (*destroyStream)(std::uint32_t* stream) = nullptr;
    // Running or waiting for the device / created and not yet begun / paused.
    int (*isStreamedSoundPlaying)(std::uint32_t stream) = nullptr;
    int (*isStreamedSoundPending)(std::uint32_t stream) = nullptr;
    int (*isStreamedSoundPaused)(std::uint32_t stream) = nullptr;
    std::uint32_t (*getStreamedSoundPositionMs)(std::uint32_t stream) = nullptr;
    std::uint16_t (*setStreamLoopMode)(std::uint16_t mode) = nullptr;
    // The drive number of the file the stream reads, -1 when none.
    int (*streamDrive)(std::uint32_t stream) = nullptr;
};

// Missing entries keep their do-nothing answers.
void SetSoundSources(const SoundSources& sources);
const SoundSources& GetSoundSources();
// Back to the do-nothing entries.
void ResetSoundSources();

// Each answers as the installed entry does, or 0 (-1 for the drive) without one.
int SourceIsSampleInMemory(std::uint32_t sampleId);
MemHandle SourceLoadSample(std::uint32_t sampleId);
MemHandle SourceLoadSampleFile(const char* path);
std::uint32_t SourceCreateStream(int channel, std::uint32_t ms, std::uint32_t sampleId);
std::uint32_t SourceCreateStreamFromFile(int channel, std::uint32_t ms, const char* path);
void SourceServiceAllStreams();
int SourceBeginStreaming(std::uint32_t stream);
int SourceServiceStream(std::uint32_t stream);
int SourceStopStreaming(std::uint32_t stream);
int SourcePauseStreaming(std::uint32_t stream);
int SourceResumeStreaming(std::uint32_t stream);
void SourceDestroyStream(std::uint32_t* stream);
int SourceIsStreamPlaying(std::uint32_t stream);
int SourceIsStreamPending(std::uint32_t stream);
int SourceIsStreamPaused(std::uint32_t stream);
std::uint32_t SourceStreamPositionMs(std::uint32_t stream);
std::uint16_t SourceSetStreamLoopMode(std::uint16_t mode);
int SourceStreamDrive(std::uint32_t stream);
