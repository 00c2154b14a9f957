#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/internal.h"

namespace platform {
namespace {
std::optional<bool> g_headless;
std::string g_reason;

bool EnvIs(const char* name, const char* value) {
    const char* env = std::getenv(name);
    return env != nullptr && std::strcmp(env, value) == 0;
}

bool EnvSet(const char* name) {
    const char* env = std::getenv(name);
    return env != nullptr && *env != '\0';
}

// Headless, and why; empty when a real display is open.
std::string Decide() {
    if (EnvIs("GP2_HEADLESS", "1")) {
        return "GP2_HEADLESS=1";
    }
    if (EnvIs("SDL_VIDEODRIVER", "dummy")) {
        return "SDL_VIDEODRIVER=dummy";
    }
    if (!EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) {
        return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    }
    // A display that is named but cannot be reached makes SDL fall back to a driver that shows nothing:
    // the window would be invisible and the run without end.
    if (!detail::VideoOpen()) {
        return "no display could be opened";
    }
    const std::string driver = detail::VideoDriverName();
    if (driver == "offscreen" || driver == "dummy") {
        detail::VideoClose();
        return "no display could be opened (only SDL's " + driver + " driver started)";
    }
    return "";
}
} // namespace

bool IsHeadless() {
    if (!g_headless) {
        g_reason = Decide();
        g_headless = !g_reason.empty();
    }
    return *g_headless;
}

const std::string& HeadlessReason() {
    IsHeadless();
    return g_reason;
}

void ForceHeadless(bool headless) {
    g_headless = headless;
    g_reason = headless ? "forced by a test" : "";
}

void ResetHeadlessChoice() {
    g_headless.reset();
    g_reason.clear();
}

namespace detail {
void Trace(const char* what, const std::string& detail) {
    if (EnvIs("GP2_TRACE", "1")) {
        std::fprintf(stderr, "platform: %s: %s\n", what, detail.c_str());
    }
}
} // namespace detail

} // namespace platform
