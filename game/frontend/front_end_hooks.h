#pragma once

// What the menu screens ask of the movie player and the sound channels, in one place so that tests can stand
// in for devices they do not have. GetFrontEndHooks starts with the real calls; FrontEndHooksReset puts them
// back.
#include <cstdint>
#include <functional>

#include "engine/display/geometry.h"

struct FrontEndHooks {
    // 1 when the movie started.
    std::function<int(const char* name, const Rect16& rect)> playMovie;
    // Whether the movie has ended or is no longer open.
    std::function<bool()> movieStopped;
    std::function<void()> stopMovie;
    std::function<void()> closeMovie;
    // A sample played by id at a priority and volume; the channel or -1.
    std::function<int(std::uint32_t sampleId, std::int16_t priority, int volume)> playSample;
    std::function<bool()> anyChannelPlaying;
    std::function<void()> serviceChannels;
};
FrontEndHooks& GetFrontEndHooks();
void FrontEndHooksReset();
