#include <chrono>
#include <optional>
#include <thread>

#include "platform/internal.h"
#include "platform/system.h"

namespace platform {
namespace {
std::optional<std::uint32_t> g_stepped;

std::uint32_t MonotonicMs() {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}
} // namespace

std::uint32_t TimeMs() {
    return g_stepped ? *g_stepped : MonotonicMs();
}

void SleepMs(std::uint32_t ms) {
    if (g_stepped) {
        // Time moves only when asked in a stepped run, so a wait is an instant step.
        *g_stepped += ms;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool ClockIsStepped() {
    return g_stepped.has_value();
}

namespace detail {
void SetSteppedClock(std::optional<std::uint32_t> startMs) {
    g_stepped = startMs;
}
bool SteppedClockOn() {
    return g_stepped.has_value();
}
void StepClock(std::uint32_t ms) {
    if (!g_stepped) {
        g_stepped = 0;
    }
    *g_stepped += ms; // unsigned: wraps at 2^32 as the system clock does
}
} // namespace detail

} // namespace platform
