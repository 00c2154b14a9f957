/*
 * Builds a playable state in SetUp from small files packed into a temporary folder, and takes it
 * down again in TearDown. A test calls Play to give one loaded level set to both the session
 * roster and the World and to start its level; it can then run commands and read the outcome back
 * through SetId, LevelId and Lives. For network cases HostWithPeer adds a joined peer to the same
 * state, and CommandsTo picks the play commands out of what that peer received. The order in SetUp
 * matters: state is reset first, then the session's hooks are installed, then the files are
 * written, and the World is created last.
 */
#pragma once

// A game under way over a small level-set file: the session's World with one player, the level sets the play
// commands tell apart (the training set, the hub, a set that keeps best times, one without the hub), the best
// times in the user folder, the game program's frame installed on a stepped clock, and the loopback transport
// for the network cases.
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/chunk_stream.h"
#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/paths.h"
#include "engine/core/resource_cache.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "engine/core/resource_preloader.h"
#include "engine/core/stopwatch.h"
#include "engine/display/blend_table.h"
#include "engine/display/sprite_pack.h"
#include "engine/ui/app_layers.h"
#include "engine/ui/app_startup.h"
#include "game/frontend/game_frame.h"
#include "game/frontend/play_commands.h"
#include "game/session/game_core.h"
#include "game/session/game_events.h"
#include "game/session/main_loop.h"
#include "game/session/net_dispatch.h"
#include "game/session/net_mode.h"
#include "game/session/session_roster.h"
#include "game/session/session_world.h"
#include "game/session/tests/net_fixture.h"
#include "game/world/anim_transitions.h"
#include "game/world/image_info.h"
#include "game/world/level_set.h"
#include "game/world/net_event_lists.h"
#include "game/world/tests/rules_fixture.h"
#include "game/world/world.h"
#include "game/world/world_hooks.h"
#include "game/world/world_resources.h"
#include "platform/testing.h"
#include "tools/fixtures/anim_tables.h"
#include "tools/fixtures/demo_level.h"
#include "tools/fixtures/level_file.h"
#include "tools/fixtures/resource_packer.h"
#include "tools/fixtures/temp_dir.h"

// This set is packed with the same flags as the hub set, 0, so the two differ by id and title and
// not by a flag.
inline constexpr std::uint32_t kBestTimeSetId = 18000;
inline constexpr std::uint32_t kNoHubSetId = 18001;
// Its second level is not in the file.
inline constexpr std::uint32_t kBrokenSetId = 18002;
inline constexpr std::uint16_t kNetModeHost = 4;
inline constexpr std::uint16_t kNetModeClient = 2;

// Answers 1 to each report without reading it. SetUp installs it after ErrorHandlerReset, as a
// reset coming later could drop it again.
inline std::int16_t PlayTestIgnoreReport(ErrorReport*) {
    return 1;
}

class PlayTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        AppShellReset();
        // The clock is set before MainLoopStartStopwatches runs below, so the stopwatches start
        // from a known time.
        platform::testing::SetSteppedClock(5000);
        MemHandleShutdown();
        FileInit();
        ASSERT_EQ(MemHandleInit(1000, 200), 1);
        ResourceFileInit();
        ResourceManagerInit();
        ErrorHandlerReset();
        SetDefaultErrorHandler(PlayTestIgnoreReport);
        SpritePackReset();
        ASSERT_EQ(BlendTableCreate(), 1);
        SetNetEventLists(nullptr);
        PathsInit();
        ASSERT_EQ(SetUserDataDir(dir_.Path().c_str()), 0);
        ASSERT_TRUE(InitStreams());
        PreloaderReset();
        ResourceCacheReset();
        ResetWorldHooks();
        ResetWorldPartHooks();
        ResetLevelSetProgress();
        StopwatchClearAll();
        MainLoopReset();
        MainLoopStartStopwatches();
        GameCoreReset();
        GameEventsReset();
        PlayCommandsReset();
        GameFrameReset();
        SessionRosterReset(GetSessionRoster());
        InstallSessionWorld();
        InstallGameFrame();
        NetInstallGameHandler();
        SetUpSinglePlayerRoster();
        LoadHighScores();
        platform::testing::ClearShownBoxes();

        // The string is a member, so the pointer placed in the list stays valid for the whole test
        // and not just for this call.
        searchDir_ = dir_.Path() + "/";
        const char* list[] = {searchDir_.c_str()};
        SetResourceSearchList(1, list);
        ASSERT_EQ(NewImageInfoRegistry(1, 20, 10), 1);
        ASSERT_EQ(NewTransitionCache(20, 10), 1);
        WorldSlotsInit();
        Pack("BuildWG.KVX", {fixtures::MakeResource("Rdt", 1000, fixtures::WriteRdt(0, {{1001, 0, 0, 0, 4, {}}}))});
        Pack("BuildWA.KVX", {fixtures::MakeResource("DAT", 1, {1, 2, 3})});
        Pack("Demo.KVX", {fixtures::MakeResource("lvl", 1, fixtures::LevelFileBytes(fixtures::DemoLevel(0))),
                          fixtures::MakeResource("lvl", 2, fixtures::LevelFileBytes(fixtures::DemoLevel(1)))});
        // Each set lists two levels of Demo.KVX, which packs the levels 1 and 2. Only the broken
        // set passes a second level of its own, 9, so its first entry can be loaded and its second
        // cannot.
        auto set = [](std::uint16_t id, const char* title, std::uint8_t flags, std::uint32_t second = 2) {
            return fixtures::MakeResource(
                "lvs", id,
                fixtures::LevelSetBytes({"Demo.KVX", title, flags, {{1, "One"}, {second, "Two"}}, std::nullopt}));
        };
        Pack("Levels.KVX", {set(kTrainingSetId, "Training", kLevelSetNoHub), set(kHubSetId, "Hub", 0),
                            set(kBestTimeSetId, "Timed", 0), set(kNoHubSetId, "No hub", kLevelSetNoHub),
                            set(kBrokenSetId, "Broken", 0, 9)});

        world_ = NewWorld();
        ASSERT_NE(world_, nullptr);
        // The roster was set up for a single player above; the check makes sure that the World
        // came out with that same count.
        WorldCreatePlayers(*world_);
        ASSERT_EQ(WorldGetPlayerCount(*world_), 1);
        SetLocalCharacterId(0);
        SetRunFlags(kRunFlagsPlaying);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when an ASSERT in SetUp has failed, so there may be no
        // World yet. Asking GetWorld also covers a test that replaced or deleted the World, where
        // world_ would be stale. The World goes first, while the hooks, streams and resources it
        // was built on are still there.
        if (World* world = GetWorld()) {
            DeleteWorld(world);
        }
        NetInstallLobbyHandler();
        // Comes before the level set hooks are emptied below, because one of those hooks is the
        // one that destroys a set.
        SessionRosterClear(GetSessionRoster());
        GameFrameReset();
        PlayCommandsReset();
        GameEventsReset();
        GameCoreReset();
        SetRosterLevelSetHooks({});
        MainLoopReset();
        ResetWorldPartHooks();
        ResetWorldHooks();
        PreloaderReset();
        ShutdownStreams();
        // SetUp does not set the throttle, so a value changed by a test is put back here before
        // the next one.
        SetPreloadThrottle(1);
        DeleteImageInfoRegistry();
        DeleteTransitionCache();
        SpritePackReset();
        BlendTableDestroy();
        ResourceManagerShutdown();
        // The Init calls from here on serve as resets, leaving the next test a fresh start.
        ResourceFileInit();
        ErrorHandlerReset();
        PathsInit();
        FileInit();
        AppShellReset();
        NetTest::TearDown();
    }

    void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and can be opened as soon as the call returns.
        std::ofstream(dir_.File(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void Pack(const std::string& name, const std::vector<fixtures::PackedResource>& resources) {
        WriteFile(name, fixtures::BuildKvx(resources));
    }

    // The roster and the World play the set from the entry, its level loaded and started.
    void Play(std::uint32_t setId, std::uint16_t entry) {
        // A failed ASSERT leaves only this function, not the test that called it, so player_ may
        // still be null afterwards.
        LevelSet* set = LoadLevelSet(setId);
        ASSERT_NE(set, nullptr) << setId;
        // The entry is chosen before the level id is read below, since that id is the one of the
        // current entry.
        LevelSetSetCurrent(*set, entry);
        SessionRosterSetLevelSet(GetSessionRoster(), set);
        WorldSetLevelSet(*world_, set);
        WorldSetLevelId(*world_, LevelSetGetCurrentLevelId(*set));
        ASSERT_EQ(WorldReloadLevel(*world_), 1);
        ASSERT_EQ(WorldStartLevel(*world_), 1);
        world_->playCommand = '\n';
        SetJoinWait(0);
        // The player's character stands for the lives the commands give.
        player_ = &AddPlayer();
    }
    TestPlayer& AddPlayer() {
        auto* p = new TestPlayer;
        p->kind = kCharacterPlayerA;
        p->id = 0;
        // The lives are copied once, at insertion. A later change to the World's player does not
        // reach this character by itself, nor the other way round.
        p->lives = world_->players[0]->lives;
        // EXPECT is used because ASSERT needs a function that returns void. The id is fixed at 0,
        // so a second call inserts another character with the same id.
        EXPECT_EQ(world_->actors->Insert(p), 1);
        return *p;
    }
    // Gives 0 when the World has no level set, so a test can compare without a null check.
    std::uint32_t SetId() const { return world_->levelSet != nullptr ? LevelSetGetId(*world_->levelSet) : 0; }
    std::uint32_t LevelId() const { return world_->levelId; }
    // Reads the World's own player record, not the character in player_.
    std::uint8_t Lives() const { return world_->players[0]->lives; }

    // This side hosts with one joined peer, in the game mode of the option.
    Peer& HostWithPeer(std::uint16_t option0) {
        HostHere();
        NetPump();
        Peer& peer = JoinPeer("Ann");
        NetPump();
        // The result is dropped on purpose: it takes away the traffic of joining, so that a later
        // CommandsTo starts with what the test itself caused.
        PeerGot(peer);
        NetSetMode(kNetModeHost);
        GetSessionRoster().options[0] = option0;
        return peer;
    }
    // The play commands a peer was sent: character and argument.
    static std::vector<std::pair<std::uint16_t, std::uint16_t>> CommandsTo(Peer& peer) {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> commands;
        for (auto& bytes : PeerGot(peer)) {
            // The size is checked before the two fields are read, so a message that is too short
            // is skipped instead of being read past its end.
            if (TypeOf(bytes) == kNetMsgPlayCommand && bytes.size() >= kPlayCommandSize) {
                NetMessage m{bytes.data(), std::uint32_t(bytes.size())};
                commands.emplace_back(NetGetU16(m, kNetHeaderSize), NetGetU16(m, kNetHeaderSize + 2));
            }
        }
        return commands;
    }
    // Gives the texts in the order the boxes were shown, counted from the clearing in SetUp or a
    // later one by the test.
    static std::vector<std::string> Boxes() {
        std::vector<std::string> texts;
        for (const auto& b : platform::testing::ShownBoxes()) {
            texts.push_back(b.text);
        }
        return texts;
    }

    // As a member, the folder exists before SetUp begins and lasts until TearDown is over.
    // GoogleTest makes a new fixture object for each test, so no files are carried over.
    fixtures::TempDir dir_;
    std::string searchDir_;
    World* world_ = nullptr;
    // Null until Play has started a level.
    TestPlayer* player_ = nullptr;
};
