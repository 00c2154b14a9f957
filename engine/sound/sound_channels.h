#pragma once

// The channel layer: the interface through which the rest of the system plays sounds. A caller asks
// for a sample (by id or by SoundSample handle) with a priority, a volume and a pan; the layer picks a
// channel, plays the sound on the mixer or streams it, keeps one record per channel so that the sound
// can be stopped, paused, faded or queried later, and calls the caller back once when it ends.
// Plays answer the channel used, or -1.
#include <cstdint>

#include "engine/core/memory_handles.h"
#include "engine/sound/sample_buffer.h"
#include "engine/sound/volume_fade.h"

// Called once when the sound of a record ends (runs out, is stopped or fails); the handle is 0 for a
// streamed sound.
using ChannelDoneCallback = void (*)(int channel, std::uint32_t sampleId, MemHandle sample, std::uintptr_t data);

struct SoundChannel {
    std::uint16_t inUse = 0;
    std::uint16_t prepared = 0; // created for a request but not started
    std::uint16_t loop = 0;
    std::uint16_t streamed = 0;
    std::int16_t priority = 0;
    std::uint32_t sampleId = 0;
    std::uint32_t nodeId = 0;
    MemHandle sample = 0;
    std::uint32_t stream = 0;
    ChannelDoneCallback callback = nullptr;
    std::uintptr_t data = 0;
};

inline constexpr std::uint32_t kServiceGateMs = 26;
inline constexpr std::uint32_t kStreamBufferMs = 1000;

// Back to the start state (records empty, masks 0xFFFF, no reservations, streaming off).
void ResetSoundChannels();
const SoundChannel& GetSoundChannel(int channel);

// ---- Service ----

// Runs the pass when 26 ms or more have passed since the last one; 0 otherwise.
int ServiceSoundChannels();
// Streams, ended streamed channels, fades, mixer channels; 0 when entered re-entrantly.
int RunSoundChannelService();

// ---- Playing ----

int PlaySampleHandle(MemHandle sample, std::int16_t priority, int volume, int pan);
int PlaySample(std::uint32_t sampleId, std::int16_t priority, int volume, int pan);
int PlaySampleFile(const char* path, std::int16_t priority, int volume, int pan);
int PlaySampleLooped(std::uint32_t sampleId, std::int16_t priority, int volume, int pan);
int PlaySampleAppended(std::uint32_t sampleId, std::int16_t priority, int volume, int pan);
int PlaySampleStreamed(std::uint32_t sampleId, std::int16_t priority, int volume, int pan);
int PlaySampleStreamedLooped(std::uint32_t sampleId, std::int16_t priority, int volume, int pan);
int PlaySampleStreamedLoopMode(std::uint32_t sampleId, std::uint16_t loopMode, std::int16_t priority, int volume,
                               int pan);
int PlaySampleHandleLooped(MemHandle sample, std::int16_t priority, int volume, int pan);
int PlaySampleHandleAppended(MemHandle sample, std::int16_t priority, int volume, int pan);
// Play, then run the service until the sound ends (at most its length plus 1 s); 0 when it waited, 1
// when no channel was found.
int PlaySampleHandleAndWait(MemHandle sample, std::int16_t priority, int volume, int pan);
int PlaySampleAndWait(std::uint32_t sampleId, std::int16_t priority, int volume, int pan);

// ---- Control ----

int StopChannel(int channel);
int StopChannelSound(int channel);
int PauseChannel(int channel);
int ResumeChannel(int channel);
int IsChannelPaused(int channel);
int IsChannelPlaying(int channel);
int IsChannelLooping(int channel);
int IsChannelStreamed(int channel);
// Without a callback the channel is stopped at the end and its fade volume set back to where it began.
int FadeOutAndStopChannel(int channel, FadeDoneCallback callback);
// 1 when the fade is refused.
int FadeOutAndStopChannelWait(int channel, FadeDoneCallback callback, FadePump pump);
std::uint32_t GetChannelPositionMs(int channel);
int IsStreamingFromDrive(int drive);
std::uint32_t GetChannelNodeId(int channel);
// Ends the record: unreserves a prepared one, destroys its stream, clears every field.
void EndChannel(int channel);

// ---- Mask-wide forms ----

int AnyChannelPlaying();
int StopAllChannels();
int PauseAllChannels();
int ResumeAllChannels();
std::uint32_t StreamedChannelMask();
int StopStreamedChannels();
int PauseStreamedChannels();
int ResumeStreamedChannels();
// Stops the channels of a mask (bit n = channel n), as when an animation script that played on them closes.
void StopChannelsInMask(std::uint16_t mask);
// Enabled channels not in use and not reserved.
std::uint32_t IdleChannelMask();

// ---- Parameters: setters answer the previous value ----

std::uint32_t GetEnabledChannelMask();
std::uint32_t SetEnabledChannelMask(std::uint32_t mask);
std::uint32_t GetAvailableChannelMask();
std::uint16_t GetStreamingFlag();
std::uint16_t SetStreamingFlag(std::uint16_t on);
ChannelDoneCallback GetChannelDoneCallback();
ChannelDoneCallback SetChannelDoneCallback(ChannelDoneCallback callback);
std::uintptr_t GetChannelDoneData();
std::uintptr_t SetChannelDoneData(std::uintptr_t data);

// ---- Reservation ----

// 1 when it was reserved already.
int ReserveSoundChannel(int channel);
// 1 when it had been reserved.
int UnreserveSoundChannel(int channel);
int IsSoundChannelReserved(int channel);

// ---- Picking ----

int PickSoundChannel(std::uint32_t mask, std::int16_t priority);
// Queue on the best channel of the mask; the node id, 0 when none.
std::uint32_t PlaySampleOnMask(std::uint32_t mask, MemHandle sample);
std::uint32_t PlayDataOnMask(std::uint32_t mask, int bits, int channels, int rate, std::uint32_t frames,
                             SampleBuffer buffer);

// ---- Prepared sounds (the request layer's) ----

int PrepareStreamedSound(std::uint32_t sampleId, std::int16_t priority, int volume, int pan);
int StartPreparedSound(int channel);
