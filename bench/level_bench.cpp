// Cost of the level file: reading a level of 20,000 volumes (each with a skin) from the bytes of its file,
// writing it to memory and saving it through a replaced file, beside the plain open + pread of the same
// bytes.
#include "engine/core/byte_stream.h"
#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "game/world/image_info.h"
#include "game/world/level.h"
#include "game/world/level_file.h"
#include "tools/fixtures/anim_tables.h"
#include "tools/fixtures/level_file.h"
#include "tools/fixtures/resource_packer.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLayers = 20;
constexpr int kRows = 20;
constexpr int kPerRow = 50; // 20 x 20 x 50 = 20,000 volumes

// The files the benchmarks read, plus the level's bytes in memory. The table file holds the one
// animation that every skin in the level refers to.
struct LevelFixture {
    std::string dir;
    std::string levelPath;
    std::string tablePath;
    std::vector<std::uint8_t> bytes;

    LevelFixture() {
        // The process id in the name keeps two runs at the same time out of each other's files.
        dir = (std::filesystem::temp_directory_path() / ("gp2_level_bench_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(dir);
        fixtures::RdtRecord record;
        record.animationId = 1000;
        record.pictureId = 7000;
        record.imageKind = 4;
        record.extras = {0, 0x50, 0, 0, 0, 0, 0x3F};
        tablePath = dir + "/T.KVX";
        // Resource number 60 and animation 1000 have to agree with ImageInfoRegistryAddFile(60) in
        // Fixture and with baseAnimation below.
        fixtures::WriteFileAtomically(
            tablePath, fixtures::BuildKvx({fixtures::MakeResource("Rdt", 60, fixtures::WriteRdt(6, {record}))}));
        std::vector<fixtures::VolumeRecordSpec> volumes;
        for (int z = 0; z < kLayers; ++z) {
            for (int y = 0; y < kRows; ++y) {
                for (int x = 0; x < kPerRow; ++x) {
                    fixtures::VolumeRecordSpec v;
                    // Each volume gets a cell of its own, so the count checked in BM_ReadLevel can
                    // reach 20,000. Layers are two apart: z runs 10, 12, up to 48.
                    v.cell = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                              static_cast<std::int16_t>(10 + 2 * z)};
                    v.flags = 0x43;
                    fixtures::SkinRecordSpec skin;
                    skin.baseAnimation = 1000;
                    skin.flags = 0x51;
                    v.slots[0] = {skin};
                    volumes.push_back(v);
                }
            }
        }
        bytes = fixtures::LevelFileBytes(fixtures::LevelOfVolumes(volumes));
        levelPath = dir + "/BENCH.LVL";
        fixtures::WriteFileAtomically(levelPath, bytes);
    }
    ~LevelFixture() {
        std::error_code ignored;
        // The error_code form reports a failed removal through its argument instead of throwing a
        // filesystem error out of a destructor.
        std::filesystem::remove_all(dir, ignored);
    }
};

// Every benchmark starts the layers afresh: others in the same run start and stop them too.
const LevelFixture& Fixture() {
    // Built on the first call only and removed at program exit. It is built before FileInit below
    // has run, so the constructor must not count on the engine's layers being up. Each call has to
    // be matched by a Finish.
    static const LevelFixture fixture;
    FileInit();
    MemHandleInit(1000, 200);
    ResourceFileInit();
    ResourceManagerInit();
    SetDefaultErrorHandler([](ErrorReport*) -> std::int16_t { return 1; });
    // The table file is opened and the registry made first, so that both are there when resource
    // 60 is added.
    OpenResourceFileRef(fixture.tablePath.c_str(), 0);
    NewImageInfoRegistry(1, 20, 10);
    ImageInfoRegistryAddFile(60);
    return fixture;
}

// Takes the layers down in the reverse of the order in which Fixture started them. Levels must be
// deleted before this call.
void Finish() {
    DeleteImageInfoRegistry();
    ResourceManagerShutdown();
    MemHandleShutdown();
}

// Opens, reads and closes on each call, so all three are in the measured time. The result is cut
// to what was really read: if the open or the read fails, n is -1 and the vector comes back empty.
std::vector<std::uint8_t> Pread(const std::string& path, std::size_t size) {
    std::vector<std::uint8_t> out(size);
    const int fd = open(path.c_str(), O_RDONLY);
    const ssize_t n = pread(fd, out.data(), out.size(), 0);
    close(fd);
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

// The stream works on the caller's buffer, which must stay alive during the read. The caller owns
// the returned level and frees it with DeleteLevel.
Level* ReadFromBytes(std::vector<std::uint8_t>& bytes) {
    ByteStream s;
    ByteStreamOpenMemory(s, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return ReadLevel(s);
}

void BM_PreadLevelBytes(benchmark::State& state) {
    const LevelFixture& f = Fixture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Pread(f.levelPath, f.bytes.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes.size()));
    Finish();
}
BENCHMARK(BM_PreadLevelBytes)->Unit(benchmark::kMillisecond);

void BM_ReadLevel(benchmark::State& state) {
    const LevelFixture& f = Fixture();
    for (auto _ : state) {
        // The file read is timed here too, so the difference from BM_PreadLevelBytes is the cost
        // of parsing, counting and deleting the level.
        std::vector<std::uint8_t> bytes = Pread(f.levelPath, f.bytes.size());
        Level* level = ReadFromBytes(bytes);
        if (level == nullptr || VolumeMapCountVolumes(*level) != kLayers * kRows * kPerRow) {
            state.SkipWithError("the level did not read");
        }
        DeleteLevel(level);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes.size()));
    Finish();
}
BENCHMARK(BM_ReadLevel)->Unit(benchmark::kMillisecond);

void BM_WriteLevelToMemory(benchmark::State& state) {
    const LevelFixture& f = Fixture();
    // A copy, because the fixture is const and ReadFromBytes wants a buffer it may modify.
    std::vector<std::uint8_t> bytes = f.bytes;
    Level* level = ReadFromBytes(bytes);
    std::vector<std::uint8_t> out(f.bytes.size() + 4096);
    for (auto _ : state) {
        ByteStream s;
        // Reopened at the start of the same buffer each pass, so passes overwrite one another and
        // nothing is allocated for the output inside the loop.
        ByteStreamOpenMemory(s, out.data(), static_cast<std::uint32_t>(out.size()));
        // The null test comes first, so a level that failed to read ends the benchmark with an
        // error rather than being dereferenced. Any result but 0 counts as a failure.
        if (level == nullptr || level->WriteMap(s, nullptr, level->items) != 0) {
            state.SkipWithError("the level did not write");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes.size()));
    DeleteLevel(level);
    Finish();
}
BENCHMARK(BM_WriteLevelToMemory)->Unit(benchmark::kMillisecond);

void BM_SaveLevelFile(benchmark::State& state) {
    const LevelFixture& f = Fixture();
    std::vector<std::uint8_t> bytes = f.bytes;
    Level* level = ReadFromBytes(bytes);
    // Inside the fixture's directory, so it is removed with it. From the second pass on, the save
    // replaces an existing file.
    const std::string path = f.dir + "/SAVED.LVL";
    for (auto _ : state) {
        if (level == nullptr || SaveLevelFile(*level, nullptr, level->items, path.c_str()) != 0) {
            state.SkipWithError("the level did not save");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes.size()));
    DeleteLevel(level);
    Finish();
}
BENCHMARK(BM_SaveLevelFile)->Unit(benchmark::kMillisecond);

} // namespace
