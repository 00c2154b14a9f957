/*
 * Keeps a fixed table of stopwatch records and reads one stored number either as a start reading
 * or as an elapsed time, depending on the flags. Calls on a single stopwatch go through Find,
 * which checks the handle first, while pausing, resuming and freeing walk the table directly.
 * Starting, stopping, pausing and resuming share one conversion, now - time, which is its own
 * inverse. It must therefore run exactly once at each change between ticking and standing still,
 * or the number changes its meaning.
 */
#include "engine/core/stopwatch.h"

#include <array>

#include "platform/system.h"

namespace {

struct StopwatchRecord {
    std::uint16_t flags = 0;
    // Running and not paused: the clock reading at which it would have shown 0 (now - elapsed).
    // Otherwise: the elapsed milliseconds. All arithmetic is unsigned so the clock's wrap is harmless.
    std::uint32_t time = 0;
};

std::array<StopwatchRecord, kStopwatchCount> gStopwatches;

// The record behind a handle, or null for anything that is not a handle of a stopwatch in use.
StopwatchRecord* Find(Stopwatch handle) {
    if ((handle & 0xFFFF0000u) != kStopwatchMark) {
        return nullptr;
    }
    std::uint32_t index = handle & 0xFFFFu;
    // The index is checked before the table is touched, so a marked handle ending in 10 or more
    // cannot read past the last record.
    if (index >= kStopwatchCount || (gStopwatches[index].flags & kStopwatchInUse) == 0) {
        return nullptr;
    }
    return &gStopwatches[index];
}

bool Ticking(const StopwatchRecord& w) {
    return (w.flags & kStopwatchRunning) != 0 && (w.flags & kStopwatchPaused) == 0;
}

} // namespace

void StopwatchClearAll() {
    for (StopwatchRecord& w : gStopwatches) {
        // The old time stays behind; StopwatchAlloc zeroes it when the slot is taken again.
        w.flags &= static_cast<std::uint16_t>(~(kStopwatchInUse | kStopwatchPaused | kStopwatchRunning));
    }
}

void StopwatchFreeAll() {
    for (StopwatchRecord& w : gStopwatches) {
        if ((w.flags & kStopwatchInUse) != 0) {
            w.flags &= static_cast<std::uint16_t>(~(kStopwatchInUse | kStopwatchPaused | kStopwatchRunning));
        }
    }
}

Stopwatch StopwatchAlloc() {
    for (std::uint32_t i = 0; i < kStopwatchCount; ++i) {
        StopwatchRecord& w = gStopwatches[i];
        if ((w.flags & kStopwatchInUse) == 0) {
            w.flags = kStopwatchInUse;
            w.time = 0;
            // The mark makes even slot 0 a non-zero handle, 0xCACA0000, distinct from the failure
            // answer 0.
            return kStopwatchMark | i;
        }
    }
    return 0;
}

void StopwatchFree(Stopwatch& handle) {
    if (StopwatchRecord* w = Find(handle)) {
        w->flags = 0;
    }
    // Done for an invalid handle too; 0 lacks the mark, so later calls through this variable find
    // nothing.
    handle = 0;
}

void StopwatchStart(Stopwatch handle) {
    StopwatchRecord* w = Find(handle);
    if (w == nullptr || (w->flags & kStopwatchRunning) != 0) {
        return;
    }
    w->flags |= kStopwatchRunning;
    if ((w->flags & kStopwatchPaused) == 0) {
        // With 300 ms elapsed and the clock at 1000 this stores 700, so at 1500 the stopwatch
        // reads 800. While paused the elapsed value must stay as it is, and StopwatchResumeAll
        // converts it instead.
        w->time = platform::TimeMs() - w->time;
    }
}

void StopwatchStop(Stopwatch handle) {
    StopwatchRecord* w = Find(handle);
    if (w == nullptr || (w->flags & kStopwatchRunning) == 0) {
        return;
    }
    w->flags &= static_cast<std::uint16_t>(~kStopwatchRunning);
    if ((w->flags & kStopwatchPaused) == 0) {
        w->time = platform::TimeMs() - w->time;
    }
}

std::uint32_t StopwatchElapsed(Stopwatch handle) {
    const StopwatchRecord* w = Find(handle);
    if (w == nullptr) {
        return 0;
    }
    return Ticking(*w) ? platform::TimeMs() - w->time : w->time;
}

void StopwatchSet(Stopwatch handle, std::uint32_t ms) {
    StopwatchRecord* w = Find(handle);
    if (w == nullptr) {
        return;
    }
    // Setting 250 at clock 1000 stores 750 on a ticking stopwatch and plain 250 on one standing
    // still.
    w->time = Ticking(*w) ? platform::TimeMs() - ms : ms;
}

int StopwatchIsRunning(Stopwatch handle) {
    const StopwatchRecord* w = Find(handle);
    return w != nullptr && Ticking(*w) ? 1 : 0;
}

std::uint32_t StopwatchPauseAll() {
    // One reading serves the whole pass, so the stopwatches freeze at the same instant.
    std::uint32_t now = platform::TimeMs();
    for (StopwatchRecord& w : gStopwatches) {
        if ((w.flags & kStopwatchInUse) == 0 || (w.flags & kStopwatchPaused) != 0) {
            continue;
        }
        if ((w.flags & kStopwatchRunning) != 0) {
            w.time = now - w.time;
        }
        w.flags |= kStopwatchPaused;
    }
    return now;
}

std::uint32_t StopwatchResumeAll() {
    std::uint32_t now = platform::TimeMs();
    for (StopwatchRecord& w : gStopwatches) {
        // A stopwatch allocated during the pause lacks the paused flag and may be ticking;
        // converting it here would turn its start reading into an elapsed time.
        if ((w.flags & kStopwatchInUse) == 0 || (w.flags & kStopwatchPaused) == 0) {
            continue;
        }
        if ((w.flags & kStopwatchRunning) != 0) {
            w.time = now - w.time;
        }
        w.flags &= static_cast<std::uint16_t>(~kStopwatchPaused);
    }
    return now;
}
