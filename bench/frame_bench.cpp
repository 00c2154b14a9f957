// One whole frame of play on the busiest demo level (the hub's yard, wider than the view): the World's
// step, the view drawn in full with the characters and items merged in, the status bar and the present to
// the back buffer. "of_step_budget" is the frame's time as a share of the 66 ms play step; the one-cell
// scroll against a full redraw of the same view is in game_view_bench.cpp and runs in the same binary.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/display/screen.h"
#include "game/session/game_core.h"
#include "game/session/game_events.h"
#include "game/session/game_view.h"
#include "game/session/main_loop.h"
#include "game/session/status_bar.h"
#include "game/world/level_set.h"
#include "game/world/world.h"
#include "game/world/world_step.h"
#include "platform/backend.h"
#include "tools/demo/demo_world.h"
#include "tools/demo/demo_world_stage.h"
#include "tools/fixtures/temp_dir.h"

namespace {

class YardFrame {
public:
    YardFrame() {
        platform::ForceHeadless(true);
        ready_ = stage_.Up(dir_.Path());
        if (!ready_) {
            return;
        }
        World& world = *stage_.world();
        GameViewReset();
        StatusBarReset();
        MainLoopReset();
        SetRunFlags(kRunFlagsPlaying);
        GameViewInstallGameHooks();
        GetGameViewHooks().windowActive = [] { return true; };
        SetScreenRect(Rect16{0, 0, 640, 480});
        set_ = LoadLevelSet(demo::kDemoHubSetId);
        ready_ = BackBufferCreate() == 0 && GameViewStart() == 1 && set_ != nullptr;
        if (ready_) {
            WorldSetLevelSet(world, set_);
            ready_ = WorldLoadLevelFromSet(world, demo::kDemoWideLevelId) == 1 && WorldStartLevel(world) == 1;
        }
    }
    ~YardFrame() {
        GameViewReset();
        StatusBarReset();
        if (stage_.world() != nullptr) {
            WorldSetLevelSet(*stage_.world(), nullptr);
        }
        DeleteLevelSet(set_);
        BackBufferDestroy();
        GameCoreReset();
        GameEventsReset();
        MainLoopReset();
        stage_.Down();
    }
    bool Ready() const { return ready_; }

private:
    fixtures::TempDir dir_;
    demo::DemoWorldStage stage_;
    LevelSet* set_ = nullptr;
    bool ready_ = false;
};

void BM_WholeFrameOfTheYard(benchmark::State& state) {
    YardFrame frame;
    if (!frame.Ready()) {
        state.SkipWithError("the demo yard could not be brought up");
        return;
    }
    std::uint32_t seconds = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        StepWorld(nullptr);
        GameViewTrack(0);
        SetLevelSeconds(++seconds);
        StatusBarTimeChanged();
        GameViewInvalidate();
        GameViewUpdate();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (state.iterations() > 0) {
        state.counters["of_step_budget"] = total / static_cast<double>(state.iterations()) / (kStepMs / 1000.0);
    }
}
BENCHMARK(BM_WholeFrameOfTheYard)->Unit(benchmark::kMillisecond);

} // namespace
