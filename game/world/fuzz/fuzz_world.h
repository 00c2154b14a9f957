/*
 * Brings up the file, handle and resource layers, then writes a one-resource file to disk, opens
 * it and registers its table with the image-info registry. The single function here has to succeed
 * once before object bytes are read.
 */
#pragma once

// What the world's object fuzz targets share: a resource world with image-info table 6 holding records
// for skins 1000-1003, so that read skins are kept and derive their volume's flags, and error reports
// answered quietly.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "game/world/image_info.h"
#include "tools/fixtures/anim_tables.h"
#include "tools/fixtures/resource_packer.h"

inline bool FuzzStartWorld(const char* name) {
    FileInit();
    if (MemHandleInit(1000, 200) != 1) {
        return false;
    }
    ResourceFileInit();
    ResourceManagerInit();
    SetDefaultErrorHandler([](ErrorReport*) -> std::int16_t { return 1; });
    std::vector<fixtures::RdtRecord> records;
    for (std::uint32_t i = 0; i < 4; ++i) {
        fixtures::RdtRecord r;
        r.animationId = 1000 + i;
        r.pictureId = 7000;
        r.imageKind = 4;
        // The four values are 0x450, 0x460, 0x440 and 0x4C0; at i = 2 the shifted bit falls on the
        // 0x40 already set. The last extra narrows likewise: 0x3F, 0x1F, 0x0F, 0x07.
        const std::uint32_t flags = (0x10u << i) | 0x400 | 0x40;
        r.extras = {0, static_cast<std::uint16_t>(flags), 0, 0, 0x0401, 2, static_cast<std::uint16_t>(0x3F >> i)};
        records.push_back(r);
    }
    const auto packed = fixtures::BuildKvx({fixtures::MakeResource("Rdt", 60, fixtures::WriteRdt(6, records))});
    // The process id keeps targets running side by side from overwriting each other's file.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "T.KVX").string();
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the open below.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(packed.data()), packed.size());
    return OpenResourceFileRef(path.c_str(), 0) != 0 && NewImageInfoRegistry(1, 20, 10) == 1 &&
           ImageInfoRegistryAddFile(60) == 1;
}
