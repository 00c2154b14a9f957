#include <cstdio>

#include <benchmark/benchmark.h>

#include "engine/core/formatter.h"
#include "engine/core/memory_handles.h"

namespace {

// Lock and unlock of a handle `position` entries into the table: lookup walks the table blocks.
void BM_HandleLockUnlock(benchmark::State& state) {
    MemHandleShutdown();
    MemHandleInit(1000, 200);
    MemHandle handle = 0;
    for (int i = 0; i <= state.range(0); ++i) {
        handle = MemHandleAlloc(16);
    }
    for (auto _ : state) {
        void* p = MemHandleLock(handle);
        benchmark::DoNotOptimize(p);
        MemHandleUnlock(handle);
    }
    MemHandleShutdown();
}
BENCHMARK(BM_HandleLockUnlock)->Arg(0)->Arg(1500);

// The same texts through both formatters; the conversions used mean the same in each.
void BM_FormatText(benchmark::State& state) {
    for (auto _ : state) {
        int n = FormatText("Level %d of %u: %s (%5d|%-8s)", 12, 40u, "Gear world", -7, "ok");
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_FormatText);

void BM_Snprintf(benchmark::State& state) {
    char buffer[256];
    for (auto _ : state) {
        int n = std::snprintf(buffer, sizeof buffer, "Level %d of %u: %s (%5d|%-8s)", 12, 40u, "Gear world", -7, "ok");
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_Snprintf);

} // namespace
