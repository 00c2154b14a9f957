// Cost of a resource request: a resource already in memory (a reference more and less), a cold load from a
// packed file of 2,000 entries (find, read, register, unload), and the plain open + pread of the same bytes
// beside them.
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "tools/fixtures/resource_packer.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kEntries = 2000;
constexpr std::size_t kResourceSize = 256;
constexpr ResourceType kType = ResourceTypeTag("XPK");

// The file exists as long as this object does: the constructor writes it to the temp directory and
// the destructor removes it. path and dataStart are what the plain pread benchmark needs to reach
// the same bytes without the resource layer.
struct PackedFixture {
    std::string path;
    std::uint32_t dataStart = 0;

    PackedFixture() {
        std::vector<fixtures::PackedResource> list;
        for (int i = 0; i < kEntries; ++i) {
            // Ids run from 0 to 1999, and each resource is filled with the low byte of its id, so
            // id 300 holds 256 bytes of 44.
            list.push_back(
                fixtures::MakeResource("XPK", static_cast<std::uint16_t>(i),
                                       std::vector<std::uint8_t>(kResourceSize, static_cast<std::uint8_t>(i))));
        }
        // The process id in the name keeps two runs at the same time from sharing a file.
        path = (std::filesystem::temp_directory_path() / ("gp2_resource_bench_" + std::to_string(getpid()) + ".KVX"))
                   .string();
        fixtures::WriteFileAtomically(path, fixtures::BuildKvx(list));
        dataStart = static_cast<std::uint32_t>(fixtures::DirectoryBlockSize(fixtures::DirectoryCapacityFor(kEntries)));
    }
    ~PackedFixture() {
        // The overload with an error code does not throw, which a destructor must not do.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

// Every benchmark starts the layers afresh: others in the same run start and stop them too.
const PackedFixture& Fixture() {
    // Built on the first call and kept until the process ends, so the 2,000 entries are written
    // once however many benchmarks ask.
    static const PackedFixture fixture;
    FileInit();
    MemHandleInit(1000, 200);
    ResourceFileInit();
    ResourceManagerInit();
    OpenResourceFileRef(fixture.path.c_str(), 0);
    return fixture;
}

void BM_GetReleaseCachedResource(benchmark::State& state) {
    Fixture();
    // This reference is held across the loop, so the release inside never drops the last one and
    // no iteration loads from the file.
    MemHandle held = GetResource(kType, 1000);
    for (auto _ : state) {
        MemHandle h = GetResource(kType, 1000);
        benchmark::DoNotOptimize(h);
        ReleaseResource(&h);
    }
    ReleaseResource(&held);
}
BENCHMARK(BM_GetReleaseCachedResource);

void BM_ColdLoadFromPackedFile(benchmark::State& state) {
    Fixture();
    int id = 0;
    for (auto _ : state) {
        MemHandle h = GetResource(kType, static_cast<std::uint16_t>(id));
        benchmark::DoNotOptimize(MemHandleLock(h));
        MemHandleUnlock(h);
        // Nothing else holds the resource, so this drops the last reference and a later request
        // for the id has to read again.
        ReleaseResource(&h);
        // 7 and 2000 share no factor, so every id comes up once before one repeats: 0, 7, ...
        // 1995, then 2.
        id = (id + 7) % kEntries;
    }
}
BENCHMARK(BM_ColdLoadFromPackedFile);

void BM_OpenAndPreadSameBytes(benchmark::State& state) {
    const PackedFixture& f = Fixture();
    std::vector<std::uint8_t> buffer(kResourceSize);
    int id = 0;
    for (auto _ : state) {
        const int fd = open(f.path.c_str(), O_RDONLY);
        // Resources lie back to back in id order after the directory block, so id 7 is read at
        // dataStart + 1792.
        benchmark::DoNotOptimize(
            pread(fd, buffer.data(), kResourceSize,
                  static_cast<off_t>(f.dataStart + static_cast<std::uint32_t>(id) * kResourceSize)));
        close(fd);
        id = (id + 7) % kEntries;
    }
}
BENCHMARK(BM_OpenAndPreadSameBytes);

} // namespace
