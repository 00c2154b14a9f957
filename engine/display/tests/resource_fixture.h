#pragma once

// A clean resource world for tests of resource-backed display modules: files, memory handles, the
// resource manager and the blend table, warnings counted instead of shown, and one packed file made from
// a list of resources and opened.
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "engine/display/blend_table.h"
#include "engine/display/sprite_pack.h"
#include "tools/fixtures/resource_packer.h"
#include "tools/fixtures/temp_dir.h"

class ResourceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FileInit();
        ASSERT_EQ(MemHandleInit(1000, 200), 1);
        ResourceFileInit();
        ResourceManagerInit();
        ErrorHandlerReset();
        SetDefaultErrorHandler(CountReport);
        Reports() = 0;
        SpritePackReset();
        ASSERT_EQ(BlendTableCreate(), 1);
    }
    void TearDown() override {
        SpritePackReset();
        BlendTableDestroy();
        ResourceManagerShutdown();
        ResourceFileInit();
        MemHandleShutdown();
        FileInit();
        ErrorHandlerReset();
    }

    void OpenResources(const std::vector<fixtures::PackedResource>& list) {
        const auto bytes = fixtures::BuildKvx(list);
        const std::string path = dir_.File("TEST.KVX");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_NE(OpenResourceFileRef(path.c_str(), 0), 0u);
    }

    static int& Reports() {
        static int reports = 0;
        return reports;
    }
    static std::int16_t CountReport(ErrorReport*) {
        ++Reports();
        return 1;
    }

    fixtures::TempDir dir_;
};
