/*
 * Brings up the file layer, handle table, resource file and manager in that order, and takes the
 * manager down before the handle table. Tests pack resources into files in a temporary folder and
 * open them through the same layers. Error reports are counted.
 */
#pragma once

// A fresh file layer, handle table and resource manager for each test, with a temporary folder to pack
// resource files into.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "tools/fixtures/resource_packer.h"
#include "tools/fixtures/temp_dir.h"

class SoundResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileInit();
        ASSERT_EQ(MemHandleInit(1000, 200), 1);
        ResourceFileInit();
        ResourceManagerInit();
        ErrorHandlerReset();
        SetDefaultErrorHandler(CountReport);
        reports = 0;
    }
    void TearDown() override {
        ResourceManagerShutdown();
        ResourceFileInit();
        MemHandleShutdown();
        FileInit();
        SetDefaultErrorHandler(nullptr);
    }
    std::string WriteHostFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const std::string path = dir_.File(name);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when the path is returned.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    ResourceFileRef Pack(const std::string& name, const std::vector<fixtures::PackedResource>& list) const {
        return OpenResourceFileRef(WriteHostFile(name, fixtures::BuildKvx(list)).c_str(), 0);
    }
    static std::uint32_t HandleCount() {
        std::uint32_t count = 0;
        MemHandleUsage(&count, nullptr, nullptr);
        return count;
    }

    // Static because the error handler is a plain function without an object; set-up therefore has
    // to reset it.
    static inline int reports = 0;

private:
    static std::int16_t CountReport(ErrorReport*) {
        ++reports;
        return 1;
    }
    // Destroyed with the fixture object, after TearDown has closed the resource layers.
    fixtures::TempDir dir_;
};
