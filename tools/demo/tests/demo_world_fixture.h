/*
 * Builds the demo data into a temporary folder and brings up a World on it for each test. Setup
 * works from the bottom up: platform, data files, file and memory layers, display, streams and
 * hooks, then the resource search list and caches, and last the World, which loads its base
 * resources through all of these. Teardown deletes the World first and then takes the layers down.
 * A derived fixture runs this SetUp before its own steps and this TearDown after them.
 */
#pragma once

// The demo data built into a fresh folder with the engine layers, the image caches and a World over it,
// as the game has them when a level is about to load.
#include "engine/core/chunk_stream.h"
#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/paths.h"
#include "engine/core/resource_cache.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "engine/core/resource_preloader.h"
#include "engine/display/blend_table.h"
#include "engine/display/canvas.h"
#include "engine/display/direct_draw.h"
#include "engine/display/palette.h"
#include "engine/display/screen.h"
#include "engine/display/sprite_pack.h"
#include "game/world/anim_transitions.h"
#include "game/world/image_info.h"
#include "game/world/projection.h"
#include "game/world/world.h"
#include "game/world/world_hooks.h"
#include "platform/display_testing.h"
#include "platform/testing.h"
#include "tools/demo/demo_data.h"
#include "tools/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

class DemoWorldFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::ResetAll();
        platform::DisplayTestReset();
        demo::DemoData data(dir_.Path());
        ASSERT_TRUE(data.MakeFolder("Resource"));
        // The files have to be on disk before the resource layers below are pointed at the folder.
        ASSERT_TRUE(demo::BuildDemoData(data));
        FileInit();
        ASSERT_EQ(MemHandleInit(1000, 200), 1);
        ResourceFileInit();
        ResourceManagerInit();
        ErrorHandlerReset();
        SetDefaultErrorHandler([](ErrorReport*) -> std::int16_t { return 1; });
        DisplayReset();
        CanvasReset();
        PaletteReset();
        ScreenReset();
        CanvasSetDefaultDepth(16);
        SpritePackReset();
        ASSERT_EQ(BlendTableCreate(), 1);
        PathsInit();
        ASSERT_TRUE(InitStreams());
        PreloaderReset();
        ResourceCacheReset();
        ResetWorldHooks();
        ResetWorldPartHooks();
        // Held in a member, so the characters behind the pointer given to the search list live as
        // long as the test.
        resourceDir_ = dir_.Path() + "/Resource/";
        const char* list[] = {resourceDir_.c_str()};
        SetResourceSearchList(1, list);
        ASSERT_EQ(NewImageInfoRegistry(1, 20, 10), 1);
        ASSERT_EQ(NewTransitionCache(20, 10), 1);
        WorldSlotsInit();
        world_ = NewWorld();
        ASSERT_NE(world_, nullptr);
        WorldLoadBaseResources(*world_);
    }
    void TearDown() override {
        // The World goes first, while the caches, streams and resource layers it was built on
        // still stand.
        DeleteWorld(world_);
        ResetWorldPartHooks();
        ResetWorldHooks();
        PreloaderReset();
        ShutdownStreams();
        SetPreloadThrottle(1);
        DeleteImageInfoRegistry();
        DeleteTransitionCache();
        SpritePackReset();
        BlendTableDestroy();
        ResourceManagerShutdown();
        // The init calls are repeated here to put these layers back in their starting state, since
        // the next test may run in the same process.
        ResourceFileInit();
        MemHandleShutdown();
        FileInit();
        ErrorHandlerReset();
    }

    // GoogleTest makes a new fixture object for each test, so no test sees another's folder. The
    // member is destroyed only after TearDown has run.
    fixtures::TempDir dir_;
    std::string resourceDir_;
    // Null until NewWorld near the end of SetUp. TearDown also runs when SetUp stopped early, so
    // code there can still find it null.
    World* world_ = nullptr;
};
