/*
 * Forwards sound loading and streaming calls to function pointers held in one shared table, so
 * callers need no knowledge of the modules behind it. Each wrapper first checks that its entry is
 * installed, and those taking a path or a stream handle also answer a null path or handle 0
 * themselves, without reaching the entry. The table is replaced as a whole, never merged.
 */
#include "engine/sound/sound_sources.h"

namespace {
SoundSources gSources;
} // namespace

void SetSoundSources(const SoundSources& sources) {
    // Entries left null in the new table switch off those installed before. A module that supplies
    // only some of them therefore starts from a copy of the current table, changes its own fields
    // and sets it back.
    gSources = sources;
}

const SoundSources& GetSoundSources() {
    return gSources;
}

void ResetSoundSources() {
    gSources = SoundSources{};
}

int SourceIsSampleInMemory(std::uint32_t sampleId) {
    // The id goes through unchecked, 0 included; what counts as a valid id is up to the entry.
    return gSources.isSampleInMemory != nullptr ? gSources.isSampleInMemory(sampleId) : 0;
}

MemHandle SourceLoadSample(std::uint32_t sampleId) {
    return gSources.loadSample != nullptr ? gSources.loadSample(sampleId) : 0;
}

MemHandle SourceLoadSampleFile(const char* path) {
    return gSources.loadSampleFile != nullptr && path != nullptr ? gSources.loadSampleFile(path) : 0;
}

std::uint32_t SourceCreateStream(int channel, std::uint32_t ms, std::uint32_t sampleId) {
    return gSources.createStreamedSound != nullptr ? gSources.createStreamedSound(channel, ms, sampleId) : 0;
}

std::uint32_t SourceCreateStreamFromFile(int channel, std::uint32_t ms, const char* path) {
    return gSources.createStreamedSoundFromFile != nullptr && path != nullptr
               ? gSources.createStreamedSoundFromFile(channel, ms, path)
               : 0;
}

void SourceServiceAllStreams() {
    if (gSources.serviceAllStreams != nullptr) {
        gSources.serviceAllStreams();
    }
}

int SourceBeginStreaming(std::uint32_t stream) {
    // A missing entry answers like a refusal, so a caller needs only one check.
    return gSources.beginStreaming != nullptr && stream != 0 ? gSources.beginStreaming(stream) : 0;
}

int SourceServiceStream(std::uint32_t stream) {
    return gSources.serviceStream != nullptr && stream != 0 ? gSources.serviceStream(stream) : 0;
}

int SourceStopStreaming(std::uint32_t stream) {
    return gSources.stopStreaming != nullptr && stream != 0 ? gSources.stopStreaming(stream) : 0;
}

int SourcePauseStreaming(std::uint32_t stream) {
    return gSources.pauseStreaming != nullptr && stream != 0 ? gSources.pauseStreaming(stream) : 0;
}

int SourceResumeStreaming(std::uint32_t stream) {
    return gSources.resumeStreaming != nullptr && stream != 0 ? gSources.resumeStreaming(stream) : 0;
}

void SourceDestroyStream(std::uint32_t* stream) {
    if (stream == nullptr || *stream == 0) {
        return;
    }
    // Without an entry nothing is destroyed, but the caller's handle is cleared all the same, so
    // it ends up holding no stream either way.
    if (gSources.destroyStream != nullptr) {
        gSources.destroyStream(stream);
    }
    *stream = 0;
}

int SourceIsStreamPlaying(std::uint32_t stream) {
    // With handle 0 or no entries, the playing, pending and paused queries all answer 0, so "not
    // playing" does not imply one of the other two.
    return gSources.isStreamedSoundPlaying != nullptr && stream != 0 ? gSources.isStreamedSoundPlaying(stream) : 0;
}

int SourceIsStreamPending(std::uint32_t stream) {
    return gSources.isStreamedSoundPending != nullptr && stream != 0 ? gSources.isStreamedSoundPending(stream) : 0;
}

int SourceIsStreamPaused(std::uint32_t stream) {
    return gSources.isStreamedSoundPaused != nullptr && stream != 0 ? gSources.isStreamedSoundPaused(stream) : 0;
}

std::uint32_t SourceStreamPositionMs(std::uint32_t stream) {
    return gSources.getStreamedSoundPositionMs != nullptr && stream != 0 ? gSources.getStreamedSoundPositionMs(stream)
                                                                         : 0;
}

std::uint16_t SourceSetStreamLoopMode(std::uint16_t mode) {
    // Without an entry the mode is dropped, not remembered for a module installed later.
    return gSources.setStreamLoopMode != nullptr ? gSources.setStreamLoopMode(mode) : 0;
}

int SourceStreamDrive(std::uint32_t stream) {
    // The fallback is -1 because 0 could be read as a drive number.
    return gSources.streamDrive != nullptr && stream != 0 ? gSources.streamDrive(stream) : -1;
}
