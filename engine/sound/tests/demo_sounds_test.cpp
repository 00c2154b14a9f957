// The demo data's sound effects, played offline on the silent device: each is heard, for as long as it
// should be.
#include "tools/fixtures/demo_sounds.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sound/sound_channels.h"
#include "engine/sound/sound_effect_def.h"
#include "engine/sound/sound_effects.h"
#include "engine/sound/sound_mixer.h"
#include "engine/sound/sound_sources.h"
#include "engine/sound/tests/sound_player_fixture.h"
#include "platform/audio.h"
#include "platform/testing.h"

namespace {

class DemoSoundsTest : public SoundPlayerTest {
protected:
    void SetUp() override {
        SoundPlayerTest::SetUp();
        ASSERT_NE(Pack("GOA.KVX", fixtures::DemoSoundResources()), 0u);
    }
};

struct Heard {
    std::uint32_t playedMs = 0; // until the effect stopped, or the whole run
    std::uint32_t loudest = 0;
    std::uint32_t loudestLastSecond = 0;
};

// Pulls 10 ms at a time, running the background passes in between, for at most maxMs. The clock stands
// still: the pulls alone move the device.
Heard Play(SoundEffectHandle h, std::uint32_t maxMs) {
    Heard heard;
    std::vector<std::int16_t> out(441 * 2);
    while (heard.playedMs < maxMs && IsSoundEffectPlaying(h)) {
        platform::AudioPull(out.data(), 441);
        heard.playedMs += 10;
        for (std::int16_t v : out) {
            const auto level = static_cast<std::uint32_t>(std::abs(static_cast<int>(v)));
            heard.loudest = std::max(heard.loudest, level);
            if (heard.playedMs + 1000 > maxMs) {
                heard.loudestLastSecond = std::max(heard.loudestLastSecond, level);
            }
        }
        RunSoundChannelService();
        ServiceSoundEffects();
    }
    return heard;
}

TEST_F(DemoSoundsTest, EveryDemoEffectIsHeardForItsLength) {
    for (const fixtures::DemoSoundEffect& e : fixtures::DemoSoundEffects()) {
        SCOPED_TRACE(e.name);
        MemHandle def = GetSoundEffectDef(e.id);
        ASSERT_NE(def, 0u);
        const SoundEffectHandle h = PlaySoundEffectDefault(def);
        ASSERT_NE(h, 0u);
        const std::uint32_t runMs = e.lengthMs == 0 ? 6000 : e.lengthMs + 2000;
        const Heard heard = Play(h, runMs);
        EXPECT_GT(heard.loudest, 1000u);
        if (e.lengthMs == 0) {
            EXPECT_EQ(heard.playedMs, runMs); // still looping
            EXPECT_GT(heard.loudestLastSecond, 1000u);
            EXPECT_EQ(IsSoundEffectLooping(h), 1);
            StopSoundEffect(h);
        } else {
            EXPECT_GE(heard.playedMs, e.lengthMs);
            EXPECT_LE(heard.playedMs, e.lengthMs + 40);
        }
        EXPECT_EQ(IsSoundEffectPlaying(h), 0);
        EXPECT_EQ(GetSoundEffectChannel(h), -1);
        ReleaseSoundEffectDef(&def);
    }
}

} // namespace
