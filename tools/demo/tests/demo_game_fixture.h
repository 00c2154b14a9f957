/*
 * SetUp builds the demo data on disk before the engine opens anything, then brings up files,
 * memory handles, resources, streams and finally the session. TearDown ends a running game first,
 * while the services it was using are still up, and then takes them down. The state handled here
 * is global, so resets run on both sides of a test. A derived fixture runs this SetUp before its
 * own steps and this TearDown after them.
 */
#pragma once

// The demo data built into a fresh folder as the game's user data directory, and the session's game core
// over it in single play: the World, its level sets and the game events, with nothing of a game left up.
#include <string>

#include <gtest/gtest.h>

#include "engine/core/chunk_stream.h"
#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/paths.h"
#include "engine/core/resource_cache.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "engine/core/resource_preloader.h"
#include "game/session/game_core.h"
#include "game/session/game_events.h"
#include "game/session/main_loop.h"
#include "game/session/net_mode.h"
#include "game/session/session_roster.h"
#include "game/session/session_world.h"
#include "game/world/level_set.h"
#include "game/world/world.h"
#include "game/world/world_hooks.h"
#include "game/world/world_resources.h"
#include "platform/testing.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/demo_world.h"
#include "tools/fixtures/temp_dir.h"

class DemoGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::ResetAll();
        demo::DemoData data(dir_.Path());
        ASSERT_TRUE(data.MakeFolder("Resource"));
        ASSERT_TRUE(demo::BuildDemoData(data));
        FileInit();
        ASSERT_EQ(MemHandleInit(1000, 200), 1);
        ResourceFileInit();
        ResourceManagerInit();
        ErrorHandlerReset();
        // Errors reported during a test go to this handler, which shows nothing and just answers
        // 1.
        SetDefaultErrorHandler([](ErrorReport*) -> std::int16_t { return 1; });
        PathsInit();
        ASSERT_EQ(SetUserDataDir(dir_.Path().c_str()), 0);
        ASSERT_TRUE(InitStreams());
        PreloaderReset();
        ResourceCacheReset();
        ResetWorldHooks();
        ResetWorldPartHooks();
        // Kept in a member, so the characters the search list points at outlive SetUp.
        resourceDir_ = dir_.Path() + "/Resource/";
        const char* list[] = {resourceDir_.c_str()};
        SetResourceSearchList(1, list);
        WorldSlotsInit();
        MainLoopReset();
        GameCoreReset();
        GameEventsReset();
        ResetLevelSetProgress();
        InstallSessionWorld();
        GetSessionHooks().endGameObjects = [] { EndGameObjects(); };
        NetSetMode(kNetModeSingle);
        SessionRosterReset(GetSessionRoster());
    }
    void TearDown() override {
        EndGameIfRunning();
        SessionRosterClear(GetSessionRoster());
        GameEventsReset();
        GameCoreReset();
        SetRosterLevelSetHooks({});
        MainLoopReset();
        ResetWorldPartHooks();
        ResetWorldHooks();
        PreloaderReset();
        ShutdownStreams();
        SetPreloadThrottle(1);
        ResourceManagerShutdown();
        ResourceFileInit();
        // The count has to be read before MemHandleShutdown and after the streams and the resource
        // manager are down. A handle still in use here belongs to something that a test or the
        // game did not release.
        std::uint32_t handles = 0;
        MemHandleUsage(&handles, nullptr, nullptr);
        EXPECT_EQ(handles, 0u) << "memory handles left";
        MemHandleShutdown();
        FileInit();
        ErrorHandlerReset();
        PathsInit();
    }

    fixtures::TempDir dir_;
    std::string resourceDir_;
};
