#pragma once

// The engine layers a world test needs, brought up fresh for each test: files, memory handles and the
// resource manager, with one packed file of the test's resources opened on the search chain.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "tools/fixtures/resource_packer.h"
#include "tools/fixtures/temp_dir.h"

class ResourceEnv {
public:
    ResourceEnv() {
        FileInit();
        EXPECT_EQ(MemHandleInit(1000, 200), 1);
        ResourceFileInit();
        ResourceManagerInit();
        ErrorHandlerReset();
        SetDefaultErrorHandler([](ErrorReport*) -> std::int16_t { return 1; });
    }
    ~ResourceEnv() {
        ResourceManagerShutdown();
        ResourceFileInit();
        MemHandleShutdown();
        FileInit();
        ErrorHandlerReset();
    }
    ResourceEnv(const ResourceEnv&) = delete;
    ResourceEnv& operator=(const ResourceEnv&) = delete;

    // Packs the resources into a new file and opens it (later files override earlier ones).
    void Open(const std::vector<fixtures::PackedResource>& resources) {
        const auto bytes = fixtures::BuildKvx(resources);
        const std::string path = dir_.File("R" + std::to_string(files_++) + ".KVX");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        EXPECT_NE(OpenResourceFileRef(path.c_str(), 0), 0u);
    }

private:
    fixtures::TempDir dir_;
    int files_ = 0;
};
