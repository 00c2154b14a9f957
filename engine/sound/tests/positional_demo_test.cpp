// The demo's positional sounds played as a game would play them, headless: a looping hum on a level object
// and the demo player walking past it, one network step at a time, then the player's footsteps from
// their sound set. The level here is a small fake World; the demo levels place the hum on a volume.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/sound/positional_sounds.h"
#include "engine/sound/sound_mixer.h"
#include "engine/sound/sound_set.h"
#include "engine/sound/tests/positional_fixture.h"
#include "tools/fixtures/demo_positional.h"

namespace {

constexpr SoundCell kHumCell{16, 8, 0};

class PositionalDemoTest : public PositionalTest {
protected:
    void SetUp() override {
        PositionalTest::SetUp();
        ASSERT_NE(Pack("Demo.KVX", fixtures::DemoPositionalResources()), 0u);
        ASSERT_EQ(CreateSoundSetCache(kSoundSetCacheCapacity, kSoundSetCacheGrowth), 1);
        world.Place(volume, kSoundOwnerVolume, kHumCell);
    }
    void TearDown() override {
        DestroySoundSetCache();
        PositionalTest::TearDown();
    }

    // Walks the player to the cell one step at a time, then lets the fades settle.
    static void WalkTo(SoundCell& player, const SoundCell& to) {
        while (!(player == to)) {
            player.x = static_cast<std::int16_t>(player.x + (to.x > player.x) - (to.x < player.x));
            player.y = static_cast<std::int16_t>(player.y + (to.y > player.y) - (to.y < player.y));
            NetStep(player);
        }
        for (int i = 0; i < 6; ++i) {
            NetStep(player);
        }
    }

    static PositionalSound& Hum() { return *Find(fixtures::kDemoHumSound); }

    FakeSoundWorld world;
    FakeEmitter volume;
};

TEST_F(PositionalDemoTest, TheHumFollowsThePlayerPassingByAndIsSilentBeyondTwelveCells) {
    SoundCell player{0, 12, 0};
    NetStep(player, {{kSoundOwnerVolume, kHumCell.x, kHumCell.y, kHumCell.z, fixtures::kDemoHumSound,
                      kSoundActionPlayKeep, 0}});
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Hum().effect, PlaceholderEffect(fixtures::kDemoHumSound)) << "16.5 cells away";

    struct Stop {
        SoundCell at;
        int volume;
        int pan;
    };
    // d = 8.94 on both sides of the hum, then 4 beside it.
    const Stop stops[] = {{{8, 12, 0}, 457, 161}, {{16, 12, 0}, 1024, -362}, {{24, 12, 0}, 457, -485}};
    for (const Stop& s : stops) {
        WalkTo(player, s.at);
        const std::uint32_t effect = Hum().effect;
        ASSERT_FALSE(IsPlaceholderEffect(effect)) << s.at.x;
        const int channel = GetSoundEffectChannel(effect);
        ASSERT_GE(channel, 0) << s.at.x;
        EXPECT_EQ(GetChannelFadeVolume(channel), s.volume) << s.at.x;
        EXPECT_EQ(GetChannelPan(channel), s.pan) << s.at.x;
        EXPECT_EQ(volume.entries.count(effect), 1u) << "kept in the volume's emitter";
    }
    WalkTo(player, {30, 12, 0});
    EXPECT_EQ(Hum().effect, PlaceholderEffect(fixtures::kDemoHumSound)) << "14.6 cells away: silent";
    EXPECT_EQ(AnyChannelPlaying(), 0);
}

TEST_F(PositionalDemoTest, FootstepsComeFromTheirSetEachOnceARound) {
    SeedRandomWith(3);
    SoundSet* steps = GetSoundSet(fixtures::kDemoFootstepSet);
    ASSERT_NE(steps, nullptr);
    SoundCell player{2, 2, 0};
    SetListener(player);
    std::vector<std::uint32_t> heard;
    for (int i = 0; i < 9; ++i) {
        const std::uint32_t id = NextSoundInSet(steps);
        NetStep(player, {{kSoundOwnerCharacter, player.x, player.y, player.z, static_cast<std::uint16_t>(id),
                          kSoundActionPlay, 1}});
        PositionalSound* s = Find(id);
        ASSERT_NE(s, nullptr) << id;
        // Played before the step's listener: one cell behind the player, still full and centred.
        EXPECT_EQ(GetSoundEffectVolume(s->effect), 1024);
        EXPECT_EQ(GetSoundEffectPan(s->effect), 0);
        heard.push_back(id);
        player.x = static_cast<std::int16_t>(player.x + 1);
    }
    for (int round = 0; round < 3; ++round) {
        std::vector<std::uint32_t> ids(heard.begin() + 3 * round, heard.begin() + 3 * round + 3);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<std::uint32_t>(fixtures::kDemoFootsteps.begin(), fixtures::kDemoFootsteps.end())))
            << round;
    }
}

TEST_F(PositionalDemoTest, ClosingTheWindowFadesTheHumOut) {
    SoundCell player{16, 12, 0};
    SetListener(player);
    NetStep(player, {{kSoundOwnerVolume, kHumCell.x, kHumCell.y, kHumCell.z, fixtures::kDemoHumSound,
                      kSoundActionPlayKeep, 0}});
    const std::uint32_t effect = Hum().effect;
    ASSERT_EQ(GetSoundEffectVolume(effect), 1024);
    FadeOutPositionalSounds();
    FinishSoundFades([] { Background(66); });
    EXPECT_EQ(GetChannelFadeVolume(GetSoundEffectChannel(effect)), 0);
}

} // namespace
