// Arbitrary bytes as a resource file: the first byte chooses whether they are a sequential file (KVF), a
// packed file (KVX) or the directory cache (KVD) of a small, sound sequential file. Opening must refuse bad
// data cleanly, and whatever opens must load every entry without reading outside its data.
#include "engine/core/file_layer.h"
#include "engine/core/memory_blocks.h"
#include "engine/core/resource_file.h"
#include "tools/fixtures/resource_packer.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path& Dir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("gp2_fuzz_resfile_" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

void Write(const fs::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 0x20000) {
        return 0;
    }
    FileInit();
    ResourceFileInit();
    SetWriteDirectoryCache(0);
    const fs::path kvf = Dir() / "F.KVF";
    const fs::path kvd = Dir() / "F.KVD";
    const fs::path kvx = Dir() / "F.KVX";
    fs::remove(kvf);
    fs::remove(kvd);
    fs::remove(kvx);
    const std::uint8_t* body = data + 1;
    const std::size_t bodySize = size - 1;
    switch (data[0] % 3) {
    case 0:
        Write(kvf, body, bodySize);
        break;
    case 1:
        Write(kvx, body, bodySize);
        break;
    default: {
        const auto sequential =
            fixtures::BuildKvf({fixtures::MakeResource("XPK", 1, {1, 2, 3}),
                                fixtures::MakeResource("SDT", 2, std::vector<std::uint8_t>(40, 7))});
        Write(kvf, sequential.data(), sequential.size());
        Write(kvd, body, bodySize);
        fs::last_write_time(kvf, fs::last_write_time(kvd) - std::chrono::hours(1));
        break;
    }
    }
    const int slot = OpenResourceFile(kvf.string().c_str(), 0, nullptr);
    if (slot != 0) {
        for (int n = 0; n < ResourceFileEntryCount(slot) && n < 4096; ++n) {
            const ResourceHandle h = ResourceFileEntryAt(slot, n);
            if (FindResourceEntry(slot, ResourceEntryType(h), ResourceEntryId(h)) == 0) {
                __builtin_trap(); // every listed entry must be found by its key
            }
            const MemBlock block = LoadResourceData(h);
            if (block != 0 && ResourceEntrySize(h) > 0) {
                const auto* p = static_cast<const volatile std::uint8_t*>(MemBlockLock(block));
                (void)p[ResourceEntrySize(h) - 1];
                MemBlockUnlock(block);
            }
            UnloadResourceData(h);
        }
        CloseResourceFile(slot);
    }
    return 0;
}
