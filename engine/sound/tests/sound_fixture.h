#pragma once

// A mixer on the silent device with a stepped clock, and samples built in memory: the tests pull the
// mix offline and compare it with the samples they made.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/memory_handles.h"
#include "engine/sound/sound_channels.h"
#include "engine/sound/sound_mixer.h"
#include "engine/sound/sound_requests.h"
#include "engine/sound/sound_sources.h"
#include "platform/audio.h"
#include "platform/audio_testing.h"
#include "platform/system.h"
#include "platform/testing.h"

inline constexpr int kRate = 44100;

// One frame of 16-bit stereo.
struct Frame {
    std::int16_t left = 0;
    std::int16_t right = 0;
    bool operator==(const Frame&) const = default;
};

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::ResetAll();
        platform::testing::SetSteppedClock(1000);
        platform::AudioTestReset();
        ASSERT_EQ(MemHandleInit(200, 100), 1);
        ResetSoundSources();
        ResetSoundChannels();
        ASSERT_EQ(InitSoundMixer(1, 8, 2, 16, kRate), 0);
    }
    void TearDown() override {
        ShutdownSoundRequests();
        ShutdownSoundMixer();
        ResetSoundChannels();
        ResetSoundSources();
        EXPECT_EQ(LiveSampleBufferCount(), 0u) << "every sample buffer was freed";
        MemHandleShutdown();
        platform::AudioTestReset();
        platform::testing::ResetAll();
    }

    // A 16-bit sample whose frame i is fn(i) (mono: the left value).
    static MemHandle MakeSample(std::uint32_t frames, int channels, int rate, const std::function<Frame(int)>& fn,
                                std::uint32_t sampleId = 0) {
        std::vector<std::int16_t> data;
        for (std::uint32_t i = 0; i < frames; ++i) {
            Frame f = fn(int(i));
            data.push_back(f.left);
            if (channels == 2) {
                data.push_back(f.right);
            }
        }
        MemHandle h = MemHandleAllocFlags(sizeof(SoundSample), kMemZeroFill);
        auto* s = static_cast<SoundSample*>(MemHandleLock(h));
        s->format = channels == 2 ? 5 : 4;
        s->frameSize = std::uint16_t(2 * channels);
        s->blockSize = s->frameSize;
        s->storedBlocks = frames;
        s->frames = frames;
        s->fileRate = std::uint16_t(rate);
        s->playbackRate = std::uint16_t(rate);
        s->loopEnd = frames;
        s->buffer = CreateSampleBuffer(frames, channels, 16, rate, 0);
        EXPECT_NE(s->buffer, 0u);
        EXPECT_EQ(WriteSampleBuffer(s->buffer, 0, std::uint32_t(data.size() * 2), data.data()), 1);
        MemHandleUnlock(h);
        MemHandleSetName(h, "XSND", sampleId);
        return h;
    }

    // A constant stereo tone of frames.
    static MemHandle Tone(std::uint32_t frames, std::int16_t left, std::int16_t right) {
        return MakeSample(frames, 2, kRate, [=](int) { return Frame{left, right}; });
    }

    static std::vector<Frame> Pull(std::uint32_t frames) {
        std::vector<std::int16_t> raw(std::size_t(frames) * 2);
        platform::AudioPull(raw.data(), frames);
        std::vector<Frame> out;
        for (std::uint32_t i = 0; i < frames; ++i) {
            out.push_back(Frame{raw[2 * i], raw[2 * i + 1]});
        }
        return out;
    }

    // Moves the clock on, the silent device's cursors with it, and runs the service pass.
    static void Advance(std::uint32_t ms) {
        platform::testing::StepClock(ms);
        RunSoundChannelService();
    }
};

inline void PrintTo(const Frame& f, std::ostream* os) {
    *os << "(" << f.left << ", " << f.right << ")";
}
