/*
 * Checks positional sounds from the hearing formulas up to whole batches of sound records played
 * into the list. A typical test plays records, then compares three places that have to agree: the
 * list, the effects and channels underneath it, and the entries in the fake owners' emitters.
 * Background steps the clock and the fades, while NetStep adds the frame's service pass, plays its
 * records and moves the listener last. A change in hearing therefore starts at the end of one step
 * and is first heard in the next. Expected volumes, pans and priorities follow from the distance
 * to the listener, which SetUp puts at (10, 10, 0).
 */
#include "engine/sound/positional_sounds.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sound/sound_effect_def.h"
#include "engine/sound/sound_fader.h"
#include "engine/sound/sound_mixer.h"
#include "engine/sound/tests/positional_fixture.h"
#include "tools/fixtures/sound_writer.h"

namespace {

using fixtures::SoundRecordSpec;

constexpr std::uint16_t kOneShot = 100;
constexpr std::uint16_t kLoop = 101;
constexpr std::uint16_t kPair = 102;    // one-shot on channels 0 and 1
constexpr std::uint16_t kSecond = 103;  // one-shot on channel 1 only
constexpr std::uint16_t kFirst = 104;   // one-shot on channel 0 only
constexpr std::uint16_t kMissing = 199; // no definition

std::vector<std::uint8_t> Aiff(std::size_t frames) {
    fixtures::AiffSpec s;
    s.rate = 22050;
    s.data = fixtures::BigEndianPcm16(std::vector<std::int16_t>(frames, 3000));
    return fixtures::BuildAiff(s);
}

// Every definition uses sample 2, the one AIF that SetUp packs, and priority 100, so a sound's
// priority in the list equals its hearing percent. The first two params are the radii behind the
// expected numbers: full volume up to 4 cells, then 4 / d of it, and silence beyond 12.
fixtures::SidSpec Def(std::uint16_t flags, std::uint32_t mask) {
    fixtures::SidSpec s;
    s.sampleId = 2;
    s.flags = flags;
    s.priority = 100;
    s.channelMask = mask;
    s.params = {4, 12, 0, 1};
    return s;
}

class PositionalSoundsTest : public PositionalTest {
protected:
    void SetUp() override {
        PositionalTest::SetUp();
        const std::vector<std::pair<std::uint16_t, fixtures::SidSpec>> defs = {
            {kOneShot, Def(0, 0xFF)}, {kLoop, Def(kSidLooping, 0xFF)}, {kPair, Def(0, 0x3)},
            {kSecond, Def(0, 0x2)},   {kFirst, Def(0, 0x1)},
        };
        // The sample far outlasts the few steps a test runs, so a one-shot does not end by itself
        // halfway through the checks.
        std::vector<fixtures::PackedResource> list = {fixtures::MakeResource("AIF", 2, Aiff(22050 * 4))};
        // The last argument of BuildSid alternates, so definitions built with either setting are
        // loaded and played.
        for (std::size_t i = 0; i < defs.size(); ++i) {
            list.push_back(
                fixtures::MakeResource("SID", defs[i].first, fixtures::BuildSid(defs[i].second, i % 2 == 1)));
        }
        ASSERT_NE(Pack("Positional.KVX", list), 0u);
        // The list has to exist by now, which the base SetUp sees to. With the listener here, a
        // record at (x, 10) lies |x - 10| cells away.
        SetListener({10, 10, 0});
    }

    static SoundRecordSpec Rec(std::uint16_t id, std::int16_t x, std::int16_t y, std::uint8_t action = kSoundActionPlay,
                               std::uint8_t kind = kSoundOwnerVolume, std::uint16_t word = 0) {
        return {kind, x, y, 0, id, action, word};
    }

    // As a member it is built before SetUp runs and destroyed after TearDown, so the owner hooks
    // are installed for the whole life of the list.
    FakeSoundWorld world;
};

TEST(HearingTest, VolumeAndPercentFollowTheRadii) {
    struct Case {
        double d;
        std::uint32_t factor;
        int volume;
        int percent;
    };
    // Factor is 16.16 fixed point, and 0 counts as 1.0. At d = 8 the base is 1024 * 4 / 8 = 512;
    // 0x8000 halves it to 256, while 0x30000 would give 1536 and is capped at 1024. The outer
    // radius wins over the factor: 12.5 is silent even at 3.0, but 12.0 itself is still heard.
    const Case cases[] = {
        {3.0, 0, 1024, 100},   {4.0, 0, 1024, 100},           {8.0, 0, 512, 50},      {12.0, 0, 341, 33},
        {12.5, 0, 0, 0},       {8.0, 0x8000, 256, 25},        {3.0, 0x8000, 512, 50}, {8.0, 0x30000, 1024, 100},
        {12.5, 0x30000, 0, 0}, {8.0, 0xFFFF0000u, 1024, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HearingVolume(c.d, 4, 12, c.factor), c.volume) << c.d << " " << c.factor;
        EXPECT_EQ(HearingPercent(c.d, 4, 12, c.factor), c.percent) << c.d << " " << c.factor;
    }
}

TEST(HearingTest, PanTurnsWithTheDirectionOutsideThePanRadius) {
    const SoundCell listener{5, 5, 0};
    struct Case {
        SoundCell cell;
        std::uint32_t radius;
        int pan;
    };
    // The values follow 512 * (dx + dy) / (sqrt(2) * horizontal distance). Two cells along +x give
    // 512 * 0.707 = 362, +x with -y cancels to 0, and +x with +y reaches the right end, 511. A
    // distance equal to the pan radius still counts as inside.
    const Case cases[] = {
        {{7, 5, 0}, 1, 362},  {{3, 5, 0}, 1, -362}, {{7, 5, 0}, 2, 0}, // inside the pan radius
        {{5, 5, 4}, 1, 0},                                             // straight above: no direction
        {{5, 3, 0}, 1, -362}, {{5, 7, 0}, 1, 362},  {{7, 3, 0}, 1, 0}, {{7, 7, 0}, 1, 511},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HearingPan(listener, c.cell, SoundDistance(listener, c.cell), c.radius), c.pan)
            << c.cell.x << "," << c.cell.y << "," << c.cell.z;
    }
}

// Each axis differs by 65535, which does not fit 16 bits, and the sum of the three squares does
// not fit 32, so the subtraction and the squaring both need wider types. The result is about
// 113510.
TEST(HearingTest, DistanceOfTheFarthestCellsDoesNotOverflow) {
    const double d = SoundDistance({-32768, -32768, -32768}, {32767, 32767, 32767});
    EXPECT_NEAR(d, std::sqrt(3.0) * 65535.0, 1e-6);
}

// A duplicate is recognised by sound id and cell together, both inside one batch and against a
// sound still playing from an earlier batch. Dropping it is no failure: the batch still returns 1.
TEST_F(PositionalSoundsTest, TwoPlaysOfOneSoundAtOneCellAddOneSound) {
    ASSERT_EQ(Play({Rec(kOneShot, 12, 10), Rec(kOneShot, 12, 10)}), 1);
    EXPECT_EQ(Count(), 1);
    ASSERT_EQ(Play({Rec(kOneShot, 12, 10), Rec(kOneShot, 13, 10)}), 1);
    EXPECT_EQ(Count(), 2) << "the playing one stays alone; another cell is another sound";
}

TEST_F(PositionalSoundsTest, AStartedSoundIsRegisteredAndAStopTakesItOut) {
    FakeEmitter volume;
    world.Place(volume, kSoundOwnerVolume, {12, 10, 0});
    ASSERT_EQ(Play({Rec(kOneShot, 12, 10, kSoundActionPlayKeep)}), 1);
    ASSERT_EQ(Count(), 1);
    // The effect is the key of the owner's entry, so it is saved before the stop takes the sound
    // out of the list.
    const std::uint32_t effect = At(0).effect;
    ASSERT_NE(effect & 0x80000000u, 0u);
    EXPECT_EQ(At(0).owner, &volume);
    ASSERT_EQ(volume.entries.count(effect), 1u);
    EXPECT_EQ(volume.entries[effect].soundId, kOneShot);
    EXPECT_EQ(volume.entries[effect].keep, 1);

    // The stop carries no effect, only the id and cell, and that is enough to find the sound, end
    // its effect and take the entry out of the emitter.
    ASSERT_EQ(Play({Rec(kOneShot, 12, 10, kSoundActionStop)}), 1);
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(volume.entries.empty());
    EXPECT_EQ(IsSoundEffectPlaying(effect), 0);
    EXPECT_EQ(Play({Rec(kOneShot, 12, 10, kSoundActionStop)}), 1) << "a stop without its sound does nothing";
}

// A bad record is skipped alone. In the second batch action 7 comes first and the valid record
// after it still plays, so a skip must neither end the loop nor change the result from 1.
TEST_F(PositionalSoundsTest, RecordsOfUnknownActionsOrDefinitionsArePassedOver) {
    ASSERT_EQ(Play({Rec(kOneShot, 12, 10, 9), Rec(kMissing, 12, 10), Rec(kOneShot, 14, 10, 0)}), 1);
    EXPECT_EQ(Count(), 0);
    ASSERT_EQ(Play({Rec(kOneShot, 12, 10, 7), Rec(kOneShot, 13, 10)}), 1);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(At(0).cell, (SoundCell{13, 10, 0}));
}

// The size is checked against the count before the first record is played. With one byte missing,
// a count of 2 plays nothing at all, not even the complete first record, while a count of 1 fits
// the same bytes.
TEST_F(PositionalSoundsTest, ABatchShorterThanItsCountIsRefusedWhole) {
    std::vector<std::uint8_t> bytes = fixtures::BuildSoundRecords({Rec(kOneShot, 12, 10), Rec(kOneShot, 13, 10)});
    bytes.pop_back();
    EXPECT_EQ(PlaySoundRecordBytes(bytes, 2), 0);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(PlaySoundRecordBytes(bytes, 1), 1) << "the one record that fits";
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(PlaySoundRecordBytes({}, 0x20000000u), 0) << "a count whose size overflows 32 bits";
}

TEST_F(PositionalSoundsTest, RecordsFromAHandle) {
    const std::vector<std::uint8_t> bytes = fixtures::BuildSoundRecords({Rec(kOneShot, 12, 10)});
    MemHandle h = MemHandleAlloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(MemHandleLock(h), bytes.data(), bytes.size());
    MemHandleUnlock(h);
    // The refused call leaves the handle usable: the next call reads the same block, and the test
    // still frees it at the end.
    EXPECT_EQ(PlaySoundRecords(h, 2), 0);
    EXPECT_EQ(PlaySoundRecords(h, 1), 1);
    EXPECT_EQ(Count(), 1);
    EXPECT_NE(At(0).effect, 0u);
    MemHandleFree(&h);
}

TEST_F(PositionalSoundsTest, AnOwnerThatCannotBeFoundLeavesTheSoundWithout) {
    FakeEmitter item;
    FakeEmitter character;
    world.Place(item, kSoundOwnerItem, {12, 10, 0}, 7);
    world.Place(character, kSoundOwnerCharacter, {}, 3);
    // Lowering the far edge to x = 20 puts the last record, at 21, outside the level. The
    // character hook would match id 3 at any cell, so this case shows that the cell is tested
    // before the id. At 11 cells the sound is still heard.
    world.high = {20, 31, 7};
    struct Case {
        SoundRecordSpec record;
        const FakeEmitter* owner;
    };
    const Case cases[] = {
        {Rec(kOneShot, 12, 10, kSoundActionPlay, kSoundOwnerItem, 7), &item},
        {Rec(kOneShot, 13, 10, kSoundActionPlay, kSoundOwnerItem, 8), nullptr}, // another kind of item
        {Rec(kOneShot, 14, 10, kSoundActionPlay, kSoundOwnerCharacter, 3), &character},
        {Rec(kOneShot, 15, 10, kSoundActionPlay, 7, 3), nullptr}, // no such owner kind
        {Rec(kOneShot, 16, 10, kSoundActionPlay, 0, 3), nullptr},
        {Rec(kOneShot, 21, 10, kSoundActionPlay, kSoundOwnerCharacter, 3), nullptr}, // outside the level
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Play({c.record}), 1);
        PositionalSound* s = nullptr;
        // Sounds from earlier cases stay in the list and it is ordered by priority, so the index
        // says nothing about which record made a sound. Each case has its own x to find it by.
        for (int i = 0; i < Count(); ++i) {
            if (At(i).cell.x == c.record.x) {
                s = &At(i);
            }
        }
        ASSERT_NE(s, nullptr) << c.record.x;
        EXPECT_EQ(s->owner, c.owner) << c.record.x;
        EXPECT_NE(s->effect, 0u) << "it plays without an owner too";
    }
}

TEST_F(PositionalSoundsTest, AmbientSoundsPlayFullAndCentredWhereverTheListenerIs) {
    // The cell is 20 cells away, far past the outer radius of 12, so an ordinary one-shot would be
    // silent here. The steps below bring the listener to 1 cell and then to about 32, and neither
    // may start a fade.
    ASSERT_EQ(Play({Rec(kOneShot, 30, 10, kSoundActionPlayKeepAmbient)}), 1);
    ASSERT_EQ(Count(), 1);
    const std::uint32_t effect = At(0).effect;
    EXPECT_EQ(At(0).priority, 100);
    EXPECT_EQ(GetSoundEffectVolume(effect), 1024);
    EXPECT_EQ(GetSoundEffectPan(effect), 0);
    NetStep({29, 10, 0});
    NetStep({0, 0, 0});
    Background(400);
    EXPECT_EQ(At(0).effect, effect);
    EXPECT_EQ(GetSoundEffectVolume(effect), 1024);
    EXPECT_EQ(GetSoundEffectPan(effect), 0);
    EXPECT_EQ(IsSoundFading(effect), 0);
}

TEST_F(PositionalSoundsTest, ALoopingSoundOutOfHearingWaitsSilentAndFadesInWhenTheListenerComes) {
    FakeEmitter volume;
    world.Place(volume, kSoundOwnerVolume, {30, 10, 0});
    SetListener({10, 10, 0});
    NetStep({10, 10, 0}, {Rec(kLoop, 30, 10, kSoundActionPlayKeep)});
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(At(0).effect, PlaceholderEffect(kLoop));
    EXPECT_EQ(volume.entries.count(PlaceholderEffect(kLoop)), 1u) << "the owner can move and stop it meanwhile";

    // SetListener, the last call of the step, swaps the placeholder for a real effect. No fade
    // step has run since, so the volume reads 0, and the owner's entry must have moved to the new
    // effect in the same call.
    NetStep({20, 10, 0}); // d = 10: within b
    const std::uint32_t effect = At(0).effect;
    ASSERT_FALSE(IsPlaceholderEffect(effect));
    ASSERT_NE(effect, 0u);
    EXPECT_EQ(GetSoundEffectVolume(effect), 0);
    EXPECT_EQ(volume.entries.count(effect), 1u);
    EXPECT_EQ(volume.entries.count(PlaceholderEffect(kLoop)), 0u);
    // The next step's first fade step still reads 0: the frame must not take it back.
    NetStep({20, 10, 0});
    EXPECT_EQ(At(0).effect, effect);
    int last = 0;
    // Six steps of 66 ms are 396 ms, enough for the fade to reach its target of 1024 * 4 / 10 =
    // 409. Volume may pause on the way but must not drop.
    for (int step = 0; step < 6; ++step) {
        NetStep({20, 10, 0});
        EXPECT_GE(GetSoundEffectVolume(effect), last);
        last = GetSoundEffectVolume(effect);
    }
    EXPECT_EQ(last, 1024 * 4 / 10);
    EXPECT_EQ(GetSoundEffectPan(effect), 362) << "the sound lies toward +x of the listener";

    NetStep({10, 10, 0}); // out of hearing again: fades out over 300 ms
    // Leaving hearing does not cut the effect at once. It fades first, and only then is it stopped
    // and the placeholder put back, in the list and in the owner's emitter alike.
    for (int step = 0; step < 8; ++step) {
        NetStep({10, 10, 0});
    }
    EXPECT_EQ(At(0).effect, PlaceholderEffect(kLoop));
    EXPECT_EQ(IsSoundEffectPlaying(effect), 0);
    EXPECT_EQ(volume.entries.count(effect), 0u);
    EXPECT_EQ(volume.entries.count(PlaceholderEffect(kLoop)), 1u);
}

// The list runs from least to most important, and channels are handed out from its end. The mask
// of kPair allows two channels for three sounds, and the records come in the order 44, 100, 80, so
// record order cannot explain the result.
TEST_F(PositionalSoundsTest, TheHighestPrioritiesTakeTheChannels) {
    // Nearer is louder and so more important: d = 1, 5, 9 give priorities 100, 80, 44.
    ASSERT_EQ(Play({Rec(kPair, 19, 10), Rec(kPair, 11, 10), Rec(kPair, 15, 10)}), 1);
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(At(0).cell.x, 19);
    EXPECT_EQ(At(0).effect, 0u) << "no channel left for the least";
    EXPECT_NE(At(1).effect, 0u);
    EXPECT_NE(At(2).effect, 0u);
    EXPECT_EQ(At(2).priority, 100);
    EXPECT_EQ(At(1).priority, 80);
    // A one-shot refused a channel keeps its place with effect 0 until the next frame removes it.
    ServicePositionalSounds();
    EXPECT_EQ(Count(), 2) << "the one-shot that found no channel goes";
}

TEST_F(PositionalSoundsTest, ASoundWithoutAChannelDoesNotKeepTheNextFromPlaying) {
    // Channel 1 holds something more important than any positional sound.
    const std::uint32_t saved = SetEnabledChannelMask(0x2);
    ASSERT_EQ(PlaySample(2, 1000, 1024, 0), 1);
    // With only channel 1 enabled the sample had to land there. The old mask must be back before
    // the records play, because kFirst needs channel 0.
    SetEnabledChannelMask(saved);
    // At d = 1 kSecond has priority 100 and is tried first; its only channel is taken. The pass
    // must go on to kFirst, priority 80 at d = 5, instead of stopping at the first refusal.
    ASSERT_EQ(Play({Rec(kSecond, 11, 10), Rec(kFirst, 15, 10)}), 1);
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(At(1).soundId, kSecond);
    EXPECT_EQ(At(1).effect, 0u);
    EXPECT_NE(At(0).effect, 0u) << "the lower sound still found the free channel";
    ServicePositionalSounds();
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(At(0).soundId, kFirst);
}

TEST_F(PositionalSoundsTest, TheChannelsBiasIsTheChangeOfPriorityAndEndsWithTheSound) {
    ASSERT_EQ(Play({Rec(kOneShot, 11, 10)}), 1); // d = 1: priority 100
    const std::uint32_t effect = At(0).effect;
    const int channel = GetSoundEffectChannel(effect);
    ASSERT_GE(channel, 0);
    EXPECT_EQ(GetChannelPriority(channel), 100);
    EXPECT_EQ(GetChannelPriorityBias(channel), 0);
    // The channel keeps the priority it started with, 100, and the bias carries the difference: 49
    // - 100 = -51, so the channel counts as 49. The stop must clear the bias, or it would weigh on
    // whatever plays on this channel next.
    NetStep({10, 18, 0}); // d = sqrt(65) ~ 8.06: 49 percent
    EXPECT_EQ(At(0).priority, 49);
    EXPECT_EQ(GetChannelPriorityBias(channel), 49 - 100);
    EXPECT_EQ(GetChannelPriority(channel), 49) << "counted once, not on top of the start priority";
    ASSERT_EQ(Play({Rec(kOneShot, 11, 10, kSoundActionStop)}), 1);
    EXPECT_EQ(GetChannelPriorityBias(channel), 0);
}

TEST_F(PositionalSoundsTest, ListenerMovesFadeTheSoundsAndKeepTheListInOrder) {
    ASSERT_EQ(Play({Rec(kOneShot, 11, 10), Rec(kOneShot, 18, 10)}), 1);
    ASSERT_EQ(At(1).cell.x, 11);
    // The effect is kept, not the index, since the move reorders the list: this sound drops from
    // 100 to 57 (100 * 4 / 7) and the other rises from 50 to 100. The order changes within the
    // step, while volume and pan need the further steps to fade.
    const std::uint32_t near = At(1).effect;
    NetStep({18, 10, 0});
    EXPECT_EQ(At(1).cell.x, 18) << "the sound now nearest is the most important";
    EXPECT_EQ(At(0).priority, 57);
    for (int i = 0; i < 6; ++i) {
        NetStep({18, 10, 0});
    }
    EXPECT_EQ(GetSoundEffectVolume(near), 1024 * 4 / 7);
    EXPECT_EQ(GetSoundEffectPan(near), -362);
}

TEST_F(PositionalSoundsTest, TheFirstListenerPlacesTheSoundsOfTheStepBeforeIt) {
    // SetUp has already set a listener, so only a new list gives the state before the first one.
    // The sound waits on its placeholder until NetStep puts the listener on its own cell.
    DestroyPositionalSounds();
    ASSERT_EQ(CreatePositionalSoundList(), 1);
    ASSERT_EQ(GetPositionalSounds()->listener, SoundCell{});
    ASSERT_EQ(Play({Rec(kLoop, 20, 10)}), 1);
    EXPECT_EQ(At(0).effect, PlaceholderEffect(kLoop)) << "measured from no listener, it is out of hearing";
    NetStep({20, 10, 0});
    EXPECT_FALSE(IsPlaceholderEffect(At(0).effect));
    EXPECT_EQ(At(0).distance, 0.0);
}

TEST_F(PositionalSoundsTest, AnOwnersMovesReachItsSoundOnlyEvenAmongLookalikes) {
    FakeEmitter a;
    FakeEmitter b;
    world.Place(a, kSoundOwnerItem, {30, 10, 0}, 1);
    world.Place(b, kSoundOwnerItem, {31, 10, 0}, 1);
    ASSERT_EQ(Play({Rec(kLoop, 30, 10, kSoundActionPlay, kSoundOwnerItem, 1),
                    Rec(kLoop, 31, 10, kSoundActionPlay, kSoundOwnerItem, 1)}),
              1);
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(At(0).effect, At(1).effect) << "both out of hearing: the same placeholder";
    // The placeholder depends on the sound id alone, so here it names two sounds and the owner has
    // to tell them apart. Moving the one of b to (12, 10) brings it within 2 cells, and it starts
    // with an effect of its own.
    EXPECT_EQ(MovePositionalSound(PlaceholderEffect(kLoop), 12, 10, 0, &b), 1);
    PositionalSound* moved = nullptr;
    for (int i = 0; i < Count(); ++i) {
        if (At(i).owner == &b) {
            moved = &At(i);
        }
    }
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->cell, (SoundCell{12, 10, 0}));
    EXPECT_FALSE(IsPlaceholderEffect(moved->effect)) << "it came into hearing";
    EXPECT_EQ(b.entries.count(moved->effect), 1u);

    // The sound of b no longer has the placeholder, so nothing matches, and the waiting sound of a
    // must not be taken instead.
    EXPECT_EQ(RemovePositionalSound(PlaceholderEffect(kLoop), &b), 0);
    EXPECT_EQ(RemovePositionalSound(PlaceholderEffect(kLoop), &a), 1);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(At(0).owner, &b);
    DetachPositionalSound(At(0).effect, &a);
    EXPECT_EQ(At(0).owner, &b) << "another owner's call";
    // Forgetting an owner only clears the link; the sound stays in the list.
    ForgetPositionalSoundOwner(&b);
    EXPECT_EQ(At(0).owner, nullptr);
}

TEST_F(PositionalSoundsTest, OneOwnersLookalikesOutOfHearingKeepTheirSharedPlaceholderRegistered) {
    FakeEmitter character;
    world.Place(character, kSoundOwnerCharacter, {0, 0, 0}, 7);
    ASSERT_EQ(Play({Rec(kLoop, 30, 10, kSoundActionPlay, kSoundOwnerCharacter, 7),
                    Rec(kLoop, 30, 30, kSoundActionPlay, kSoundOwnerCharacter, 7)}),
              1);
    ASSERT_EQ(Count(), 2);
    ASSERT_EQ(At(0).effect, PlaceholderEffect(kLoop));
    ASSERT_EQ(At(1).effect, PlaceholderEffect(kLoop));

    // The first sound is now 6 cells away and the second about 21. An emitter keys its entries by
    // effect, so both shared one entry; when the first changes to its real effect, removing the
    // placeholder must not leave the second unregistered.
    NetStep({24, 10, 0}); // the first comes into hearing, the second stays out
    PositionalSound* waiting = nullptr;
    for (int i = 0; i < Count(); ++i) {
        const PositionalSound& s = At(i);
        EXPECT_EQ(character.entries.count(s.effect), 1u) << "sound at y " << s.cell.y;
        if (IsPlaceholderEffect(s.effect)) {
            waiting = &At(i);
        }
    }
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->cell.y, 30);
}

TEST_F(PositionalSoundsTest, AnEmitterThatCannotHoldTheSoundLeavesItDetached) {
    FakeEmitter full;
    full.full = true;
    world.Place(full, kSoundOwnerVolume, {12, 10, 0});
    // The full emitter calls DetachPositionalSound from inside its Add hook, so the list must cope
    // with its sound losing the owner while it is being registered. The sound plays on regardless.
    ASSERT_EQ(Play({Rec(kOneShot, 12, 10)}), 1);
    ASSERT_EQ(Count(), 1);
    EXPECT_NE(At(0).effect, 0u);
    EXPECT_EQ(At(0).owner, nullptr);
}

TEST_F(PositionalSoundsTest, OneShotsThatEndGoAndTheirEntriesWithThem) {
    FakeEmitter volume;
    world.Place(volume, kSoundOwnerVolume, {12, 10, 0});
    ASSERT_EQ(Play({Rec(kOneShot, 12, 10)}), 1);
    const std::uint32_t effect = At(0).effect;
    // Stopping the effect directly bypasses the list, so the sound and its entry remain until the
    // service pass of the next step notices that the effect has ended.
    StopSoundEffect(effect);
    ASSERT_EQ(volume.entries.count(effect), 1u);
    NetStep({10, 10, 0});
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(volume.entries.empty());
}

TEST_F(PositionalSoundsTest, WindowCloseFadesThePlayingSoundsOut) {
    ASSERT_EQ(Play({Rec(kOneShot, 11, 10), Rec(kLoop, 30, 10)}), 1);
    const std::uint32_t effect = Find(kOneShot)->effect;
    FadeOutPositionalSounds();
    EXPECT_EQ(IsSoundFading(effect), 1);
    // The callback supplies the clock steps and background passes the fade needs. No positional
    // service pass runs meanwhile, so the list stays as it was.
    FinishSoundFades([] { Background(100); });
    EXPECT_EQ(GetSoundEffectVolume(effect), 0);
    EXPECT_EQ(IsSoundEffectPlaying(effect), 1) << "faded, not stopped";
    EXPECT_EQ(Find(kLoop)->effect, PlaceholderEffect(kLoop));
}

TEST_F(PositionalSoundsTest, ClearingStopsEverySoundAndKeepsTheListForTheNextLevel) {
    FakeEmitter volume;
    world.Place(volume, kSoundOwnerVolume, {12, 10, 0});
    ASSERT_EQ(Play({Rec(kOneShot, 12, 10, kSoundActionPlayKeep), Rec(kLoop, 30, 10)}), 1);
    ASSERT_EQ(Count(), 2);
    const std::uint32_t effect = Find(kOneShot)->effect;
    // Clearing empties the list but does not destroy it, so the next Play works without creating
    // it again.
    ClearPositionalSounds();
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(volume.entries.empty());
    EXPECT_EQ(IsSoundEffectPlaying(effect), 0);
    ASSERT_EQ(Play({Rec(kOneShot, 11, 10)}), 1);
    EXPECT_EQ(Count(), 1);
    DestroyPositionalSounds();
    ClearPositionalSounds(); // without the list: nothing
}

TEST_F(PositionalSoundsTest, WithoutTheListEverythingDoesNothing) {
    DestroyPositionalSounds();
    EXPECT_FALSE(HasPositionalSounds());
    EXPECT_EQ(Play({Rec(kOneShot, 11, 10)}), 0);
    EXPECT_EQ(MovePositionalSound(0x80010000u, 1, 1, 1), 0);
    EXPECT_EQ(RemovePositionalSound(0x80010000u), 0);
    DetachPositionalSound(0x80010000u);
    SetListener({1, 1, 1});
    ServicePositionalSounds();
    FadeOutPositionalSounds();
    // None of the calls above may create the object as a side effect. GetPositionalSounds does
    // return one, but records are still refused until CreatePositionalSoundList has made the list.
    EXPECT_FALSE(HasPositionalSounds());
    ASSERT_NE(GetPositionalSounds(), nullptr);
    EXPECT_EQ(Play({Rec(kOneShot, 11, 10)}), 0) << "the object alone has no list";
}

} // namespace
