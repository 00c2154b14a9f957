#pragma once

// Channel masks: bit n is channel n. Operations over sets of mixer channels.
#include <cstdint>

std::uint32_t ChannelBit(int channel);
// The highest set bit among 15..0, -1 when none.
int HighestChannelInMask(std::uint32_t mask);
// Calls fn(channel) from the highest used channel down for each bit set, keeps each answer as the
// channel's result word and answers the mask of channels that answered non-zero.
using ChannelFunction = int (*)(int channel);
std::uint32_t ForEachSoundChannel(std::uint32_t mask, ChannelFunction fn);

std::uint32_t FreeChannelMask(std::uint32_t mask);
std::uint32_t TakeableChannelMask(std::uint32_t mask, std::int16_t priority);
std::uint32_t StopMixerChannels(std::uint32_t mask);
std::uint32_t StopMixerChannelHeads(std::uint32_t mask);
std::uint32_t PauseMixerChannels(std::uint32_t mask);
std::uint32_t ResumeMixerChannels(std::uint32_t mask);
std::uint32_t PausedMixerChannels(std::uint32_t mask);
std::uint32_t BusyMixerChannels(std::uint32_t mask);
