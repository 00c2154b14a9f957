#pragma once

// Sound requests: one pending and one prepared request per channel (slot n is channel n). Commit
// turns pending requests into prepared sounds, start plays them; commit runs before start in a pass.
#include <cstdint>

#include "engine/core/memory_handles.h"
#include "engine/sound/sound_channels.h"

inline constexpr std::uint16_t kRequestLoop = 1;
inline constexpr std::uint16_t kRequestStream = 2;
inline constexpr std::uint16_t kRequestOption = 4;

struct SoundRequest {
    std::uint16_t pending = 0;
    std::int16_t pendingPriority = -32768;
    std::uint32_t pendingSampleId = 0;
    MemHandle pendingSample = 0;
    std::uint16_t pendingLoop = 0;
    std::uint16_t pendingStream = 0;
    ChannelDoneCallback pendingCallback = nullptr;
    std::uintptr_t pendingData = 0;
    std::uint16_t pendingOption = 0; // kept, not acted on
    std::uint32_t preparedSampleId = 0;
    std::uint16_t preparedOwnsSample = 0;
    std::int16_t preparedPriority = -32768;
    MemHandle preparedSample = 0;
    std::uint16_t preparedLoop = 0;
    std::uint16_t preparedStreamed = 0;
    ChannelDoneCallback preparedCallback = nullptr;
    std::uintptr_t preparedData = 0;
    std::uint16_t preparedOption = 0;
};

// 1 when opened (also when open already).
int InitSoundRequests();
void ShutdownSoundRequests();
int SoundRequestsOpen();
const SoundRequest& GetSoundRequest(int slot);
std::uint32_t GetPendingRequestMask();
std::uint32_t GetPreparedRequestMask();

int SetSoundRequest(int slot, MemHandle sample, std::uint16_t flags, std::int16_t priority);
int SetSoundRequestById(int slot, std::uint32_t sampleId, std::uint16_t flags, std::int16_t priority);
// The slot used, or -1.
int RequestSound(MemHandle sample, std::uint16_t flags, std::int16_t priority);
int RequestSoundById(std::uint32_t sampleId, std::uint16_t flags, std::int16_t priority);
int FindRequestSlot(std::int16_t priority);
void ClearSoundRequest(int slot);
void ClearAllSoundRequests();
int CommitSoundRequests();
int CommitSoundRequest(int slot);
int StartSoundRequests();
int StartSoundRequest(int slot);
void StopRequestSound(int slot);
