/*
 * Exercises the channel layer from choosing a channel to the done callback, with fake streams in
 * place of real ones and time moved on by the tests. A play takes a channel by mask and priority,
 * and the sound's end, stop or replacement must then be reported exactly once. The callbacks
 * append to gDone, which the tests count. Settings such as priority, looping, free-when-done and
 * the enabled mask are global and apply to the plays that follow, so the order of setting and
 * playing matters. SetUp starts each test with empty records and fresh fakes.
 */
#include "engine/sound/sound_channels.h"

#include <map>

#include "engine/sound/channel_mask.h"
#include "engine/sound/tests/sound_fixture.h"

namespace {

// The arguments of one done callback as they arrived. sample is 0 for a streamed sound, which has
// no loaded sample.
struct Done {
    int channel;
    std::uint32_t sampleId;
    MemHandle sample;
    std::uintptr_t data;
};
std::vector<Done> gDone;

void RecordDone(int channel, std::uint32_t sampleId, MemHandle sample, std::uintptr_t data) {
    gDone.push_back({channel, sampleId, sample, data});
}

// Streams the test drives: created pending, running once begun, ended when the test runs them dry.
enum class StreamState { Pending, Running, Paused, Ended };
// State shared by the fake stream functions, keyed by stream handle. Handles start at 1 because 0
// means that no stream could be made.
struct FakeStreams {
    std::map<std::uint32_t, StreamState> states;
    std::map<std::uint32_t, int> drive;
    std::uint32_t next = 1;
    int services = 0;
    int destroyed = 0;
};
FakeStreams gStreams;

// Builds the function table the channel layer calls for streams. The lambdas capture nothing, so
// they reach their state through gStreams.
SoundSources FakeSources() {
    SoundSources s;
    s.createStreamedSound = [](int, std::uint32_t, std::uint32_t id) -> std::uint32_t {
        if (id == 666) {
            return 0; // a sample that cannot be streamed
        }
        std::uint32_t h = gStreams.next++;
        gStreams.states[h] = StreamState::Pending;
        // The last digit of the sample id serves as the drive, so id 4321 streams from drive 1.
        gStreams.drive[h] = int(id % 10);
        return h;
    };
    s.serviceAllStreams = [] { ++gStreams.services; };
    s.beginStreaming = [](std::uint32_t h) {
        gStreams.states[h] = StreamState::Running;
        return 1;
    };
    // Does nothing, so a fake stream never runs dry by itself: it ends when it is stopped or when
    // a test sets its state.
    s.serviceStream = [](std::uint32_t) { return 1; };
    s.stopStreaming = [](std::uint32_t h) {
        gStreams.states[h] = StreamState::Ended;
        return 1;
    };
    s.pauseStreaming = [](std::uint32_t h) {
        gStreams.states[h] = StreamState::Paused;
        return 1;
    };
    s.resumeStreaming = [](std::uint32_t h) {
        gStreams.states[h] = StreamState::Running;
        return 1;
    };
    // Clears the caller's handle as well as the entry, so a destroyed stream cannot be reached
    // through it again.
    s.destroyStream = [](std::uint32_t* h) {
        gStreams.states.erase(*h);
        ++gStreams.destroyed;
        *h = 0;
    };
    s.isStreamedSoundPlaying = [](std::uint32_t h) { return gStreams.states[h] == StreamState::Running ? 1 : 0; };
    s.isStreamedSoundPending = [](std::uint32_t h) { return gStreams.states[h] == StreamState::Pending ? 1 : 0; };
    s.isStreamedSoundPaused = [](std::uint32_t h) { return gStreams.states[h] == StreamState::Paused ? 1 : 0; };
    s.streamDrive = [](std::uint32_t h) { return gStreams.drive[h]; };
    return s;
}

class ChannelTest : public SoundTest {
protected:
    // The base fixture sets up first, and the fakes and the recording callback are then put in
    // place. The value 77 must come back as the data of each callback.
    void SetUp() override {
        SoundTest::SetUp();
        gDone.clear();
        gStreams = FakeStreams{};
        SetSoundSources(FakeSources());
        SetChannelDoneCallback(RecordDone);
        SetChannelDoneData(77);
    }
    // A sound that lasts ms.
    static MemHandle Lasting(std::uint32_t ms) { return Tone(std::uint32_t(std::uint64_t(kRate) * ms / 1000), 9, 9); }
};

TEST_F(ChannelTest, ServiceRunsOnlyAfter26MsAcrossTheClockWrap) {
    // Starts 16 ms before the 32-bit clock wraps. The first call runs at once, and the next run
    // comes 10 + 15 + 1 = 26 ms later, when the clock reads 10. Only an unsigned difference gives
    // the right elapsed time there. The last two steps show that 25 ms is too early and 51 ms is
    // enough.
    platform::testing::SetSteppedClock(0xFFFFFFF0u);
    const std::vector<std::pair<std::uint32_t, int>> steps = {{0, 1}, {10, 0}, {15, 0}, {1, 1}, {25, 0}, {26, 1}};
    for (auto [ms, ran] : steps) {
        platform::testing::StepClock(ms);
        int before = gStreams.services;
        ServiceSoundChannels();
        EXPECT_EQ(gStreams.services - before, ran) << "at " << platform::TimeMs();
    }
}

// Channels to occupy beforehand, then one request. An expected value of -1 means that no channel
// may be taken.
struct PickCase {
    const char* name;
    std::vector<std::pair<int, std::int16_t>> busy; // channel, priority
    std::uint32_t mask;
    std::int16_t priority;
    int expected;
};

TEST_F(ChannelTest, PickTakesTheHighestFreeElseTheLowestTakeable) {
    const std::vector<PickCase> cases = {
        {"all free: the highest", {}, 0xFF, 0, 7},
        {"highest free in the mask", {{7, 1}}, 0xFF, 0, 6},
        {"lower priority cannot take", {{0, 5}, {1, 5}}, 0x03, 4, -1},
        {"equal takes the highest of equals", {{0, 5}, {1, 5}}, 0x03, 5, 1},
        {"the lowest busy one", {{0, 2}, {1, 5}, {2, 3}}, 0x07, 9, 0},
        {"outside the used channels", {}, 0xFF00, 0, -1},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto [channel, priority] : c.busy) {
            // Priority and ownership are read from the global settings when the sound starts, so
            // they are set just before the play and put back after it.
            std::int16_t p = SetSoundPriority(priority);
            std::uint16_t f = SetSoundFreeWhenDone(1);
            ASSERT_NE(MixerPlaySample(channel, Lasting(1000)), 0u);
            SetSoundPriority(p);
            SetSoundFreeWhenDone(f);
        }
        EXPECT_EQ(PickSoundChannel(c.mask, c.priority), c.expected);
        // Empties the channels for the next case. The mixer owns these samples and frees them.
        StopMixerChannels(0xFFFF);
    }
}

TEST_F(ChannelTest, PlaysReplaceTheLowestAndFailBelowIt) {
    SetSoundFreeWhenDone(1);
    for (int i = 0; i < 8; ++i) {
        // Free channels are handed out from the top, so the eight plays land on 7 down to 0.
        ASSERT_EQ(PlaySampleHandle(Lasting(1000), 5, 1024, 0), 7 - i);
    }
    MemHandle extra = Lasting(1000);
    // The same handle is refused twice to show who owns it after a failed play: the caller with
    // the setting at 0, the mixer with 1.
    SetSoundFreeWhenDone(0);
    EXPECT_EQ(PlaySampleHandle(extra, 4, 1024, 0), -1);
    EXPECT_NE(MemHandleSize(extra), 0u) << "not owned: the caller keeps it";
    SetSoundFreeWhenDone(1);
    EXPECT_EQ(PlaySampleHandle(extra, 4, 1024, 0), -1);
    EXPECT_EQ(MemHandleSize(extra), 0u) << "owned: freed on the failure";
    EXPECT_TRUE(gDone.empty());
    // Equal priority is enough to replace a sound, and among equals the highest channel is chosen.
    EXPECT_EQ(PlaySampleHandle(Lasting(1000), 5, 1024, 0), 7);
    ASSERT_EQ(gDone.size(), 1u) << "the replaced sound reports once";
    EXPECT_EQ(gDone[0].channel, 7);
    EXPECT_EQ(gDone[0].data, 77u);
    StopAllChannels();
    // One report from the replacement and eight from the channels stopped now.
    EXPECT_EQ(gDone.size(), 9u);
    SetSoundFreeWhenDone(0);
}

// Samples the mixer frees: owned plays (by id) and the handles the tests hand over below.
TEST_F(ChannelTest, CompletionOnceForEndStopAndReplacement) {
    std::uint16_t owned = SetSoundFreeWhenDone(1);
    int end = PlaySampleHandle(Lasting(10), 0, 1024, 0);
    int stop = PlaySampleHandle(Lasting(1000), 0, 1024, 0);
    int replace = PlaySampleHandle(Lasting(1000), 0, 1024, 0);
    SetSoundFreeWhenDone(owned);
    ASSERT_EQ(std::vector<int>({end, stop, replace}), std::vector<int>({7, 6, 5}));
    Advance(20);
    ASSERT_EQ(gDone.size(), 1u);
    EXPECT_EQ(gDone[0].channel, end);
    EXPECT_EQ(GetSoundChannel(end).inUse, 0);
    EXPECT_EQ(StopChannel(stop), 1);
    // Nothing is left to stop, so the second call returns 0 and adds no report.
    EXPECT_EQ(StopChannel(stop), 0);
    ASSERT_EQ(gDone.size(), 2u);
    EXPECT_EQ(gDone[1].channel, stop);
    // With a single channel enabled, the next play has to replace the sound on it.
    SetEnabledChannelMask(ChannelBit(replace));
    std::uint16_t again = SetSoundFreeWhenDone(1);
    EXPECT_EQ(PlaySampleHandle(Lasting(1000), 0, 1024, 0), replace);
    SetSoundFreeWhenDone(again);
    ASSERT_EQ(gDone.size(), 3u);
    EXPECT_EQ(gDone[2].channel, replace);
    Advance(2000);
    // The fourth report is the natural end of the replacing sound.
    EXPECT_EQ(gDone.size(), 4u);
}

TEST_F(ChannelTest, StreamedEndCallsBackWithTheRecordAsItWas) {
    // With the flag set, a play by id goes to a stream instead of loading the sample.
    SetStreamingFlag(1);
    int channel = PlaySample(4321, 3, 1024, 0);
    SetStreamingFlag(0);
    ASSERT_EQ(channel, 7);
    EXPECT_EQ(IsChannelStreamed(channel), 1);
    EXPECT_EQ(IsChannelPlaying(channel), 1);
    EXPECT_EQ(IsStreamingFromDrive(1), 1);
    EXPECT_EQ(IsStreamingFromDrive(2), 0);
    EXPECT_EQ(PauseChannel(channel), 1);
    EXPECT_EQ(IsStreamingFromDrive(1), 0) << "a paused stream reads nothing";
    Advance(100);
    EXPECT_TRUE(gDone.empty()) << "paused is not ended";
    EXPECT_EQ(ResumeChannel(channel), 1);

    // The state is changed behind the channel layer's back, without a stop call, so the layer has
    // to notice the end by itself while time advances.
    gStreams.states[GetSoundChannel(channel).stream] = StreamState::Ended; // ran dry
    Advance(100);
    ASSERT_EQ(gDone.size(), 1u);
    EXPECT_EQ(gDone[0].channel, channel);
    EXPECT_EQ(gDone[0].sampleId, 4321u);
    EXPECT_EQ(gDone[0].sample, 0u);
    EXPECT_EQ(gDone[0].data, 77u);
    EXPECT_EQ(gStreams.destroyed, 1);
    // The record is already empty, so further service must not report the end again.
    Advance(100);
    EXPECT_EQ(gDone.size(), 1u);

    EXPECT_EQ(PlaySampleStreamed(666, 3, 1024, 0), -1) << "a stream that cannot be made";
}

TEST_F(ChannelTest, StoppingAStreamEndsItAtOnce) {
    int channel = PlaySampleStreamed(10, 0, 1024, 0);
    ASSERT_GE(channel, 0);
    EXPECT_EQ(StreamedChannelMask(), ChannelBit(channel));
    EXPECT_EQ(StopStreamedChannels(), 1);
    // The report is there without any time having passed.
    ASSERT_EQ(gDone.size(), 1u);
    EXPECT_EQ(GetSoundChannel(channel).inUse, 0);
}

int gReplayChannel = -1;
MemHandle gReplay = 0;
// On the first end after gReplay is set, starts that sample on the channel that has just ended.
// gReplay is cleared before the play so that a later end does not start it again, and the mask is
// narrowed to this channel so that no other can be chosen.
void PlayAgainOnEnd(int channel, std::uint32_t, MemHandle, std::uintptr_t) {
    gDone.push_back({channel, 0, 0, 0});
    if (gReplay != 0) {
        MemHandle h = gReplay;
        gReplay = 0;
        SetEnabledChannelMask(ChannelBit(channel));
        gReplayChannel = PlaySampleHandle(h, 0, 1024, 0);
        SetEnabledChannelMask(0xFFFF);
    }
}
// Stops its own channel in both layers while its end is being reported. Neither call may report
// again, or the callback would call itself without end.
void StopOwnChannel(int channel, std::uint32_t, MemHandle, std::uintptr_t) {
    gDone.push_back({channel, 0, 0, 0});
    StopChannel(channel);
    MixerStopChannel(channel);
}

TEST_F(ChannelTest, CallbacksMayPlayOrStopOnTheirOwnChannel) {
    SetSoundFreeWhenDone(1);
    SetChannelDoneCallback(PlayAgainOnEnd);
    gReplay = Lasting(1000);
    int channel = PlaySampleHandle(Lasting(10), 0, 1024, 0);
    Advance(30);
    ASSERT_EQ(gDone.size(), 1u);
    EXPECT_EQ(gReplayChannel, channel);
    // The clean-up of the old sound must be finished before the callback runs, or it would wipe
    // out the record of the new one.
    EXPECT_EQ(IsChannelPlaying(channel), 1) << "the callback's sound plays on";
    SetChannelDoneCallback(StopOwnChannel);
    StopChannel(channel);
    // One report for the stop from outside, and none for the stops made inside the callback.
    EXPECT_EQ(gDone.size(), 2u);

    channel = PlaySampleHandle(Lasting(10), 0, 1024, 0);
    Advance(30);
    EXPECT_EQ(gDone.size(), 3u);
    EXPECT_EQ(MixerIsChannelFree(channel), 1);
    SetSoundFreeWhenDone(0);
}

TEST_F(ChannelTest, ReservedChannelsAreNeverPicked) {
    // Reservations are counted and the call returns the state before it, first 0 and then 1. Each
    // one needs its own release.
    EXPECT_EQ(ReserveSoundChannel(7), 0);
    EXPECT_EQ(ReserveSoundChannel(7), 1);
    // Bit 7 is missing although nothing plays there: a reserved channel does not count as idle.
    EXPECT_EQ(IdleChannelMask() & 0xFF, 0x7Fu);
    SetSoundFreeWhenDone(1);
    EXPECT_EQ(PlaySampleHandle(Lasting(100), 0, 1024, 0), 6);
    EXPECT_EQ(UnreserveSoundChannel(7), 1);
    EXPECT_EQ(IsSoundChannelReserved(7), 1) << "reserved twice";
    EXPECT_EQ(PlaySampleHandle(Lasting(100), 0, 1024, 0), 5);
    EXPECT_EQ(UnreserveSoundChannel(7), 1);
    // A release too many returns 0 and does no harm to the count, as channel 7 can be picked again
    // below.
    EXPECT_EQ(UnreserveSoundChannel(7), 0);
    EXPECT_EQ(PlaySampleHandle(Lasting(100), 0, 1024, 0), 7);
    SetSoundFreeWhenDone(0);
}

TEST_F(ChannelTest, AppendedSoundWaitsAndTheFirstEndEmptiesTheRecord) {
    SetSoundFreeWhenDone(1);
    // Leaves channel 0 as the only choice, so both sounds must queue on it.
    SetEnabledChannelMask(0x01);
    ASSERT_EQ(PlaySampleHandle(Lasting(10), 0, 1024, 0), 0);
    ASSERT_EQ(PlaySampleHandleAppended(Lasting(1000), 0, 1024, 0), 0);
    // One node for the playing sound and one for the waiting sound.
    EXPECT_EQ(GetChannelNodeCount(0), 2);
    Advance(30);
    EXPECT_EQ(gDone.size(), 1u);
    EXPECT_EQ(GetSoundChannel(0).inUse, 0) << "kept: the first end empties the record";
    EXPECT_EQ(MixerIsChannelBusy(0), 1) << "the appended sound plays";
    // The appended sound still reports its own end, although the channel record no longer
    // described it.
    Advance(1100);
    EXPECT_EQ(gDone.size(), 2u);
    SetSoundFreeWhenDone(0);
}

TEST_F(ChannelTest, FadeOutWithoutCallbackStopsAndRestoresTheLevel) {
    SetSoundFreeWhenDone(1);
    int channel = PlaySampleHandle(Lasting(5000), 0, 800, 0);
    EXPECT_EQ(FadeOutAndStopChannel(channel, nullptr), 0);
    Advance(1); // the fade's time runs from its first step
    Advance(1500);
    // Halfway through, the level has dropped but the sound still plays. 1600 ms later the fade is
    // over and the channel has stopped.
    EXPECT_LT(GetChannelFadeVolume(channel), 800);
    EXPECT_EQ(IsChannelPlaying(channel), 1);
    Advance(1600);
    EXPECT_EQ(IsChannelPlaying(channel), 0);
    EXPECT_EQ(GetChannelFadeVolume(channel), 800) << "back to the level from before the fade";
    EXPECT_EQ(gDone.size(), 1u);

    // Already silent: the fade is refused and the sound stopped rather than left to play unheard.
    channel = PlaySampleHandle(Lasting(5000), 0, 0, 0);
    // The return value 1 says that no fade took place.
    EXPECT_EQ(FadeOutAndStopChannelWait(channel, nullptr, nullptr), 1);
    EXPECT_EQ(IsChannelPlaying(channel), 0);
    EXPECT_EQ(gDone.size(), 2u);

    channel = PlaySampleHandle(Lasting(5000), 0, 1024, 0);
    // This form returns only when the sound has stopped, so the checks need no Advance before
    // them.
    EXPECT_EQ(FadeOutAndStopChannelWait(channel, nullptr, nullptr), 0);
    EXPECT_EQ(IsChannelPlaying(channel), 0);
    EXPECT_EQ(gDone.size(), 3u);
    SetSoundFreeWhenDone(0);
}

TEST_F(ChannelTest, WaitingPlaysEndWithTheSoundEvenOnAStalledDevice) {
    SetSoundFreeWhenDone(1);
    std::uint32_t begin = platform::TimeMs();
    // 0 means that the sound was played, and 1, as in the last case of this test, that no channel
    // could be had.
    EXPECT_EQ(PlaySampleHandleAndWait(Lasting(200), 0, 1024, 0), 0);
    EXPECT_EQ(gDone.size(), 1u);
    EXPECT_LE(platform::TimeMs() - begin, 400u);

    // A device whose buffer never stops playing: the wait gives up a second after the length.
    std::uint16_t loop = SetSoundLoop(1);
    begin = platform::TimeMs();
    EXPECT_EQ(PlaySampleHandleAndWait(Lasting(200), 0, 1024, 0), 0);
    SetSoundLoop(loop);
    EXPECT_GE(platform::TimeMs() - begin, 1200u);
    EXPECT_LE(platform::TimeMs() - begin, 1300u);
    StopAllChannels();

    SetEnabledChannelMask(0);
    EXPECT_EQ(PlaySampleHandleAndWait(Lasting(200), 0, 1024, 0), 1);
    SetSoundFreeWhenDone(0);
}

TEST_F(ChannelTest, PlaysOnAMaskTakeTheBestChannelOfIt) {
    SetSoundFreeWhenDone(1);
    // Mask 0x0C allows channels 2 and 3. The call returns a node, which has to be turned into a
    // channel, and 0 when nothing could be played.
    std::uint32_t a = PlaySampleOnMask(0x0C, Lasting(1000));
    EXPECT_EQ(GetNodeChannel(a), 3);
    std::uint32_t b = PlaySampleOnMask(0x0C, Lasting(1000));
    EXPECT_EQ(GetNodeChannel(b), 2);
    std::uint32_t c = PlaySampleOnMask(0x0C, Lasting(1000));
    EXPECT_EQ(GetNodeChannel(c), 3) << "none free: the highest takeable";
    EXPECT_EQ(PlaySampleOnMask(0, Lasting(10)), 0u);
    SetSoundFreeWhenDone(0);
    StopMixerChannels(0xFF);
}

TEST_F(ChannelTest, ByIdWithoutALoaderFails) {
    // The plays report failure with -1, while the waiting form returns 1, as it does when no
    // channel is free.
    EXPECT_EQ(PlaySample(5, 0, 1024, 0), -1);
    EXPECT_EQ(PlaySampleFile("missing.aif", 0, 1024, 0), -1);
    EXPECT_EQ(PlaySampleAndWait(5, 0, 1024, 0), 1);
}

} // namespace
