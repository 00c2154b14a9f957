/*
 * Plays sound effects from packed definitions and checks what reaches the mixer channels. Load
 * supplies the samples and definition handles, a play answers a sound effect handle, and the tests
 * follow that handle to its channel to compare volume, pan, looping and streaming. Two things move
 * a sound on: stepping the clock drives times and envelopes, while Run pulls output until samples
 * end. Changes due to time reach the channel only when ServiceSoundEffects runs.
 */
#include "engine/sound/sound_effects.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sound/sample_format.h"
#include "engine/sound/sound_channels.h"
#include "engine/sound/sound_effect_def.h"
#include "engine/sound/sound_mixer.h"
#include "engine/sound/sound_sources.h"
#include "engine/sound/streamed_sound.h"
#include "engine/sound/tests/sound_player_fixture.h"
#include "platform/audio.h"
#include "platform/testing.h"
#include "tools/fixtures/sound_writer.h"

namespace {

using fixtures::SidSpec;

// A steady non-zero signal. At the default rate, 2205 frames last 0.1 s.
std::vector<std::uint8_t> Aiff(std::size_t frames, std::uint32_t rate = 22050) {
    fixtures::AiffSpec s;
    s.rate = rate;
    s.data = fixtures::BigEndianPcm16(std::vector<std::int16_t>(frames, 3000));
    return fixtures::BuildAiff(s);
}

class SoundEffectsTest : public SoundPlayerTest {
protected:
    // Packs samples 1 (0.1 s) and 2 (2 s) and the definitions; answers each definition's handle.
    std::vector<MemHandle> Load(const std::vector<SidSpec>& specs) {
        std::vector<fixtures::PackedResource> list = {fixtures::MakeResource("AIF", 1, Aiff(2205)),
                                                      fixtures::MakeResource("AIF", 2, Aiff(44100))};
        for (std::size_t i = 0; i < specs.size(); ++i) {
            // Definitions are numbered from 100 in the order of the specs, and every second one is
            // built in the other byte order, so a test with several definitions plays from both.
            list.push_back(fixtures::MakeResource("SID", static_cast<std::uint16_t>(100 + i),
                                                  fixtures::BuildSid(specs[i], i % 2 == 1)));
        }
        EXPECT_NE(Pack("Effects.KVX", list), 0u);
        std::vector<MemHandle> defs;
        for (std::size_t i = 0; i < specs.size(); ++i) {
            defs.push_back(GetSoundEffectDef(static_cast<std::uint16_t>(100 + i)));
            // A fatal assertion cannot be used in a function that returns a value, so a failed
            // load is reported and its 0 is still passed on.
            EXPECT_NE(defs.back(), 0u) << i;
        }
        return defs;
    }

    // Plays `ms` of output and runs the channel service, as the background passes would.
    static void Run(std::uint32_t ms) {
        // 441 stereo frames are 10 ms at 44100 Hz, matching the step of the loop. A duration that
        // is not a multiple of 10 is rounded up: 25 takes three passes.
        std::vector<std::int16_t> out(441 * 2);
        for (std::uint32_t t = 0; t < ms; t += 10) {
            // Output comes first, so the services that follow can notice a sound that ended within
            // this step.
            platform::AudioPull(out.data(), 441);
            RunSoundChannelService();
            ServiceSoundEffects();
        }
    }
};

TEST_F(SoundEffectsTest, LevelAndPanCombineTheCallersAndTheDefinitions) {
    SidSpec a;
    a.sampleId = 2;
    a.volume = 512;
    a.pan = 300;
    const auto defs = Load({a});
    const SoundEffectHandle h = PlaySoundEffect(defs[0], 5, 512, 400);
    ASSERT_NE(h, 0u);
    // The high half counts up from 0x8001 with each play and the low half is the slot.
    EXPECT_EQ(h, (0x8001u << 16) | 0u); // the first handle made
    const int channel = GetSoundEffectChannel(h);
    ASSERT_GE(channel, 0);
    // The two volumes multiply with 1024 as full level: 512 * 512 / 1024 = 256.
    EXPECT_EQ(GetChannelFadeVolume(channel), 256);
    // The pans add up and are then limited: 400 + 300 = 700 becomes 512.
    EXPECT_EQ(GetChannelPan(channel), 512);
    // The getters answer the caller's own values, not the combined ones set on the channel.
    EXPECT_EQ(GetSoundEffectVolume(h), 512);
    EXPECT_EQ(GetSoundEffectPan(h), 400);
    EXPECT_EQ(IsSoundEffectPlaying(h), 1);
    SetSoundEffectVolumePan(h, 1024, -900);
    EXPECT_EQ(GetChannelFadeVolume(channel), 512);
    // -900 + 300 = -600 is limited to -512. Limiting the caller's pan before adding would have
    // given -212.
    EXPECT_EQ(GetChannelPan(channel), -512);
    const SoundEffectHandle second = PlaySoundEffectDefault(defs[0]);
    // The first sound still holds slot 0, so this one takes slot 1.
    EXPECT_EQ(second, (0x8002u << 16) | 1u);
}

TEST_F(SoundEffectsTest, AnEndedSoundsHandleAnswersNeutralValues) {
    SidSpec a;
    a.sampleId = 1;
    a.volume = 700;
    const auto defs = Load({a});
    const SoundEffectHandle h = PlaySoundEffect(defs[0], 0, 600, -100);
    ASSERT_NE(h, 0u);
    platform::testing::StepClock(40);
    EXPECT_EQ(GetSoundEffectTime(h), 40u);
    // Twice the length of the 0.1 s sample, so the sound has ended and been serviced by the time
    // this returns.
    Run(200);
    EXPECT_EQ(IsSoundEffectPlaying(h), 0);
    // Neutral is full volume and centre pan, neither the caller's 600 and -100 nor the
    // definition's 700.
    EXPECT_EQ(GetSoundEffectVolume(h), 1024);
    EXPECT_EQ(GetSoundEffectPan(h), 0);
    EXPECT_EQ(GetSoundEffectChannel(h), -1);
    EXPECT_EQ(GetSoundEffectTime(h), 0u);
    SetSoundEffectVolume(h, 5); // does nothing
    StopSoundEffect(h);
    // The slot is free again, under a new handle.
    const SoundEffectHandle next = PlaySoundEffect(defs[0], 0, 600, 0);
    // The slot is reused but the high half differs, which keeps the old handle from reaching the
    // new sound.
    EXPECT_EQ(next & 0xFFFFu, h & 0xFFFFu);
    EXPECT_NE(next, h);
    StopSoundEffect(next);
    EXPECT_EQ(IsSoundEffectPlaying(next), 0);
    EXPECT_EQ(GetSoundEffectChannel(next), -1);
}

TEST_F(SoundEffectsTest, FlagsChooseThePlay) {
    SidSpec plain;
    plain.sampleId = 2;
    SidSpec looped = plain;
    looped.flags = kSidLooping;
    SidSpec streamed = plain;
    streamed.flags = kSidStreamed;
    SidSpec streamedLooped = plain;
    streamedLooped.flags = kSidStreamed | kSidLooping | kSidStreamLoopMode1;
    const auto defs = Load({plain, looped, streamed, streamedLooped});
    struct Case {
        int def;
        bool looping, streamed;
        // Compared only for streamed plays; the 0 of the other cases is a filler.
        std::uint16_t style;
    } const cases[] = {{0, false, false, 0},
                       {1, true, false, 0},
                       {2, false, true, kStreamNoLoop},
                       {3, true, true, kStreamLoopFromFile}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.def);
        const SoundEffectHandle h = PlaySoundEffectDefault(defs[static_cast<std::size_t>(c.def)]);
        ASSERT_NE(h, 0u);
        const int channel = GetSoundEffectChannel(h);
        EXPECT_EQ(IsSoundEffectLooping(h), c.looping ? 1 : 0);
        EXPECT_EQ(IsChannelStreamed(channel), c.streamed ? 1 : 0);
        // The loop style is read through the channel's stream, so it is asked for only when the
        // channel is streamed.
        if (c.streamed) {
            EXPECT_EQ(GetStreamedSoundLoopStyle(GetSoundChannel(channel).stream), c.style);
        }
        StopSoundEffect(h);
        EXPECT_EQ(GetSoundEffectChannel(h), -1);
    }
    EXPECT_EQ(GetStreamLoopMode(), 0); // put back after the play
}

TEST_F(SoundEffectsTest, MaskAndRateFactorHoldForThePlayOnly) {
    SidSpec a;
    a.sampleId = 2;
    a.channelMask = 0x0004;
    a.rateFactor = 0x8000;
    const auto defs = Load({a});
    const std::uint32_t mask = GetEnabledChannelMask();
    const SoundEffectHandle h = PlaySoundEffectDefault(defs[0]);
    ASSERT_NE(h, 0u);
    // Mask 0x0004 has only bit 2 set, so channel 2 is the one choice.
    EXPECT_EQ(GetSoundEffectChannel(h), 2);
    const MemHandle sample = GetNodeSampleHandle(GetChannelNodeId(2));
    ASSERT_NE(sample, 0u);
    // A factor of 0x10000 leaves the rate as it is, so 0x8000 halves it: 22050 becomes 11025.
    EXPECT_EQ(LockSample(sample)->playbackRate, 11025);
    UnlockSample(sample);
    // The definition's factor and mask are applied through settings shared by all plays, so both
    // must be back at their earlier values afterwards.
    EXPECT_EQ(GetSampleRateFactor(), 0x10000u);
    EXPECT_EQ(GetEnabledChannelMask(), mask);
    // A second play of the same definition finds channel 2 busy at its priority and replaces it.
    const SoundEffectHandle again = PlaySoundEffectDefault(defs[0]);
    ASSERT_NE(again, 0u);
    EXPECT_EQ(GetSoundEffectChannel(h), -1);
    EXPECT_EQ(GetSoundEffectChannel(again), 2);
}

TEST_F(SoundEffectsTest, TheEnvelopeDrivesTheChannelEachPass) {
    SidSpec a;
    a.sampleId = 2;
    a.volume = 0;
    a.envelope = {{1024, 200, 1000}, {0, 0, 1000}};
    a.flags = kSidLooping;
    const auto defs = Load({a});
    const SoundEffectHandle h = PlaySoundEffect(defs[0], 0, 512, 0);
    ASSERT_NE(h, 0u);
    const int channel = GetSoundEffectChannel(h);
    // The envelope starts from the definition's volume of 0, so the sound is silent before the
    // first pass.
    EXPECT_EQ(GetChannelFadeVolume(channel), 0);
    platform::testing::StepClock(500);
    ServiceSoundEffects();
    // Halfway up the first point the envelope is at 512, scaled by the caller's 512 to 256. The
    // pan is halfway to 200.
    EXPECT_EQ(GetChannelFadeVolume(channel), 512 * 512 / 1024);
    EXPECT_EQ(GetChannelPan(channel), 100);
    platform::testing::StepClock(750);
    ServiceSoundEffects();
    // The time is now 1250. The envelope has dropped from 1024 to 768, which the caller's volume
    // scales to 384, and the pan from 200 to 150.
    EXPECT_EQ(GetChannelFadeVolume(channel), 512 * 768 / 1024); // a quarter down the second point
    EXPECT_EQ(GetChannelPan(channel), 150);
    // Far beyond the envelope's 2000. Only the sample loops here, not the envelope, so the last
    // point holds.
    platform::testing::StepClock(5000);
    ServiceSoundEffects();
    EXPECT_EQ(GetChannelFadeVolume(channel), 0);
    EXPECT_EQ(GetChannelPan(channel), 0);
}

TEST_F(SoundEffectsTest, WhatCannotPlayAnswersZero) {
    SidSpec missing;
    // No sample 99 is packed, so the definition loads but its play fails.
    missing.sampleId = 99;
    SidSpec a;
    a.sampleId = 1;
    // An empty mask leaves no channel to play on.
    a.channelMask = 0;
    const auto defs = Load({missing, a});
    EXPECT_EQ(PlaySoundEffectDefault(defs[0]), 0u);
    EXPECT_EQ(PlaySoundEffectDefault(defs[1]), 0u);
    EXPECT_EQ(PlaySoundEffectDefault(0), 0u);
    for (MemHandle def : defs) {
        // A failed play must give back its lock on the definition.
        EXPECT_EQ(MemHandleIsLocked(def), 0);
    }
    // Shaped like the first handle made, but no play has succeeded here, so it matches no sound.
    EXPECT_EQ(GetSoundEffectChannel(0x80010000u), -1);
    EXPECT_EQ(GetSoundEffectVolume(0xFFFFFFFFu), 1024);
}

} // namespace
