#pragma once

// Ten stopwatches over the millisecond clock, for the fixed-rate steps and other timed work. A handle
// carries a mark in its high half so that a stray number is not taken for a stopwatch.
#include <cstdint>

using Stopwatch = std::uint32_t;

inline constexpr std::uint32_t kStopwatchCount = 10;
inline constexpr std::uint32_t kStopwatchMark = 0xCACA0000;

inline constexpr std::uint16_t kStopwatchInUse = 0x8000;
inline constexpr std::uint16_t kStopwatchPaused = 0x0100;
inline constexpr std::uint16_t kStopwatchRunning = 0x0001;

// Start-up and test reset: every stopwatch free.
void StopwatchClearAll();
// Shut-down: frees those in use.
void StopwatchFreeAll();

// The first free stopwatch, in use, stopped, elapsed 0; 0 when all ten are taken.
Stopwatch StopwatchAlloc();
void StopwatchFree(Stopwatch& handle);

void StopwatchStart(Stopwatch handle);
void StopwatchStop(Stopwatch handle);
std::uint32_t StopwatchElapsed(Stopwatch handle);
// Makes the stopwatch read ms now; a running one keeps counting from there.
void StopwatchSet(Stopwatch handle, std::uint32_t ms);
int StopwatchIsRunning(Stopwatch handle);

// Freeze and thaw every stopwatch in use; both answer the clock reading they used.
std::uint32_t StopwatchPauseAll();
std::uint32_t StopwatchResumeAll();
