// Presenting: the full-screen copy of the back buffer to the window, and the flush of a typical
// frame's dirty rectangles, each beside a plain memcpy of the same bytes.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_screen.h"
#include "engine/display/dirty_rect_list.h"
#include "engine/display/screen.h"

namespace {

// The argument picks the path: 0 presents without the display interface, 1 asks for it. The world
// is built before the loop, so its set-up is not timed.
void BM_PresentFullScreen(benchmark::State& state) {
    bench::ScreenWorld world(state.range(0) != 0);
    for (auto _ : state) {
        ScreenPresent(nullptr);
    }
    // Two bytes a pixel at depth 16: 640 * 480 * 2 = 614,400 bytes a present.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 640 * 480 * 2);
}
BENCHMARK(BM_PresentFullScreen)->ArgName("directDraw")->Arg(0)->Arg(1);

void BM_MemcpyFullScreen(benchmark::State& state) {
    std::vector<std::uint8_t> from(640 * 480 * 2, 1), to(640 * 480 * 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(from.size()));
}
BENCHMARK(BM_MemcpyFullScreen);

// A typical frame: a dozen sprite-sized changes over the play field and the status bar's strip.
const std::vector<Rect16>& TypicalFrame() {
    // Left, top, right, bottom, with right and bottom exclusive. No two overlap, so the areas add
    // up: 35,328 pixels, of which the bottom strip is 640 * 32 = 20,480.
    static const std::vector<Rect16> rects = {
        {40, 60, 72, 100},    {200, 80, 236, 124},  {320, 200, 352, 240}, {100, 300, 132, 340},
        {480, 120, 516, 160}, {560, 360, 592, 400}, {260, 320, 296, 364}, {12, 200, 44, 240},
        {400, 40, 432, 80},   {150, 150, 182, 190}, {600, 20, 632, 60},   {0, 448, 640, 480},
    };
    return rects;
}

void BM_DirtyFlushTypicalFrame(benchmark::State& state) {
    bench::ScreenWorld world(state.range(0) != 0);
    for (auto _ : state) {
        // Adding the rectangles is timed along with the flush.
        for (const Rect16& r : TypicalFrame()) {
            DirtyRectAddOnce(r);
        }
        DirtyRectFlush();
    }
    std::int64_t bytes = 0;
    for (const Rect16& r : TypicalFrame()) {
        // Counts the area asked for, 70,656 bytes in all, whatever the flush really copies.
        bytes += std::int64_t(Rect16Width(r)) * Rect16Height(r) * 2;
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_DirtyFlushTypicalFrame)->ArgName("directDraw")->Arg(0)->Arg(1);

void BM_MemcpyTypicalFrame(benchmark::State& state) {
    const std::size_t pitch = 640 * 2;
    std::vector<std::uint8_t> from(pitch * 480, 1), to(pitch * 480);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        // Restarted each pass, so it ends as the bytes of one frame, not of the whole run.
        bytes = 0;
        for (const Rect16& r : TypicalFrame()) {
            const std::size_t rowBytes = std::size_t(Rect16Width(r)) * 2;
            for (int y = r.top; y < r.bottom; ++y) {
                // Rows are copied one by one because a rectangle is narrower than the pitch. The
                // first one starts at 60 * 1280 + 40 * 2 = 76,880 and copies 64 bytes a row.
                std::memcpy(to.data() + y * pitch + r.left * 2, from.data() + y * pitch + r.left * 2, rowBytes);
            }
            bytes += std::int64_t(rowBytes) * Rect16Height(r);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_MemcpyTypicalFrame);

} // namespace
