/*
 * Plays sound sequences from packed AIFF resources and checks their order, the gaps, the end
 * callback and early endings. Time moves only when a test steps the clock: each pass steps it by
 * 10 ms, services the channels, then the sequence, and then records which streamed sounds started
 * or ended. The sequence and its callback outlive a test, so both set-up and tear-down stop them.
 */
#include "engine/sound/sound_sequence.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/sound/sound_channels.h"
#include "engine/sound/sound_mixer.h"
#include "engine/sound/tests/sound_player_fixture.h"
#include "platform/system.h"
#include "tools/fixtures/sound_writer.h"

namespace {

// Five more than the 20 a sequence takes, so that the cut can be seen.
constexpr int kIds = 25;

class SoundSequenceTest : public SoundPlayerTest {
protected:
    void SetUp() override {
        SoundPlayerTest::SetUp();
        StopSoundSequence();
        std::vector<fixtures::PackedResource> list;
        for (int id = 1; id <= kIds; ++id) {
            fixtures::AiffSpec a;
            a.rate = 22050;
            // 2205 samples at 22050 Hz last 100 ms. The constant level, 100 times the id, stays
            // far inside 16 bits.
            a.data = fixtures::BigEndianPcm16(std::vector<std::int16_t>(2205, static_cast<std::int16_t>(100 * id)));
            list.push_back(fixtures::MakeResource("AIF", static_cast<std::uint16_t>(id), fixtures::BuildAiff(a)));
        }
        ASSERT_NE(Pack("Sequence.KVX", list), 0u);
        calls = 0;
        callData = 0;
    }
    void TearDown() override {
        // Stopped while the mixer is still open, as the base tear-down shuts it.
        StopSoundSequence();
        SoundPlayerTest::TearDown();
    }

    // The sample id each streamed channel plays, for the ids started as the passes go by, and when each was
    // first seen ended.
    struct Seen {
        std::vector<std::uint32_t> ids;
        std::vector<std::uint32_t> starts;
        std::vector<std::uint32_t> ends;
        int channel = -1;
    };
    static void Watch(Seen& seen) {
        // Ends are noted before starts, so a sound that ends and another that begins in the same
        // pass are both recorded. An end counts only if a pass finds the channel quiet.
        if (seen.channel >= 0 && IsChannelPlaying(seen.channel) == 0) {
            seen.ends.push_back(platform::TimeMs());
            seen.channel = -1;
        }
        for (int c = 0; c < GetSoundChannelCount(); ++c) {
            const SoundChannel& ch = GetSoundChannel(c);
            // The same sound is seen again on each pass and must be listed once, so an id equal to
            // the last one is skipped. Two equal ids in a row would therefore count as one.
            if (ch.inUse != 0 && ch.streamed != 0 && IsChannelPlaying(c) != 0 &&
                (seen.ids.empty() || seen.ids.back() != ch.sampleId)) {
                seen.ids.push_back(ch.sampleId);
                seen.starts.push_back(platform::TimeMs());
                seen.channel = c;
            }
        }
    }
    // Background passes every 10 ms until the sequence ends (at most limit ms).
    static void RunOut(Seen& seen, std::uint32_t limit = 60000) {
        Watch(seen);
        for (std::uint32_t t = 0; t < limit; t += 10) {
            platform::testing::StepClock(10);
            // Channels are serviced before the sequence, so the sequence sees in this pass a sound
            // that has just finished.
            RunSoundChannelService();
            const int running = ServiceSoundSequence();
            Watch(seen);
            if (running == 0) {
                return;
            }
        }
    }

    static inline int calls = 0;
    static inline std::uint32_t callData = 0;
    static void Done(std::uint32_t data) {
        ++calls;
        callData = data;
    }
};

TEST_F(SoundSequenceTest, TwentyOfMoreIdsPlayInTurnAndTheCallbackRunsOnce) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = 1; id <= kIds; ++id) {
        ids.push_back(id);
    }
    EXPECT_EQ(SetSoundSequenceCallback(Done, 77), nullptr);
    ASSERT_EQ(PlaySoundSequence(ids.data(), kIds, 50), 0);
    Seen seen;
    // 20 sounds of 100 ms with 50 ms gaps take about 3 seconds, far below the 60-second limit.
    RunOut(seen);
    std::vector<std::uint32_t> first20(ids.begin(), ids.begin() + kSoundSequenceMax);
    EXPECT_EQ(seen.ids, first20);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(callData, 77u);
    // A finished sequence keeps answering 0 and must not call back again.
    EXPECT_EQ(ServiceSoundSequence(), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(SetSoundSequenceCallback(nullptr, 0), nullptr) << "cleared after its call";
}

TEST_F(SoundSequenceTest, TheGapSeparatesTheSounds) {
    const std::uint32_t ids[] = {1, 2, 3};
    ASSERT_EQ(PlaySoundSequence(ids, 3, 500), 0);
    Seen seen;
    RunOut(seen);
    ASSERT_EQ(seen.ids, (std::vector<std::uint32_t>{1, 2, 3}));
    // The loop reads ends[0] and ends[1] for three starts, so two ends have to be there.
    ASSERT_GE(seen.ends.size(), 2u);
    for (std::size_t i = 1; i < seen.starts.size(); ++i) {
        EXPECT_GE(seen.starts[i] - seen.ends[i - 1], 500u) << i;
        // Starts and ends are seen in 10 ms passes, so the measured gap may be up to two passes
        // longer than 500.
        EXPECT_LE(seen.starts[i] - seen.ends[i - 1], 520u) << i;
    }
}

TEST_F(SoundSequenceTest, ASoundWithoutAChannelEndsTheSequenceUncalled) {
    SetSoundSequenceCallback(Done, 1);
    // With no channel enabled the play call still answers 0, but the sequence is already over and
    // the callback is not run.
    const std::uint32_t saved = SetEnabledChannelMask(0);
    const std::uint32_t ids[] = {1, 2};
    EXPECT_EQ(PlaySoundSequence(ids, 2, 0), 0);
    EXPECT_EQ(ServiceSoundSequence(), 0);
    SetEnabledChannelMask(saved);
    EXPECT_EQ(calls, 0);

    ASSERT_EQ(PlaySoundSequence(ids, 2, 100), 0);
    Seen seen;
    while (seen.ends.empty()) { // the first ends and the gap begins
        // A limit of 10 ms makes this a single pass, so the loop stops as soon as the first end is
        // seen, inside the 100 ms gap.
        RunOut(seen, 10);
    }
    // Taking the channels away during the gap leaves the second sound without one, which must end
    // the sequence without the callback.
    SetEnabledChannelMask(0);
    RunOut(seen);
    SetEnabledChannelMask(saved);
    EXPECT_EQ(seen.ids, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(calls, 0);
}

TEST_F(SoundSequenceTest, StopEndsItAtOnceAndForgetsTheCallback) {
    SetSoundSequenceCallback(Done, 1);
    const std::uint32_t ids[] = {1, 2};
    ASSERT_EQ(PlaySoundSequence(ids, 2, 0), 0);
    EXPECT_EQ(ServiceSoundSequence(), 1);
    StopSoundSequence();
    EXPECT_EQ(AnyChannelPlaying(), 0);
    EXPECT_EQ(ServiceSoundSequence(), 0);
    // The setter returns the callback that was set before; null shows that the stop removed it.
    EXPECT_EQ(SetSoundSequenceCallback(nullptr, 0), nullptr);
    EXPECT_EQ(calls, 0);
}

TEST_F(SoundSequenceTest, NoMixerNoSequence) {
    ShutdownSoundMixer();
    const std::uint32_t ids[] = {1};
    // Without a mixer the play call gives a non-zero answer and leaves nothing to service.
    EXPECT_EQ(PlaySoundSequence(ids, 1, 0), 4);
    EXPECT_EQ(ServiceSoundSequence(), 0);
}

} // namespace
