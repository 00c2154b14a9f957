/*
 * Checks fades that move a playing sound's volume and pan to a target over time. A test starts a
 * sound and a fade, then alternates between moving the stepped clock and stepping the fades; the
 * clock alone changes nothing. A fade's time runs from its first step, not from the request, which
 * is why a step comes right after most starts. Results are read back through the sound effect
 * getters.
 */
#include "engine/sound/sound_fader.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/sound/sound_effect_def.h"
#include "engine/sound/tests/sound_player_fixture.h"
#include "tools/fixtures/sound_writer.h"

namespace {

// Keeps one looping definition loaded for every test, so a sound lasts until it is stopped.
class SoundFaderTest : public SoundPlayerTest {
protected:
    void SetUp() override {
        SoundPlayerTest::SetUp();
        // Fader state is global, so it is cleared before and after each test to keep fades and a
        // changed default time from carrying over.
        ResetSoundFader();
        fixtures::AiffSpec a;
        a.rate = 22050;
        a.data = fixtures::BigEndianPcm16(std::vector<std::int16_t>(22050 * 10, 2000));
        fixtures::SidSpec s;
        s.sampleId = 2;
        s.flags = kSidLooping;
        ASSERT_NE(Pack("Fade.KVX", {fixtures::MakeResource("AIF", 2, fixtures::BuildAiff(a)),
                                    fixtures::MakeResource("SID", 100, fixtures::BuildSid(s))}),
                  0u);
        def_ = GetSoundEffectDef(100);
        ASSERT_NE(def_, 0u);
    }
    void TearDown() override {
        ResetSoundFader();
        // The definition is released before the base class takes down what it was loaded on.
        ReleaseSoundEffectDef(&def_);
        SoundPlayerTest::TearDown();
    }
    SoundEffectHandle Play(int volume, int pan = 0) {
        const SoundEffectHandle h = PlaySoundEffect(def_, 10, volume, pan);
        EXPECT_NE(h, 0u);
        return h;
    }
    static void After(std::uint32_t ms) { platform::testing::StepClock(ms); }

    MemHandle def_ = 0;
};

TEST_F(SoundFaderTest, AFadeMovesInAStraightLineAndFinishesOnTime) {
    const SoundEffectHandle h = Play(1024, -200);
    // Answers 0 when the fade is accepted and 1 when it is refused.
    ASSERT_EQ(StartSoundFade(h, 0, 200, 3000), 0);
    EXPECT_EQ(IsSoundFading(h), 1);
    EXPECT_EQ(StepSoundFades(), 1); // the first step fixes the end
    EXPECT_EQ(GetSoundEffectVolume(h), 1024);
    After(1500);
    EXPECT_EQ(StepSoundFade(h), 1);
    // Half of 3000 has passed: the volume is halfway from 1024 to 0, and the pan halfway from -200
    // to 200.
    EXPECT_EQ(GetSoundEffectVolume(h), 512);
    EXPECT_EQ(GetSoundEffectPan(h), 0);
    After(1500);
    EXPECT_EQ(StepSoundFades(), 0);
    EXPECT_EQ(GetSoundEffectVolume(h), 0);
    EXPECT_EQ(GetSoundEffectPan(h), 200);
    EXPECT_EQ(IsSoundFading(h), 0);
    EXPECT_EQ(IsSoundEffectPlaying(h), 1) << "a fade never stops the sound";
}

TEST_F(SoundFaderTest, ASecondFadeReplacesTheFirst) {
    const SoundEffectHandle h = Play(1024);
    ASSERT_EQ(StartSoundFade(h, 0, 0, 1000), 0);
    StepSoundFades();
    After(500);
    StepSoundFades();
    ASSERT_EQ(GetSoundEffectVolume(h), 512);
    ASSERT_EQ(StartSoundFade(h, 1024, 0, 1000), 0);
    // Fixes the second fade's end from this moment, so the 250 below is a quarter of its time.
    StepSoundFades();
    After(250);
    StepSoundFades();
    // A quarter of the way from 512 to 1024: 512 + 128 = 640.
    EXPECT_EQ(GetSoundEffectVolume(h), 640) << "from where the first had got to";
}

TEST_F(SoundFaderTest, RefusedRequests) {
    const SoundEffectHandle silent = Play(0, 0);
    const SoundEffectHandle loud = Play(700, 30);
    struct Case {
        SoundEffectHandle handle;
        int volume;
        int pan;
        const char* why;
    };
    // A request is refused when it would change nothing audible or when its handle leads to no
    // entry. The last handle keeps a valid high half and changes only the slot to 32.
    const Case cases[] = {
        {silent, 0, 300, "volume 0 to 0, whatever the pan"},
        {loud, 700, 30, "already there"},
        {0, 100, 0, "no handle"},
        {(loud & 0xFFFF0000u) | 32, 100, 0, "no entry for the slot"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartSoundFade(c.handle, c.volume, c.pan, 500), 1) << c.why;
    }
    // A refused request must not leave a fade behind.
    EXPECT_EQ(IsSoundFading(silent), 0);
    EXPECT_EQ(IsSoundFading(loud), 0);
}

TEST_F(SoundFaderTest, AFadeAcrossTheClocksWrapEndsOnTime) {
    // 1000 ms before the 32-bit clock wraps. The fade ends at 1000 on the wrapped clock, a smaller
    // number than its start, so comparing the times directly would finish it at once.
    platform::testing::SetSteppedClock(0xFFFFFFFFu - 999);
    const SoundEffectHandle h = Play(1024);
    ASSERT_EQ(StartSoundFade(h, 0, 0, 2000), 0);
    StepSoundFades();
    After(1000); // the clock is at 0 now
    EXPECT_EQ(StepSoundFades(), 1);
    EXPECT_EQ(GetSoundEffectVolume(h), 512);
    // One millisecond short of the end, the fade still counts as running.
    After(999);
    EXPECT_EQ(StepSoundFades(), 1);
    After(1);
    EXPECT_EQ(StepSoundFades(), 0);
    EXPECT_EQ(GetSoundEffectVolume(h), 0);
}

TEST_F(SoundFaderTest, AFadeOfNoTimeSetsTheTargetAtOnce) {
    const SoundEffectHandle h = Play(1024);
    // The target is set within the call, with no step needed. The answer is 0, as for an accepted
    // fade, though none is left running.
    EXPECT_EQ(StartSoundFade(h, 300, -100, 0), 0);
    EXPECT_EQ(GetSoundEffectVolume(h), 300);
    EXPECT_EQ(GetSoundEffectPan(h), -100);
    EXPECT_EQ(IsSoundFading(h), 0);
}

TEST_F(SoundFaderTest, FadeOutTakesTheDefaultTimeAndTheFinishWaitsWithThePump) {
    EXPECT_EQ(GetDefaultSoundFadeTime(), 3000u);
    // Answers the previous default, not the new one.
    EXPECT_EQ(SetDefaultSoundFadeTime(800), 3000u);
    const SoundEffectHandle h = Play(1024, 100);
    const SoundEffectHandle other = Play(600);
    ASSERT_EQ(FadeOutSoundEffect(h), 0);
    ASSERT_EQ(StartSoundFade(other, 0, 0, 400), 0);
    // A static local needs no capture, so the lambda can still convert to a plain function
    // pointer.
    static int pumps = 0;
    // The static outlives the test body, so it is set again in case the test is repeated in one
    // process.
    pumps = 0;
    FinishSoundFades([] {
        ++pumps;
        platform::testing::StepClock(100);
    });
    // The longest fade decides: 800 ms at 100 ms a pump takes 8 pumps, while the 400 ms fade is
    // over halfway through.
    EXPECT_EQ(pumps, 8);
    EXPECT_EQ(GetSoundEffectVolume(h), 0);
    // Fading out leaves the pan where it was.
    EXPECT_EQ(GetSoundEffectPan(h), 100);
    EXPECT_EQ(GetSoundEffectVolume(other), 0);
    // The faded sound is still playing at volume 0, so it can be faded up again.
    ASSERT_EQ(StartSoundFade(h, 1024, 0, 300), 0);
    FinishSoundFade(h, [] { platform::testing::StepClock(100); });
    EXPECT_EQ(GetSoundEffectVolume(h), 1024);
}

TEST_F(SoundFaderTest, TheEntryOfASoundThatEndedIsFreed) {
    const SoundEffectHandle h = Play(1024);
    ASSERT_EQ(StartSoundFade(h, 0, 0, 1000), 0);
    StopSoundEffect(h);
    // Stopping the sound ends its fade without a step in between.
    EXPECT_EQ(IsSoundFading(h), 0);
    EXPECT_EQ(StepSoundFades(), 0);
    const SoundEffectHandle next = Play(1024);
    ASSERT_EQ(next & 0xFFFFu, h & 0xFFFFu) << "the same slot, so the same entry";
    // Accepted only if the stopped sound's fade no longer holds the entry for this slot.
    EXPECT_EQ(StartSoundFade(next, 0, 0, 1000), 0);
}

} // namespace
