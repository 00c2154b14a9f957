#pragma once

// The whole sound stack on the silent device with a stepped clock: the mixer open, the channel layer
// with sample loading and streaming installed, and no sound effects playing.
#include <gtest/gtest.h>

#include "engine/sound/sound_channels.h"
#include "engine/sound/sound_effects.h"
#include "engine/sound/sound_mixer.h"
#include "engine/sound/sound_sources.h"
#include "engine/sound/tests/sound_resources.h"
#include "platform/testing.h"

class SoundPlayerTest : public SoundResourceTest {
protected:
    void SetUp() override {
        SoundResourceTest::SetUp();
        platform::testing::SetSteppedClock(10000);
        ASSERT_EQ(InitSoundMixer(1, 8, 2, 16, 44100), 0);
        ResetSoundChannels();
        ResetSoundSources();
        InstallSoundSources();
        ResetSoundEffects();
    }
    void TearDown() override {
        StopAllChannels();
        ResetSoundEffects();
        ShutdownSoundMixer();
        ResetSoundChannels();
        ResetSoundSources();
        platform::testing::UseRealClock();
        SoundResourceTest::TearDown();
    }
};
