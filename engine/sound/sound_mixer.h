#pragma once

// The lowest layer of the sound code: it owns the output device, a pool of 32 nodes (one node = one
// sound queued or playing on a channel) and 16 channel queues, and turns channel volume, pan and
// priority into device settings. Channels are 0..15; the first voice-count of them are used.
// Volumes are 0..1024 (1024 full), pans -512 (left) .. 512 (right), priorities signed 16-bit.
#include <array>
#include <cstdint>

#include "engine/core/memory_handles.h"
#include "engine/sound/sound_sample.h"

inline constexpr int kMixerChannels = 16;
inline constexpr int kSoundNodes = 32;
inline constexpr std::int16_t kNoPriority = -32768;
inline constexpr std::uint16_t kNoChannel = 0xFFFF;
inline constexpr int kFullVolume = 1024;

using SoundNodeState = std::uint32_t;
inline constexpr SoundNodeState kNodeFree = 0;
inline constexpr SoundNodeState kNodeQueued = 1;
inline constexpr SoundNodeState kNodePlaying = 2;
inline constexpr SoundNodeState kNodePaused = 3;
inline constexpr SoundNodeState kNodeEnded = 4;
inline constexpr SoundNodeState kNodeStopped = 5;
inline constexpr SoundNodeState kNodeFailed = 6;

// Called once when a node is released from Ended, Stopped or Failed.
using NodeEndCallback = void (*)(std::uint32_t nodeId, SoundNodeState finalState);

// The next-sound parameters the layers above set before a play; queueing copies them into the node.
struct SoundParams {
    std::uint16_t append = 0;
    std::uint32_t sampleId = 0;
    MemHandle sampleHandle = 0;
    SoundSample* lockedHeader = nullptr;
    std::uint16_t loop = 0;
    std::uint32_t loopStart = 0;
    std::uint32_t loopLength = 0;
    std::uint16_t freeWhenDone = 0;
    std::int16_t priority = 0;
    std::uintptr_t userWordA = 0;
    std::uintptr_t userWordB = 0;
    NodeEndCallback endCallback = nullptr;
};

// ---- Life and focus ----

// voices mixer channels on a primary buffer of channels x bits at rate. 0 on success (and when a
// device is open already); 1 when no device opens.
int InitSoundMixer(std::uint32_t window, int voices, int channels, int bits, int rate);
// 1 when no device was open.
int ShutdownSoundMixer();
int IsSoundMixerReady();
int GetSoundChannelCount();
std::uint32_t GetSoundFocus();
// Only while a device is open; off stops every channel. Answers the previous flag.
int SetSoundEnabled(int on);
void PauseAllSound();
// 1 when the pause count is 0 afterwards, 0 when not ready.
int ResumeAllSound();
int IsSoundPaused();
// 0 when recorded, 1 when no device is ready.
int SetSoundFocus(std::uint32_t window);
void ReleaseSoundFocus(std::uint32_t window);
// Device notices offered by the dispatcher; DirectSound sends none, so 0 (not handled).
int HandleSoundDeviceMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

// Linear volume 0..1023 to hundredths of a dB; the table is built by InitSoundMixer.
const std::array<std::int16_t, 1024>& AttenuationTable();
void BuildAttenuationTable();

// ---- Queueing and control; node id 0 is a failure ----

std::uint32_t MixerPlaySample(int channel, MemHandle sample);
std::uint32_t MixerPlayData(int channel, int bits, int channels, int rate, std::uint32_t frames, SampleBuffer buffer);
// 0 on success, 1 when a device stop failed or the channel is out of range.
int MixerStopChannel(int channel);
int MixerStopNode(std::uint32_t nodeId);
int MixerStopChannelHead(int channel);
int MixerEndNode(std::uint32_t nodeId);
int MixerPauseChannel(int channel);
int MixerResumeChannel(int channel);
void MixerServiceChannel(int channel);
// Restarts an Ended head at frame (the loop restart).
int MixerPlayFrom(int channel, std::uint32_t frame);

int MixerIsChannelBusy(int channel);
int MixerIsChannelFree(int channel);
int MixerIsChannelPaused(int channel);
int MixerCanTakeChannel(int channel, std::int16_t priority);
int MixerIsNodeActive(std::uint32_t nodeId);
int MixerIsNodeLooping(std::uint32_t nodeId);
int MixerIsChannelLooping(int channel);
int MixerIsNodePaused(std::uint32_t nodeId);
// The highest free channel, -1 when none.
int MixerFindFreeChannel();

std::uint16_t GetNodeChannel(std::uint32_t nodeId);
std::uint32_t GetNodeSampleId(std::uint32_t nodeId);
MemHandle GetNodeSampleHandle(std::uint32_t nodeId);
std::uintptr_t GetNodeUserWordA(std::uint32_t nodeId);
std::uintptr_t GetNodeUserWordB(std::uint32_t nodeId);
SoundSample* GetNodeLockedHeader(std::uint32_t nodeId);
SoundNodeState GetNodeState(std::uint32_t nodeId); // kNodeFree for a stale id
std::uint32_t GetNodeLengthMs(std::uint32_t nodeId);
std::uint32_t GetNodePosition(std::uint32_t nodeId);
std::uint32_t GetNodePositionMs(std::uint32_t nodeId);
// The head node of a channel (0 when none).
std::uint32_t GetChannelHeadNode(int channel);
int GetChannelNodeCount(int channel);
int GetFreeNodeCount();

// ---- Channel levels: setters clamp, apply to the device and answer its result (1 for a bad channel) ----

int SetChannelVolume(int channel, int volume);
int GetChannelVolume(int channel);
int SetChannelFadeVolume(int channel, int volume);
int GetChannelFadeVolume(int channel);
int SetChannelPan(int channel, int pan);
int GetChannelPan(int channel);
int SetChannelFadeVolumeAndPan(int channel, int volume, int pan);
// Every used channel's master level at once; the player's sound-volume setting comes through here
// as value x 1024 / 256.
void SetAllChannelVolumes(int volume);
// The player's sound-volume setting (0..256) as every channel's master level.
void SetSoundVolumeSetting(int value);
int SetChannelPriorityBias(int channel, std::int16_t bias);
std::int16_t GetChannelPriorityBias(int channel);
std::int16_t GetChannelPriority(int channel);
std::uint16_t GetChannelResult(int channel);
std::uint16_t SetChannelResult(int channel, std::uint16_t word);
// Sends volume x fade volume / 1024 and pan to the head node's device buffer; 0 when the volume took.
int ApplyChannelLevels(int channel, int level, int pan);
// The device values for a level and a pan.
std::int32_t LevelToAttenuation(int level);
std::int32_t PanToDevicePan(int pan);

// ---- SoundParams: each setter answers the previous value ----

SoundParams& CurrentSoundParams();
std::uint16_t GetSoundAppend();
std::uint16_t SetSoundAppend(std::uint16_t on);
std::uint32_t GetSoundSampleId();
std::uint32_t SetSoundSampleId(std::uint32_t id);
MemHandle GetSoundSampleHandle();
MemHandle SetSoundSampleHandle(MemHandle sample);
SoundSample* GetSoundLockedHeader();
SoundSample* SetSoundLockedHeader(SoundSample* header);
std::uint16_t GetSoundLoop();
std::uint16_t SetSoundLoop(std::uint16_t on);
std::uint32_t GetSoundLoopStart();
std::uint32_t SetSoundLoopStart(std::uint32_t frame);
std::uint32_t GetSoundLoopLength();
std::uint32_t SetSoundLoopLength(std::uint32_t frames);
std::uint16_t GetSoundFreeWhenDone();
std::uint16_t SetSoundFreeWhenDone(std::uint16_t on);
std::int16_t GetSoundPriority();
std::int16_t SetSoundPriority(std::int16_t priority);
std::uintptr_t GetSoundUserWordA();
std::uintptr_t SetSoundUserWordA(std::uintptr_t word);
std::uintptr_t GetSoundUserWordB();
std::uintptr_t SetSoundUserWordB(std::uintptr_t word);
NodeEndCallback GetSoundEndCallback();
NodeEndCallback SetSoundEndCallback(NodeEndCallback callback);
