/*
 * Checks the helpers that hold a set of sound channels as a bit mask, channel n being bit n, from
 * converting single bits up to masks read from the mixer's live state. The visiting test logs its
 * callback's calls in a global, since the callback is a plain function; the queue test plays one
 * sample and looks for its channel in each mask.
 */
#include "engine/sound/channel_mask.h"

#include "engine/sound/tests/sound_fixture.h"

namespace {

std::vector<int> gVisited;

int VisitOdd(int channel) {
    gVisited.push_back(channel);
    return channel % 2;
}

class ChannelMaskTest : public SoundTest {};

TEST_F(ChannelMaskTest, BitsAndHighest) {
    const std::vector<std::pair<int, std::uint32_t>> bits = {{0, 1}, {15, 0x8000}, {16, 0}, {-1, 0}};
    for (auto [channel, bit] : bits) {
        EXPECT_EQ(ChannelBit(channel), bit) << channel;
    }
    const std::vector<std::pair<std::uint32_t, int>> highest = {{0, -1}, {1, 0}, {0x8001, 15}, {0x10000, -1}};
    for (auto [mask, channel] : highest) {
        EXPECT_EQ(HighestChannelInMask(mask), channel) << mask;
    }
}

TEST_F(ChannelMaskTest, ForEachVisitsTheUsedChannelsFromTheTopAndKeepsTheirAnswers) {
    gVisited.clear();
    std::uint32_t answered = ForEachSoundChannel(0xFFFF, VisitOdd);
    EXPECT_EQ(gVisited, (std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0})) << "8 voices";
    // Only odd channels answer 1, so bits 1, 3, 5 and 7 are set: 0x02 + 0x08 + 0x20 + 0x80 = 0xAA.
    EXPECT_EQ(answered, 0xAAu);
    EXPECT_EQ(GetChannelResult(3), 1);
    EXPECT_EQ(GetChannelResult(2), 0);
    EXPECT_EQ(ForEachSoundChannel(0xFF, nullptr), 0u);
}

TEST_F(ChannelMaskTest, FreeAndTakeableFollowTheQueues) {
    std::int16_t p = SetSoundPriority(5);
    std::uint16_t f = SetSoundFreeWhenDone(1);
    MixerPlaySample(2, Tone(100000, 1, 1));
    SetSoundPriority(p);
    SetSoundFreeWhenDone(f);
    EXPECT_EQ(FreeChannelMask(0x0F), 0x0Bu);
    EXPECT_EQ(BusyMixerChannels(0xFF), 0x04u);
    // Channel 2 holds a sample of priority 5: a request at 4 can't take it, which leaves 0x0F less
    // 0x04, while an equal 5 can.
    EXPECT_EQ(TakeableChannelMask(0x0F, 4), 0x0Bu);
    EXPECT_EQ(TakeableChannelMask(0x0F, 5), 0x0Fu);
    EXPECT_EQ(PauseMixerChannels(0xFF), 0x04u);
    EXPECT_EQ(PausedMixerChannels(0xFF), 0x04u);
    EXPECT_EQ(ResumeMixerChannels(0xFF), 0x04u);
    StopMixerChannels(0xFF);
    EXPECT_EQ(BusyMixerChannels(0xFF), 0u);
}

} // namespace
