// The game view: one cell of scrolling (the buffer moved, the strips drawn, the view presented) beside a
// full redraw of the same view, with a draw that fills every asked rectangle as the World's draw would
// touch every pixel of it.
#include <benchmark/benchmark.h>

#include "bench/bench_screen.h"
#include "engine/display/primitives.h"
#include "game/session/game_view.h"
#include "game/session/main_loop.h"
#include "game/session/status_bar.h"

namespace {

void FillDraw(const Rect16& rect) {
    FillRectColour(rect, 0x01000000u | 0x39E7);
}

// A started view over the bench screen, following a cell.
class ViewWorld {
public:
    ViewWorld() : screen_(false) {
        GameViewReset();
        StatusBarReset();
        GameViewHooks& h = GetGameViewHooks();
        h.drawAll = FillDraw;
        h.drawLayers = [](const Rect16& r, std::int16_t, std::int16_t) { FillDraw(r); };
        h.windowActive = [] { return true; };
        MainLoopReset();
        SetRunFlags(kRunFlagsPlaying);
        GameViewStart();
        GameViewFollowCell(CellPoint{10, 10, 2});
        GameViewUpdate();
        GameViewUpdate();
    }
    ~ViewWorld() {
        GameViewReset();
        StatusBarReset();
    }

private:
    bench::ScreenWorld screen_;
};

void BM_GameViewScrollOneCell(benchmark::State& state) {
    ViewWorld world;
    GetGameViewHooks().findTarget = [](std::uint16_t, GameViewTarget& t) {
        static int step = 0;
        t.cell = CellPoint{static_cast<std::int16_t>(10 + (step++ & 1)), 10, 2};
        return true;
    };
    GameViewSetScrollStyle(3);
    GameViewFollowCharacter(1);
    GameViewUpdate();
    GameViewUpdate();
    for (auto _ : state) {
        GameViewTrack(0);
        GameViewUpdate();
    }
}
BENCHMARK(BM_GameViewScrollOneCell);

void BM_GameViewFullRedraw(benchmark::State& state) {
    ViewWorld world;
    for (auto _ : state) {
        GameViewInvalidateRect(GameViewRect());
        GameViewUpdate();
    }
}
BENCHMARK(BM_GameViewFullRedraw);

} // namespace
