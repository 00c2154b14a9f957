#include "engine/sound/sound_requests.h"

#include "engine/sound/channel_mask.h"
#include "engine/sound/tests/sound_fixture.h"

namespace {

// Global because the callback is a plain function; set-up empties it for each test.
std::vector<int> gRequestDone;

void RecordRequestDone(int channel, std::uint32_t, MemHandle, std::uintptr_t) {
    gRequestDone.push_back(channel);
}

class RequestTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        gRequestDone.clear();
        ASSERT_EQ(InitSoundRequests(), 1);
        SetChannelDoneCallback(RecordRequestDone);
    }
};

TEST_F(RequestTest, RequestsPlayOnlyWhenCommittedThenStarted) {
    MemHandle sample = Tone(44100, 1, 1);
    int slot = RequestSound(sample, kRequestLoop, 3);
    ASSERT_EQ(slot, 15) << "the highest idle channel of the enabled mask";
    EXPECT_EQ(IsSoundChannelReserved(slot), 1);
    EXPECT_EQ(StartSoundRequests(), 0) << "nothing prepared yet";
    EXPECT_EQ(GetPendingRequestMask(), ChannelBit(slot));

    // Narrowing the mask to the low eight channels makes 7 the highest idle one. The request on 15
    // stays pending.
    SetEnabledChannelMask(0xFF);
    slot = RequestSound(sample, kRequestLoop, 3);
    ASSERT_EQ(slot, 7);
    // One commit prepares both pending requests, on 15 and on 7, hence 2.
    EXPECT_EQ(CommitSoundRequests(), 2);
    EXPECT_EQ(GetPendingRequestMask(), 0u);
    EXPECT_EQ(GetPreparedRequestMask() & ChannelBit(7), ChannelBit(7));
    EXPECT_EQ(IsSoundChannelReserved(7), 1) << "held for the prepared sound";
    EXPECT_EQ(MixerIsChannelBusy(7), 0);

    EXPECT_EQ(StartSoundRequest(7), 1);
    EXPECT_EQ(IsSoundChannelReserved(7), 0);
    EXPECT_EQ(IsChannelLooping(7), 1);
    EXPECT_EQ(GetPreparedRequestMask() & ChannelBit(7), 0u);
    EXPECT_EQ(StartSoundRequest(15), 0) << "slot 15 is past the used channels";
    StopChannel(7);
    EXPECT_EQ(gRequestDone, std::vector<int>{7});
    // The start on slot 15 was refused, so its reservation is still held, and shut-down is what
    // gives it back.
    ShutdownSoundRequests();
    EXPECT_EQ(IsSoundChannelReserved(15), 0);
    // Both requests named this one sample, so it may be freed only after channel 7 has stopped and
    // the prepared request on 15 is gone.
    FreeSample(&sample);
}

TEST_F(RequestTest, APreparedSoundOfHigherPriorityKeepsTheSlot) {
    MemHandle high = Tone(100, 1, 1);
    MemHandle low = Tone(100, 2, 2);
    ASSERT_EQ(SetSoundRequest(3, high, 0, 9), 1);
    ASSERT_EQ(CommitSoundRequest(3), 1);
    // A prepared sound of priority 9 does not keep a request of priority 2 from becoming pending.
    // At this step the new request is compared with the pending one.
    ASSERT_EQ(SetSoundRequest(3, low, 0, 2), 1);
    EXPECT_EQ(SetSoundRequest(3, low, 0, 1), 0) << "below the pending one";
    // The commit is where 2 meets 9: it loses, the pending request is dropped, and the prepared
    // sample stays.
    EXPECT_EQ(CommitSoundRequest(3), 0);
    EXPECT_EQ(GetSoundRequest(3).preparedSample, high);
    EXPECT_EQ(GetSoundRequest(3).pending, 0);
    EXPECT_EQ(IsSoundChannelReserved(3), 1);
    ASSERT_EQ(StartSoundRequest(3), 1);
    EXPECT_EQ(IsSoundChannelReserved(3), 0) << "one reservation, given back once";
    StopChannel(3);
    FreeSample(&high);
    FreeSample(&low);
}

TEST_F(RequestTest, StreamedRequestsArePreparedOnTheirChannelAndBegunAtStart) {
    SoundSources s;
    // The lambdas below capture nothing, so the state they share has to be static.
    static std::uint32_t streamState = 0; // 1 pending, 2 running
    // Creating a stream only marks it pending; beginStreaming is what sets it running. That lets
    // the test tell a prepared stream from a started one.
    s.createStreamedSound = [](int, std::uint32_t, std::uint32_t) -> std::uint32_t {
        streamState = 1;
        return 42;
    };
    s.beginStreaming = [](std::uint32_t) {
        streamState = 2;
        return 1;
    };
    s.isStreamedSoundPending = [](std::uint32_t) { return streamState == 1 ? 1 : 0; };
    s.isStreamedSoundPlaying = [](std::uint32_t) { return streamState == 2 ? 1 : 0; };
    s.stopStreaming = [](std::uint32_t) {
        streamState = 0;
        return 1;
    };
    SetSoundSources(s);
    ASSERT_EQ(SetSoundRequestById(5, 900, kRequestStream, 0), 1);
    ASSERT_EQ(CommitSoundRequest(5), 1);
    EXPECT_EQ(GetSoundChannel(5).prepared, 1);
    EXPECT_EQ(streamState, 1u) << "made, not begun";
    ASSERT_EQ(StartSoundRequest(5), 1);
    EXPECT_EQ(streamState, 2u);
    EXPECT_EQ(IsChannelPlaying(5), 1);
    EXPECT_EQ(IsSoundChannelReserved(5), 0);
    StopChannel(5);
    EXPECT_EQ(gRequestDone, std::vector<int>{5});

    // A prepared stream dropped at shut-down is ended without being begun.
    ASSERT_EQ(SetSoundRequestById(4, 901, kRequestStream, 0), 1);
    ASSERT_EQ(CommitSoundRequest(4), 1);
    // The stream on channel 4 was prepared but not started, so shut-down has to free the channel
    // as well as the reservation.
    ShutdownSoundRequests();
    EXPECT_EQ(GetSoundChannel(4).inUse, 0);
    EXPECT_EQ(IsSoundChannelReserved(4), 0);
}

TEST_F(RequestTest, ByIdWithoutALoaderPreparesNothing) {
    // The request is accepted because the id is not looked up until the commit, which then fails
    // and gives the reservation back.
    ASSERT_EQ(SetSoundRequestById(2, 77, 0, 0), 1);
    EXPECT_EQ(CommitSoundRequest(2), 0);
    EXPECT_EQ(GetPreparedRequestMask(), 0u);
    EXPECT_EQ(IsSoundChannelReserved(2), 0);
}

} // namespace
