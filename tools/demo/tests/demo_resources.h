#pragma once

// The demo data built into a fresh folder, and the engine layers brought up over one of its packed files
// with one image-info table registered, for the steps' tests.
#include <string>

#include <gtest/gtest.h>

#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "game/world/image_info.h"
#include "tools/demo/demo_data.h"
#include "tools/fixtures/temp_dir.h"

class DemoResources {
public:
    DemoResources(const char* file, std::uint16_t imageTable) {
        demo::DemoData data(dir_.Path());
        EXPECT_TRUE(data.MakeFolder("Resource"));
        EXPECT_TRUE(demo::BuildDemoData(data));
        FileInit();
        EXPECT_EQ(MemHandleInit(1000, 200), 1);
        ResourceFileInit();
        ResourceManagerInit();
        ErrorHandlerReset();
        SetDefaultErrorHandler([](ErrorReport*) -> std::int16_t { return 1; });
        const std::string path = dir_.Path() + "/" + file;
        opened_ = OpenResourceFileRef(path.c_str(), 0) != 0 && NewImageInfoRegistry(1, 20, 10) == 1 &&
                  ImageInfoRegistryAddFile(imageTable) == 1;
    }
    ~DemoResources() {
        DeleteImageInfoRegistry();
        ResourceManagerShutdown();
        ResourceFileInit();
        MemHandleShutdown();
        FileInit();
        ErrorHandlerReset();
    }
    DemoResources(const DemoResources&) = delete;
    DemoResources& operator=(const DemoResources&) = delete;

    // The file opened and its table registered.
    bool Opened() const { return opened_; }
    // Opens another file of the same data on top of the chain (its resources found before the others'),
    // for the caller to close; 0 when it cannot be opened.
    ResourceFileRef Open(const std::string& file) const {
        const std::string path = dir_.Path() + "/" + file;
        return OpenResourceFileRef(path.c_str(), 0);
    }

private:
    fixtures::TempDir dir_;
    bool opened_ = false;
};
