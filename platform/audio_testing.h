#pragma once

// Test controls of the sound device stand-in: injected failures, the backend choice and a look at
// the buffers.
#include <cstdint>

#include "platform/audio.h"

namespace platform {

enum class AudioFailPoint {
    Create,
    SetCooperativeLevel,
    CreateBuffer,
    Duplicate,
    Lock,
    Play,
    Stop,
    SetPosition,
    SetVolume,
    SetPan,
    SetFrequency,
    SetFormat,
    GetStatus,
};

// No injected failures, the default backend choice (real unless headless), the no-device notice not
// yet given. Buffers and the device the program holds are left alone.
void AudioTestReset();
// The next call at that point answers result.
void AudioTestFailNext(AudioFailPoint point, HRESULT result = DSERR_GENERIC);
// Whether DirectSoundCreate tries SDL even when headless.
void AudioTestTryRealBackend(bool on);
// Buffer objects alive (primary included) and secondary buffers now playing.
std::uint32_t AudioTestLiveBuffers();
std::uint32_t AudioTestPlayingBuffers();

} // namespace platform
