#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/internal.h"

namespace platform {
namespace {
std::optional<bool> g_headless;

bool DisplayAvailable() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && std::strcmp(driver, "dummy") == 0) {
        return false;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}
} // namespace

bool IsHeadless() {
    if (!g_headless) {
        const char* env = std::getenv("GP2_HEADLESS");
        bool forced = env != nullptr && std::strcmp(env, "1") == 0;
        g_headless = forced || !DisplayAvailable();
    }
    return *g_headless;
}

void ForceHeadless(bool headless) {
    g_headless = headless;
}

namespace detail {
void Trace(const char* what, const std::string& detail) {
    const char* env = std::getenv("GP2_TRACE");
    if (env != nullptr && std::strcmp(env, "1") == 0) {
        std::fprintf(stderr, "platform: %s: %s\n", what, detail.c_str());
    }
}
} // namespace detail

} // namespace platform
