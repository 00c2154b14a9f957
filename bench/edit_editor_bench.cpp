// The editor's placing rules: filling a 10 x 10 x 10 box of marked cells with copies of a volume through
// them, beside adding the same 1,000 copies straight to the World. The ratio is what the rules cost: the
// hidden-cell check, the erasing of what stood there and the change bookkeeping.
#include <benchmark/benchmark.h>

#include "editor/level_edit.h"
#include "engine/core/chunk_stream.h"
#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/paths.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "game/world/anim_transitions.h"
#include "game/world/image_info.h"
#include "game/world/volume.h"
#include "game/world/world.h"
#include "game/world/world_resources.h"
#include "platform/backend.h"

namespace {

constexpr std::int16_t kBoxFrom = 50;
constexpr std::int16_t kBoxSide = 10;

// A World with a new editor level, a volume on the palette and the box marked.
class EditBench {
public:
    EditBench() {
        platform::ForceHeadless(true);
        FileInit();
        MemHandleInit(1000, 200);
        ResourceFileInit();
        ResourceManagerInit();
        SetDefaultErrorHandler([](ErrorReport*) -> std::int16_t { return 1; });
        PathsInit();
        InitStreams();
        NewImageInfoRegistry(1, 20, 10);
        NewTransitionCache(20, 10);
        WorldSlotsInit();
        world_ = NewWorld();
        WorldNewLevel(*world_);
        volume_ = CreateVolume(0, 1, 0);
        gVolume = volume_;
        LevelEditPanelHooks hooks;
        hooks.category = [] { return kPaletteVolume; };
        hooks.currentVolume = [] { return gVolume; };
        SetLevelEditPanelHooks(hooks);
        edit_ = new LevelEdit();
        CellMarkerSetFillBox(edit_->marks, Corner(0), Corner(kBoxSide - 1));
    }
    ~EditBench() {
        delete edit_;
        ResetLevelEditPanelHooks();
        delete volume_;
        DeleteWorld(world_);
        DeleteTransitionCache();
        DeleteImageInfoRegistry();
        ShutdownStreams();
        ResourceManagerShutdown();
        MemHandleShutdown();
    }
    static CellPoint Corner(std::int16_t offset) {
        const auto c = static_cast<std::int16_t>(kBoxFrom + offset);
        return CellPoint{c, c, c};
    }

    World* world_ = nullptr;
    Volume* volume_ = nullptr;
    LevelEdit* edit_ = nullptr;
    static Volume* gVolume;
};
Volume* EditBench::gVolume = nullptr;

void BM_FillMarksBox(benchmark::State& state) {
    EditBench bench;
    for (auto _ : state) {
        LevelEditFillMarks(*bench.edit_, *bench.world_);
    }
    state.SetItemsProcessed(state.iterations() * kBoxSide * kBoxSide * kBoxSide);
}
BENCHMARK(BM_FillMarksBox);

void BM_WorldAddVolumeBox(benchmark::State& state) {
    EditBench bench;
    for (auto _ : state) {
        for (std::int16_t z = 0; z < kBoxSide; ++z) {
            for (std::int16_t y = 0; y < kBoxSide; ++y) {
                for (std::int16_t x = 0; x < kBoxSide; ++x) {
                    Volume* copy = bench.volume_->Clone();
                    VolumeSetPosition(*copy, CellPoint{static_cast<std::int16_t>(kBoxFrom + x),
                                                       static_cast<std::int16_t>(kBoxFrom + y),
                                                       static_cast<std::int16_t>(kBoxFrom + z)});
                    if (WorldAddVolume(*bench.world_, copy) == 0) {
                        delete copy;
                    }
                }
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kBoxSide * kBoxSide * kBoxSide);
}
BENCHMARK(BM_WorldAddVolumeBox);

} // namespace
