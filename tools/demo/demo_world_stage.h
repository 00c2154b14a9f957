#pragma once

// The demo data built into a folder and the engine brought up over it as the game has it when a level is
// about to load: files, memory handles, resources, the display modules at 16 bits, the image caches and a
// World with its base resources. For the demo data's tests and the benches; Up answers false on the first
// step that fails.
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

#include <string>

namespace demo {

class DemoWorldStage {
public:
    bool Up(const std::string& dir) {
        platform::testing::ResetAll();
        platform::DisplayTestReset();
        demo::DemoData data(dir);
        if (!data.MakeFolder("Resource") || !demo::BuildDemoData(data)) {
            return false;
        }
        FileInit();
        if (MemHandleInit(1000, 200) != 1) {
            return false;
        }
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
        if (BlendTableCreate() != 1) {
            return false;
        }
        PathsInit();
        if (!InitStreams()) {
            return false;
        }
        PreloaderReset();
        ResourceCacheReset();
        ResetWorldHooks();
        ResetWorldPartHooks();
        resourceDir_ = dir + "/Resource/";
        const char* list[] = {resourceDir_.c_str()};
        SetResourceSearchList(1, list);
        if (NewImageInfoRegistry(1, 20, 10) != 1 || NewTransitionCache(20, 10) != 1) {
            return false;
        }
        WorldSlotsInit();
        world_ = NewWorld();
        if (world_ == nullptr) {
            return false;
        }
        WorldLoadBaseResources(*world_);
        return true;
    }
    void Down() {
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
        ResourceFileInit();
        MemHandleShutdown();
        FileInit();
        ErrorHandlerReset();
    }
    World* world() const { return world_; }

private:
    std::string resourceDir_;
    World* world_ = nullptr;
};

} // namespace demo
