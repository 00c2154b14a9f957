/*
 * Drives the channel fades with a clock moved by hand and checks levels, refusals, masks and
 * waits. Ends are recorded in a global list, because the fade callback is a plain function pointer
 * and can carry no state; the fixture empties the list before each test.
 */
#include "engine/sound/volume_fade.h"

#include "engine/sound/tests/sound_fixture.h"

namespace {

struct FadeEnd {
    int channel, from, to;
};
std::vector<FadeEnd> gFadeEnds;

void RecordFade(int channel, int from, int to) {
    gFadeEnds.push_back({channel, from, to});
}

class FadeTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        gFadeEnds.clear();
    }
};

TEST_F(FadeTest, LevelFollowsTheClockFromStartToTarget) {
    ASSERT_EQ(StartChannelFade(3, 0, 1000, RecordFade), 0);
    // Each pair is a clock step and the level after it. The step of 0 ms starts the fade's time;
    // at 999 ms, 1 * 1024 / 1000 still leaves level 1.
    const std::vector<std::pair<std::uint32_t, int>> steps = {{0, 1024}, {250, 768}, {250, 512}, {499, 1}, {1, 0}};
    for (auto [ms, level] : steps) {
        platform::testing::StepClock(ms);
        int going = StepChannelFade(3);
        EXPECT_EQ(GetChannelFadeVolume(3), level) << ms;
        EXPECT_EQ(going, level != 0 ? 1 : 0);
    }
    ASSERT_EQ(gFadeEnds.size(), 1u);
    EXPECT_EQ(gFadeEnds[0].from, 1024);
    EXPECT_EQ(gFadeEnds[0].to, 0);
    EXPECT_EQ(IsChannelFading(3), 0);
    EXPECT_EQ(StepChannelFade(3), 0);
    EXPECT_EQ(gFadeEnds.size(), 1u) << "the callback runs once";
}

TEST_F(FadeTest, RefusedToTheSameLevelOrWhileOneRuns) {
    EXPECT_EQ(StartChannelFade(2, 1024, 100, nullptr), 1);
    EXPECT_EQ(StartChannelFade(2, 512, 100, nullptr), 0);
    EXPECT_EQ(StartChannelFade(2, 0, 100, nullptr), 1);
    // Channel 99 is out of range and gets the same answer as the other refusals.
    EXPECT_EQ(StartChannelFade(99, 0, 100, nullptr), 1);
}

TEST_F(FadeTest, NoLengthLandsOnTheTargetAtOnce) {
    std::uint32_t saved = SetDefaultFadeTime(0);
    EXPECT_EQ(saved, kDefaultFadeMs);
    ASSERT_EQ(FadeOutChannel(1, RecordFade), 0);
    EXPECT_EQ(StepChannelFade(1), 0);
    EXPECT_EQ(GetChannelFadeVolume(1), 0);
    EXPECT_EQ(gFadeEnds.size(), 1u);
    SetDefaultFadeTime(saved);
}

TEST_F(FadeTest, StepsOfAMaskAnswerWhoIsStillFading) {
    StartChannelFade(1, 0, 100, nullptr);
    StartChannelFade(4, 0, 1000, nullptr);
    // Bits 1 and 4 make 0x12. This call also starts the time of both fades, so the 200 ms that
    // follow end only the one of 100 ms.
    EXPECT_EQ(StepChannelFades(0xFF), 0x12u);
    platform::testing::StepClock(200);
    EXPECT_EQ(StepChannelFades(0xFF), 0x10u);
    EXPECT_EQ(IsAnyChannelFading(0x0F), 0);
    EXPECT_EQ(IsAnyChannelFading(0x10), 1);
}

// The finishing wait moves on with the clock, and gives up a second after the fade's time.
TEST_F(FadeTest, FinishingWaitsForTheFadeAndNoLonger) {
    StartChannelFade(5, 0, 300, RecordFade);
    std::uint32_t begin = platform::TimeMs();
    EXPECT_EQ(FinishChannelFade(5, nullptr), 0);
    EXPECT_EQ(GetChannelFadeVolume(5), 0);
    EXPECT_EQ(gFadeEnds.size(), 1u);
    EXPECT_LE(platform::TimeMs() - begin, 310u);

    StartChannelFade(6, 0, 300, nullptr);
    int calls = 0;
    static int* counter = nullptr;
    counter = &calls;
    // The lambda must capture nothing to convert to a FadePump, so it reaches the count through a
    // static pointer. It answers 1 twice, then 0, while the fade on channel 6 still runs.
    FinishChannelFades(0x40, [] { return ++*counter < 3 ? 1 : 0; });
    EXPECT_EQ(calls, 3) << "a pump answering 0 ends the wait";
    EXPECT_EQ(IsChannelFading(6), 1);
}

} // namespace
