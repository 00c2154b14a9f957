/*
 * Checks the mixer against a test device: level and pan curves, mixing, looping, pausing,
 * priorities, appended sounds, device failures, the node pool, focus and start-up. A typical test
 * starts a generated sample on a channel, pulls mixed frames or advances time, then compares
 * frames, node states and return codes. Ends reach a callback that appends to one shared list,
 * emptied before each test. Priority, loop and append are shared settings that have to be in place
 * before a sample is played, so tests set them, play, and put them back.
 */
#include "engine/sound/sound_mixer.h"

#include <cmath>
#include <utility>

#include "engine/sound/tests/sound_fixture.h"

namespace {

// Ends in the order they were reported. The callback receives just an id and a state, with no
// context argument, so the list has to be global.
std::vector<std::pair<std::uint32_t, SoundNodeState>> gEnds;

void RecordEnd(std::uint32_t id, SoundNodeState state) {
    gEnds.emplace_back(id, state);
}

class MixerTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        gEnds.clear();
        // Copies the settings after the base set-up, so that tear-down returns to what this test
        // started with.
        saved_ = CurrentSoundParams();
        SetSoundEndCallback(RecordEnd);
    }
    void TearDown() override {
        // The function returns a reference, so this writes the whole set back. It matters when an
        // ASSERT leaves a test early, before the test's own restore has run.
        CurrentSoundParams() = saved_;
        SoundTest::TearDown();
    }
    // Queues a sample the mixer frees when it is done.
    static std::uint32_t Play(int channel, MemHandle sample, std::int16_t priority = 0) {
        // The setters return the previous value, which is put back after the call, so priority and
        // the free flag apply to this one sample. Loop and append are left alone and act as the
        // test set them.
        std::int16_t p = SetSoundPriority(priority);
        std::uint16_t f = SetSoundFreeWhenDone(1);
        std::uint32_t id = MixerPlaySample(channel, sample);
        SetSoundPriority(p);
        SetSoundFreeWhenDone(f);
        return id;
    }
    SoundParams saved_;
};

TEST(AttenuationTest, EachHalvingOfTheVolumeIsSevenDecibels) {
    BuildAttenuationTable();
    // The values follow 700 * log2(volume / 1024) in hundredths of a decibel. 256 is two halvings,
    // -1400; 1 is ten, -7000; 768 gives -290.5, stored as -291. Zero has no logarithm and takes
    // the floor of -10000.
    const std::vector<std::pair<int, int>> cases = {{0, -10000}, {1, -7000},  {64, -2800}, {256, -1400},
                                                    {512, -700}, {768, -291}, {1023, -1}};
    for (auto [volume, centibels] : cases) {
        EXPECT_EQ(AttenuationTable()[volume], centibels) << volume;
    }
    EXPECT_EQ(LevelToAttenuation(1024), 0);
    EXPECT_EQ(LevelToAttenuation(0), -10000);
}

TEST(AttenuationTest, PanSilencesTheOtherSideAtTheEnds) {
    BuildAttenuationTable();
    // Pan runs from -512 to 512 and is held at the ends, so 600 answers like 512. The size of the
    // result is the attenuation of the opposite side: 256 leaves that side half its level, 700,
    // and 1 leaves 511/512 of it, 1.97, rounded to 2.
    const std::vector<std::pair<int, int>> cases = {{-600, -10000}, {-512, -10000}, {-256, -700}, {-1, -2},    {0, 0},
                                                    {1, 2},         {256, 700},     {512, 10000}, {600, 10000}};
    for (auto [pan, device] : cases) {
        EXPECT_EQ(PanToDevicePan(pan), device) << pan;
    }
}

TEST_F(MixerTest, ToneAtFullHalfAndNoLevel) {
    // The device plays -700 cB at half volume: 10^(-700/2000) of the sample.
    const double half = std::pow(10.0, -700.0 / 2000.0);
    // The factor at 512 is about 0.447 and not 0.5, so 10000 comes out near 4467 and -8000 near
    // -3573.
    const std::vector<std::pair<int, double>> cases = {{1024, 1.0}, {512, half}, {0, 0.0}};
    for (auto [volume, gain] : cases) {
        SCOPED_TRACE(volume);
        ASSERT_NE(Play(2, Tone(1000, 10000, -8000)), 0u);
        SetChannelVolume(2, volume);
        std::vector<Frame> mix = Pull(100);
        for (const Frame& f : mix) {
            ASSERT_NEAR(f.left, 10000 * gain, 1.0);
            ASSERT_NEAR(f.right, -8000 * gain, 1.0);
        }
        MixerStopChannel(2);
    }
}

TEST_F(MixerTest, HardLeftAndHardRight) {
    // At a hard pan the far side is at -10000, a factor of 0.00001, so 6000 becomes 0.06 and
    // rounds to 0. The near side stays at 6000, the same as in the centre: panning lowers one side
    // and does not raise the other.
    const std::vector<std::pair<int, Frame>> cases = {{-512, {6000, 0}}, {512, {0, 6000}}, {0, {6000, 6000}}};
    for (auto [pan, expected] : cases) {
        SCOPED_TRACE(pan);
        ASSERT_NE(Play(1, Tone(1000, 6000, 6000)), 0u);
        SetChannelPan(1, pan);
        EXPECT_EQ(Pull(10), std::vector<Frame>(10, expected));
        MixerStopChannel(1);
    }
}

TEST_F(MixerTest, TwoVoicesAreSummedAndClipped) {
    ASSERT_NE(Play(0, Tone(1000, 20000, -20000)), 0u);
    ASSERT_NE(Play(1, Tone(1000, 20000, -20000)), 0u);
    // The sums are 40000 and -40000, which must stop at the 16-bit limits and not wrap round.
    EXPECT_EQ(Pull(5), std::vector<Frame>(5, Frame{32767, -32768}));
    MixerStopChannel(1);
    // With one voice gone the other is back at its full 20000, so the clipping acted on the sum
    // and not on either voice.
    EXPECT_EQ(Pull(5), std::vector<Frame>(5, Frame{20000, -20000}));
}

TEST_F(MixerTest, DoubleRateSkipsEveryOtherFrame) {
    auto ramp = [](int i) { return Frame{std::int16_t(i * 10), std::int16_t(-i * 10)}; };
    // At twice the output rate, output frame i takes source frame 2 * i, so the 400 source frames
    // last 200 output frames.
    ASSERT_NE(Play(0, MakeSample(400, 2, 2 * kRate, ramp)), 0u);
    std::vector<Frame> mix = Pull(150);
    for (int i = 0; i < 150; ++i) {
        ASSERT_EQ(mix[i], ramp(2 * i)) << i;
    }
    // Index 60 of this second pull is output frame 210, which would be source frame 420. The sound
    // ran out at output frame 200, index 50 here.
    EXPECT_EQ(Pull(100)[60], Frame{}) << "the sound ended at frame 400 of the source";
}

TEST_F(MixerTest, LoopCrossesTheBufferEnd) {
    auto ramp = [](int i) { return Frame{std::int16_t(i * 100), std::int16_t(i)}; };
    // The loop flag has to be set before the sample is played. It is restored straight after, so
    // it does not reach later sounds.
    std::uint16_t loop = SetSoundLoop(1);
    std::uint32_t id = Play(3, MakeSample(100, 2, kRate, ramp));
    SetSoundLoop(loop);
    ASSERT_NE(id, 0u);
    // 250 frames pass the end of the 100-frame sample twice, at output frames 100 and 200. Each
    // time the next frame must be source frame 0, without a gap or a repeat.
    std::vector<Frame> mix = Pull(250);
    for (int i = 0; i < 250; ++i) {
        ASSERT_EQ(mix[i], ramp(i % 100)) << i;
    }
    Advance(100);
    EXPECT_EQ(MixerIsNodeActive(id), 1) << "a looping sound plays on";
}

TEST_F(MixerTest, PausedVoiceIsSilentAndResumesWhereItStopped) {
    auto ramp = [](int i) { return Frame{std::int16_t(i), std::int16_t(i)}; };
    std::uint16_t loop = SetSoundLoop(1);
    std::uint32_t id = Play(4, MakeSample(1000, 2, kRate, ramp));
    SetSoundLoop(loop);
    Pull(50);
    EXPECT_EQ(MixerPauseChannel(4), 1);
    EXPECT_EQ(MixerIsNodePaused(id), 1);
    // These 20 silent frames must not move the source position, which is why the first frame after
    // the resume is 50 and not 70.
    EXPECT_EQ(Pull(20), std::vector<Frame>(20, Frame{}));
    EXPECT_EQ(MixerResumeChannel(4), 1);
    EXPECT_EQ(Pull(1)[0], ramp(50));
    // 50 frames before the pause, one after it and these 949 make 1000, the whole sample, so the
    // next frame is the first one again.
    Pull(949);
    EXPECT_EQ(Pull(1)[0], ramp(0)) << "resumed still looping";
}

TEST_F(MixerTest, PriorityDecidesWhoGetsABusyChannel) {
    std::uint32_t first = Play(5, Tone(100000, 1, 1), 5);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(GetChannelPriority(5), 5);

    // A refused play has to leave the running sound untouched: it stays active and no end is
    // reported.
    EXPECT_EQ(Play(5, Tone(1000, 2, 2), 4), 0u) << "a lower priority fails";
    EXPECT_EQ(MixerIsNodeActive(first), 1);
    EXPECT_TRUE(gEnds.empty());

    std::uint32_t second = Play(5, Tone(100000, 3, 3), 5);
    ASSERT_NE(second, 0u) << "an equal priority replaces";
    EXPECT_EQ(MixerIsNodeActive(first), 0);
    // Replacing a sound reports the old one as stopped, not ended, and does so before the play
    // call returns, as no time is advanced in between.
    ASSERT_EQ(gEnds.size(), 1u);
    EXPECT_EQ(gEnds[0], std::make_pair(first, kNodeStopped));

    // This bias is not simply added to the sound's priority of 5, which would give -32763. The
    // channel answers kNoPriority itself, so even a sound at -30000 gets in.
    SetChannelPriorityBias(5, kNoPriority);
    EXPECT_EQ(GetChannelPriority(5), kNoPriority) << "bias -32768: busy but takes anything";
    std::uint32_t third = Play(5, Tone(1000, 4, 4), -30000);
    EXPECT_NE(third, 0u);
    EXPECT_EQ(gEnds.size(), 2u);
    SetChannelPriorityBias(5, 0);
}

TEST_F(MixerTest, AppendedSoundWaitsAndStartsWhenTheFirstEnds) {
    // 441 frames last 10 ms. At priority 9 this sound would keep out the second one, at -5, if
    // that were not appended.
    std::uint32_t first = Play(6, Tone(441, 100, 100), 9);
    std::uint16_t append = SetSoundAppend(1);
    std::uint32_t second = Play(6, Tone(4410, 200, 200), -5);
    SetSoundAppend(append);
    ASSERT_NE(second, 0u) << "append skips the priority test";
    EXPECT_EQ(GetChannelNodeCount(6), 2);
    EXPECT_EQ(GetNodeState(second), kNodeQueued);
    EXPECT_EQ(Pull(1)[0], (Frame{100, 100}));
    // 20 ms is past the end of the first sound but well inside the 100 ms of the second, so the
    // queued node must have been promoted without a further call.
    Advance(20);
    EXPECT_EQ(GetNodeState(first), kNodeFree);
    EXPECT_EQ(GetNodeState(second), kNodePlaying);
    EXPECT_EQ(Pull(1)[0], (Frame{200, 200}));
}

TEST_F(MixerTest, NodeLifecycle) {
    // Natural end: 441 frames are 10 ms.
    std::uint32_t id = Play(0, Tone(441, 1, 1));
    EXPECT_EQ(GetNodeState(id), kNodePlaying);
    EXPECT_EQ(GetNodeLengthMs(id), 10u);
    Advance(5);
    EXPECT_EQ(GetNodeState(id), kNodePlaying);
    // One millisecond of slack allows for the position being worked out from whole frames or
    // device steps.
    EXPECT_NEAR(GetNodePositionMs(id), 5, 1);
    Advance(10);
    ASSERT_EQ(gEnds.size(), 1u);
    EXPECT_EQ(gEnds[0], std::make_pair(id, kNodeEnded));
    EXPECT_EQ(GetNodeChannel(id), kNoChannel) << "a stale id is unknown";
    // Stopping by an id whose sound has already ended answers 0 and must not report a second end.
    EXPECT_EQ(MixerStopNode(id), 0);
    EXPECT_EQ(gEnds.size(), 1u);

    // A device failure at the start: Failed, released, reported once.
    gEnds.clear();
    // Arms one failure for the next device play call. The end is then reported during Play itself,
    // with no time advanced.
    platform::AudioTestFailNext(platform::AudioFailPoint::Play);
    id = Play(1, Tone(441, 1, 1));
    EXPECT_EQ(MixerIsNodeActive(id), 0);
    ASSERT_EQ(gEnds.size(), 1u);
    EXPECT_EQ(gEnds[0], std::make_pair(id, kNodeFailed));
    EXPECT_EQ(MixerIsChannelFree(1), 1);
    // Both the node that ended and the one that failed must be back in the pool.
    EXPECT_EQ(GetFreeNodeCount(), kSoundNodes);
}

TEST_F(MixerTest, ADeviceFailingInTheMiddleOfPlayLeavesTheMixerWorking) {
    using platform::AudioFailPoint;
    struct Case {
        AudioFailPoint point;
        platform::HRESULT result;
    };
    // Each case makes one kind of device call fail once, with a general error or a lost buffer.
    const Case cases[] = {
        {AudioFailPoint::GetStatus, platform::DSERR_GENERIC}, {AudioFailPoint::GetStatus, platform::DSERR_BUFFERLOST},
        {AudioFailPoint::SetVolume, platform::DSERR_GENERIC}, {AudioFailPoint::SetPan, platform::DSERR_BUFFERLOST},
        {AudioFailPoint::Stop, platform::DSERR_GENERIC},      {AudioFailPoint::Lock, platform::DSERR_BUFFERLOST},
        {AudioFailPoint::Play, platform::DSERR_GENERIC}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.point));
        const std::uint32_t id = Play(3, Tone(4410, 100, 100));
        ASSERT_NE(id, 0u);
        Advance(20);
        // The volume change, pan change, time steps and stop that follow are the calls that may
        // run into the armed failure.
        platform::AudioTestFailNext(c.point, c.result);
        SetChannelVolume(3, 512);
        SetChannelPan(3, 100);
        Advance(20);
        MixerStopNode(id);
        // The sound lasts 100 ms, so this wait outlives it even if the failure kept the stop from
        // taking effect.
        Advance(200);
        platform::AudioTestReset(); // a failure none of the calls met is not left for the next sound
        // Whatever the failure did to that sound, the channel comes free and the next one plays out.
        EXPECT_EQ(MixerIsChannelFree(3), 1);
        // What the disturbed sound reported is left open, so its ends are dropped and the next
        // sound is counted from zero.
        gEnds.clear();
        const std::uint32_t next = Play(3, Tone(441, 1, 1));
        ASSERT_NE(next, 0u);
        Advance(50);
        ASSERT_EQ(gEnds.size(), 1u);
        EXPECT_EQ(gEnds[0], std::make_pair(next, kNodeEnded));
        EXPECT_EQ(GetFreeNodeCount(), kSoundNodes);
    }
}

TEST_F(MixerTest, ThirtyThirdNodeFailsAndForeignSlotsAreRefused) {
    // With append on, several sounds can wait on one channel. The 32 nodes spread over 8 channels
    // as 4 each; without it, each equal-priority play would replace the sound before it.
    std::uint16_t append = SetSoundAppend(1);
    std::uint32_t last = 0;
    for (int i = 0; i < kSoundNodes; ++i) {
        last = Play(i % 8, Tone(100000, 1, 1));
        ASSERT_NE(last, 0u) << i;
    }
    EXPECT_EQ(GetFreeNodeCount(), 0);
    // Append is still on, so it is the empty pool that refuses this sound and not its priority.
    EXPECT_EQ(Play(0, Tone(100, 1, 1)), 0u) << "the 33rd fails";
    SetSoundAppend(append);

    // The same serial with a slot byte past the pool.
    for (std::uint32_t slot : {32u, 33u, 255u}) {
        // The low byte of an id is its slot and the rest its serial. Slots run from 0 to 31, so 32
        // is the first one outside the pool, and a lookup must check the range before it indexes.
        std::uint32_t forged = (last & ~0xFFu) | slot;
        EXPECT_EQ(GetNodeChannel(forged), kNoChannel) << slot;
        EXPECT_EQ(MixerIsNodeActive(forged), 0) << slot;
        EXPECT_EQ(MixerStopNode(forged), 0) << slot;
    }
    EXPECT_EQ(MixerIsNodeActive(last), 1);
}

TEST_F(MixerTest, PauseNestsAndResumeWithoutPauseAnswersOne) {
    // The answer is 1 when no pause remains, which includes the case where none was made, and 0
    // while at least one is left.
    EXPECT_EQ(ResumeAllSound(), 1);
    std::uint32_t id = Play(2, Tone(100000, 1, 1));
    PauseAllSound();
    PauseAllSound();
    EXPECT_EQ(MixerIsNodePaused(id), 1);
    EXPECT_EQ(ResumeAllSound(), 0);
    EXPECT_EQ(MixerIsNodePaused(id), 1) << "one resume of two pauses";
    EXPECT_EQ(ResumeAllSound(), 1);
    EXPECT_EQ(GetNodeState(id), kNodePlaying);
    EXPECT_EQ(IsSoundPaused(), 0);
}

TEST_F(MixerTest, FocusReleasePausesAndForgetsTheWindow) {
    EXPECT_EQ(GetSoundFocus(), 1u) << "start-up's window";
    EXPECT_EQ(SetSoundFocus(7), 0);
    std::uint32_t id = Play(0, Tone(100000, 1, 1));
    // Window 9 does not hold the focus, so its release changes nothing and the sound is not
    // paused.
    ReleaseSoundFocus(9);
    EXPECT_EQ(GetSoundFocus(), 7u);
    EXPECT_EQ(IsSoundPaused(), 0);
    // A release by the holder pauses the sound and sets the focus to 0.
    ReleaseSoundFocus(7);
    EXPECT_EQ(GetSoundFocus(), 0u);
    EXPECT_EQ(MixerIsNodePaused(id), 1);
    EXPECT_EQ(SetSoundFocus(7), 0);
    // An answer of 1 shows that the release left no more than one pause to undo.
    EXPECT_EQ(ResumeAllSound(), 1);
    EXPECT_EQ(GetNodeState(id), kNodePlaying);
    EXPECT_EQ(HandleSoundDeviceMessage(957, 0, 0), 0);
}

TEST_F(MixerTest, StartUpOnceAndWithoutADevice) {
    // The fixture has already started the mixer with window 1 and 8 channels. This call answers 0
    // like a success, but its own window 2 and 4 channels must not take effect.
    EXPECT_EQ(InitSoundMixer(2, 4, 1, 8, 22050), 0) << "a second start changes nothing";
    EXPECT_EQ(GetSoundChannelCount(), 8);
    EXPECT_EQ(GetSoundFocus(), 1u);

    EXPECT_EQ(ShutdownSoundMixer(), 0);
    EXPECT_EQ(IsSoundMixerReady(), 0);
    EXPECT_EQ(SetSoundFocus(1), 1);
    EXPECT_EQ(ShutdownSoundMixer(), 1) << "no device";
    // When the device cannot be created, start-up answers 1 and the mixer stays not ready, with no
    // device kind.
    platform::AudioTestFailNext(platform::AudioFailPoint::Create);
    EXPECT_EQ(InitSoundMixer(1, 8, 2, 16, kRate), 1);
    EXPECT_EQ(IsSoundMixerReady(), 0);
    EXPECT_EQ(GetSoundDeviceKind(), kSoundDeviceNone);
    MemHandle sample = Tone(10, 1, 1);
    std::uint16_t f = SetSoundFreeWhenDone(1);
    EXPECT_EQ(MixerPlaySample(0, sample), 0u) << "not ready: refused, and the sample freed";
    SetSoundFreeWhenDone(f);
}

TEST_F(MixerTest, RateZeroAndOutOfRangeChannelsAreRefused) {
    MemHandle sample = Tone(100, 1, 1);
    SoundSample* header = LockSample(sample);
    // The header is changed in the locked memory, which is unlocked again before the mixer gets
    // the handle.
    header->playbackRate = 0;
    UnlockSample(sample);
    EXPECT_EQ(Play(0, sample), 0u);
    // A refused play still frees a sample marked to be freed, so the caller must not free or use
    // the handle after Play, whatever it returned.
    EXPECT_EQ(MemHandleSize(sample), 0u) << "freed once";
    // There are two limits: 8 channels were opened for playing, but channel 8 still accepts a
    // volume. 16 is refused by both calls, as are -1 and 99.
    for (int channel : {-1, 8, 16, 99}) {
        EXPECT_EQ(Play(channel, Tone(100, 1, 1)), 0u) << channel;
        EXPECT_EQ(SetChannelVolume(channel, 5), channel == 8 ? 0 : 1) << channel;
    }
    EXPECT_EQ(GetFreeNodeCount(), kSoundNodes);
}

TEST_F(MixerTest, LevelsReachTheDeviceAsVolumeTimesFade) {
    ASSERT_NE(Play(0, Tone(100000, 10000, 10000)), 0u);
    SetChannelVolume(0, 512);
    // 512 * 512 / 1024 is 256, two halvings of full level, so 10000 comes out near 1995.
    SetChannelFadeVolume(0, 512); // 256 at the device: -14 dB
    double gain = std::pow(10.0, -1400.0 / 2000.0);
    EXPECT_NEAR(Pull(1)[0].left, 10000 * gain, 1.0);
    // The setting is a quarter of the channel scale: 256 becomes 1024 and 128 becomes 512. It
    // replaces the 512 given to channel 0 above and also reaches channel 7, which plays nothing.
    SetSoundVolumeSetting(256);
    EXPECT_EQ(GetChannelVolume(0), 1024);
    SetSoundVolumeSetting(128);
    EXPECT_EQ(GetChannelVolume(7), 512);
}

} // namespace
