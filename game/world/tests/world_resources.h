#pragma once

// A clean resource world for the level-object tests: memory handles, the file layer, the resource manager
// with one packed file of the test's resources open, error reports recorded instead of shown, and the
// world's tables reset.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "engine/display/blend_table.h"
#include "engine/display/sprite_pack.h"
#include "game/world/anim_transitions.h"
#include "game/world/image_info.h"
#include "game/world/net_event_lists.h"
#include "tools/fixtures/resource_packer.h"
#include "tools/fixtures/temp_dir.h"

inline std::int16_t WorldTestIgnoreReport(ErrorReport*) {
    return 1;
}

class WorldResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileInit();
        ASSERT_EQ(MemHandleInit(1000, 200), 1);
        ResourceFileInit();
        ResourceManagerInit();
        ErrorHandlerReset();
        SetDefaultErrorHandler(WorldTestIgnoreReport);
        SpritePackReset();
        ASSERT_EQ(BlendTableCreate(), 1);
        SetNetEventLists(nullptr);
        SetSyncRecordHooks(nullptr, nullptr);
    }
    void TearDown() override {
        DeleteImageInfoRegistry();
        DeleteTransitionCache();
        SetNetEventLists(nullptr);
        SetSyncRecordHooks(nullptr, nullptr);
        SpritePackReset();
        BlendTableDestroy();
        ResourceManagerShutdown();
        ResourceFileInit();
        MemHandleShutdown();
        FileInit();
        ErrorHandlerReset();
    }

    // Packs the resources into one file and opens it on top of the chain.
    void OpenResources(const std::vector<fixtures::PackedResource>& resources, const std::string& name = "WORLD.KVX") {
        const auto bytes = fixtures::BuildKvx(resources);
        const std::string path = dir_.File(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_NE(OpenResourceFileRef(path.c_str(), 0), 0u);
    }

    static bool InMemory(const char* type, std::uint16_t id) {
        return IsResourceInMemory(ResourceTypeTag(type), id) != 0;
    }

    fixtures::TempDir dir_;
};
