/*
 * Checks how blocks of stereo samples written to a numbered media stream come out of the sound
 * device. The fixture brings up memory handles, mixer, media sound and CD players in that order
 * and takes them down in reverse. Hand-written blocks show the exact timing, a CD track shows the
 * stream being fed by the services, and a last test writes with the mixer shut down.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/memory_handles.h"
#include "engine/sound/cd_audio.h"
#include "engine/sound/cd_track_player.h"
#include "engine/sound/media_sound.h"
#include "engine/sound/sound_mixer.h"
#include "engine/sound/tests/cd_disc.h"
#include "platform/audio.h"
#include "platform/audio_testing.h"
#include "platform/media.h"
#include "platform/testing.h"

namespace {

class MediaSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::ResetAll();
        platform::testing::SetSteppedClock(1000);
        platform::AudioTestReset();
        ASSERT_EQ(MemHandleInit(200, 100), 1);
        ASSERT_EQ(InitSoundMixer(1, 8, 2, 16, 44100), 0);
        InstallMediaSound();
        CdAudioReset();
        CdPlayersReset();
        InitCdPlayers();
    }
    void TearDown() override {
        CloseAllCdPlayers();
        CdPlayersReset();
        ShutdownMediaSound();
        ShutdownSoundMixer();
        MemHandleShutdown();
        platform::AudioTestReset();
        platform::testing::ResetAll();
    }
};

TEST_F(MediaSoundTest, BlocksPlayALittleAheadOfTheCursorThenSilence) {
    // 2205 frames are 50 ms at the mixer's 44100 Hz.
    std::vector<std::int16_t> block(2205 * 2, 1000);
    MediaSoundWrite(1, block.data(), 2205);
    EXPECT_TRUE(MediaSoundPlaying(1));
    std::vector<std::int16_t> out(8000 * 2);
    platform::AudioPull(out.data(), 8000);
    // Samples are interleaved, so frame n starts at index 2n. The block covers the frames from the
    // lead to the lead + 2204, with silence on either side.
    EXPECT_EQ(out[2 * (kMediaStreamLead - 1)], 0);
    EXPECT_EQ(out[2 * kMediaStreamLead], 1000);
    EXPECT_EQ(out[2 * (kMediaStreamLead + 2204) + 1], 1000);
    EXPECT_EQ(out[2 * (kMediaStreamLead + 2205)], 0);
    // The next block follows on where the last one ended.
    MediaSoundWrite(1, block.data(), 100);
    platform::AudioPull(out.data(), 10);
    MediaSoundStop(1);
    EXPECT_FALSE(MediaSoundPlaying(1));
    platform::AudioPull(out.data(), 8000);
    // At most 10 of the 100 new frames had been pulled, so silence here means that the stop
    // dropped the rest.
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0);
    EXPECT_EQ(platform::AudioTestPlayingBuffers(), 0u);
}

TEST_F(MediaSoundTest, ACdTrackStreamsWhileItPlays) {
    cdtest::Disc disc("GP2", 1, 2, 1000);
    CdPlayer p = OpenCdPlayer();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(PlayCdTrack(p, 1, kCdOneTrack), 1);
    for (int i = 0; i < 5; ++i) {
        platform::testing::StepClock(50);
        platform::AudioService();
        platform::MediaService();
    }
    EXPECT_TRUE(MediaSoundPlaying(1));
    EXPECT_EQ(platform::AudioTestPlayingBuffers(), 1u);
    StopCdPlayer(p);
    EXPECT_FALSE(MediaSoundPlaying(1));
    EXPECT_EQ(platform::AudioTestPlayingBuffers(), 0u);
}

TEST_F(MediaSoundTest, WithoutASoundDeviceTheSoundIsDropped) {
    // TearDown shuts the mixer down again, so the shutdown has to bear a second call.
    ShutdownSoundMixer();
    std::vector<std::int16_t> block(100 * 2, 1000);
    MediaSoundWrite(0, block.data(), 100);
    EXPECT_FALSE(MediaSoundPlaying(0));
}

} // namespace
