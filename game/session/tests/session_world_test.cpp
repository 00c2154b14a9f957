/*
 * Exercises the hooks that connect a World to the running session. Sound records travel as they
 * would to a client: a state bundle is split onto the network queues, and NetPlaySounds then turns
 * the queued records into positional sounds. Other tests free a level's object lists and look at
 * what happens to its sounds, the chat entry and the run flags. The last one calls the background
 * hook used while a theme loads.
 */
#include "game/session/session_world.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/sound/positional_sounds.h"
#include "engine/sound/sound_effects.h"
#include "engine/sound/tests/positional_fixture.h"
#include "engine/ui/app_layers.h"
#include "game/session/game_events.h"
#include "game/session/main_loop.h"
#include "game/session/net_bundles.h"
#include "game/session/net_dispatch.h"
#include "game/session/net_message.h"
#include "game/session/net_mode.h"
#include "game/session/net_queue.h"
#include "game/world/world.h"
#include "tools/fixtures/net_messages.h"
#include "tools/fixtures/sound_set_writer.h"
#include "tools/fixtures/sound_writer.h"

namespace {

constexpr std::uint16_t kSound = 100;
constexpr std::uint16_t kClientMode = 2;
constexpr std::uint32_t kHost = 1;

// The game's sound stack with one sound definition, the session's answers installed, and a World.
class SessionWorldTest : public PositionalTest {
protected:
    void SetUp() override {
        PositionalTest::SetUp();
        fixtures::AiffSpec sample;
        sample.rate = 22050;
        // At 22050 samples a second these 22050 samples make one second of sound at a constant
        // level.
        sample.data = fixtures::BigEndianPcm16(std::vector<std::int16_t>(22050, 3000));
        fixtures::SidSpec def;
        // This has to match the number of the AIF resource packed below. Sound records name the
        // SID number, kSound, and the definition leads from there to the sample.
        def.sampleId = 2;
        def.priority = 100;
        def.channelMask = 0xFF;
        def.params = {4, 12, 0, 1};
        ASSERT_NE(Pack("Sounds.KVX", {fixtures::MakeResource("AIF", 2, fixtures::BuildAiff(sample)),
                                      fixtures::MakeResource("SID", kSound, fixtures::BuildSid(def))}),
                  0u);
        SetListener({10, 10, 0});
        MainLoopReset();
        GameEventsReset();
        InstallSessionWorld();
        NetCreateQueues();
        world_ = NewWorld();
        ASSERT_NE(world_, nullptr);
    }
    void TearDown() override {
        // The World is deleted while the queues and the hooks it ran with are still in place. The
        // sound stack, which was set up first, is taken down last.
        DeleteWorld(world_);
        NetDeleteQueues();
        NetSetMode(kNetModeSingle);
        SetNetDispatchHooks({});
        ResetWorldPartHooks();
        GameEventsReset();
        AppLayersReset();
        PositionalTest::TearDown();
    }

    // What reaches a client: the host's state bundle, split into its queued parts.
    static void ReceiveSounds(const std::vector<fixtures::SoundRecordSpec>& records) {
        fixtures::NetBytes bytes =
            fixtures::BundleBytes(kNetMsgStateBundle, kHost, 1, {}, fixtures::BuildSoundRecords(records), true);
        // The message points into the local byte vector, so the vector has to live until the split
        // has finished.
        NetMessage message{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
        ASSERT_EQ(NetSplitBundle(message), 1);
    }

    World* world_ = nullptr;
};

TEST_F(SessionWorldTest, AClientPlaysTheSoundRecordsTheHostSent) {
    NetSetMode(kClientMode);
    ReceiveSounds({{2, 12, 10, 0, kSound, kSoundActionPlay, 0}, {2, 11, 10, 0, 199, kSoundActionPlay, 0}});
    NetPlaySounds();
    ASSERT_EQ(Count(), 1) << "the record without a definition is passed over";
    EXPECT_EQ(At(0).soundId, kSound);
    EXPECT_EQ(IsSoundEffectPlaying(At(0).effect), 1);
    // A stop record with the same sound and the same place ends the sound that the earlier play
    // record began.
    ReceiveSounds({{2, 12, 10, 0, kSound, kSoundActionStop, 0}});
    NetPlaySounds();
    EXPECT_EQ(Count(), 0);
}

TEST_F(SessionWorldTest, ALevelThatGoesTakesItsSoundsAlong) {
    ASSERT_EQ(Play({{2, 12, 10, 0, kSound, kSoundActionPlay, 0}}), 1);
    // The effect handle is kept now, because the list is empty after the level is freed and At(0)
    // could no longer supply it.
    const std::uint32_t effect = At(0).effect;
    WorldFreeObjectLists(*world_);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(IsSoundEffectPlaying(effect), 0);
    EXPECT_TRUE(HasPositionalSounds()) << "the list stays for the next level";
}

// The chat entry holds the menus bit while play runs; a menu screen over the game holds it for its own pump.
TEST_F(SessionWorldTest, ALevelThatGoesGivesTheChatsMenusBitBackButNotAMenuScreens) {
    struct Case {
        bool menuScreen;
        std::uint16_t flags;
        std::uint16_t after;
    };
    // UI mode is switched on in the second case and not switched off inside the loop, so the case
    // without a menu screen has to come first.
    for (const Case& c : {Case{false, kRunFlagsPlaying | kRunMenus, kRunFlagsPlaying},
                          Case{true, kRunFlagsNetworkMenus, kRunFlagsNetworkMenus}}) {
        SCOPED_TRACE(c.menuScreen);
        if (c.menuScreen) {
            UiModeOn();
        }
        WorldSetChatEntryOpen(*world_, 1);
        // The flags are set after the chat entry is opened, so the case's own value is what the
        // freeing finds, whatever opening the entry did to them.
        SetRunFlags(c.flags);
        WorldFreeObjectLists(*world_);
        EXPECT_EQ(world_->chat.open, 0);
        EXPECT_EQ(GetRunFlags(), c.after);
    }
}

// While a theme's files load, the shell's background pass keeps the sounds and the session served.
TEST_F(SessionWorldTest, WaitingForAThemeRunsTheBackgroundPass) {
    // The count is static so that the lambda can reach it without a capture. It is set to zero
    // again on entry because a static keeps its value if the test is repeated in one process.
    static int pumps = 0;
    pumps = 0;
    GetAppLayers().netPump = [] {
        ++pumps;
        return 0;
    };
    GetWorldViewHooks().pumpBackground();
    EXPECT_EQ(pumps, 1);
}

} // namespace
