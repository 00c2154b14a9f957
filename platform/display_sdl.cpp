// The real backend's presenter: the screen's pixels go to an SDL streaming texture of the display
// mode's size, drawn at a fixed logical size with whole-number scaling and nearest filtering.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/display_internal.h"
#include "platform/window.h"

namespace platform {
namespace {

struct Presenter {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t format = 0;
    bool fullScreenChosen = false;
    bool fullScreen = false;
    bool centrePending = false; // a mode change resized the window before the desktop showed it
};

Presenter g_presenter;
HWND g_presentWindow = 0;

SDL_Window* MainSdlWindow() {
    HWND hwnd = g_presentWindow != 0 ? g_presentWindow : GetActiveWindow();
    return hwnd != 0 ? static_cast<SDL_Window*>(NativeWindow(hwnd)) : nullptr;
}

void DropRenderer() {
    if (g_presenter.texture != nullptr) {
        SDL_DestroyTexture(g_presenter.texture);
    }
    if (g_presenter.renderer != nullptr) {
        SDL_DestroyRenderer(g_presenter.renderer);
    }
    g_presenter.texture = nullptr;
    g_presenter.renderer = nullptr;
    g_presenter.width = g_presenter.height = g_presenter.format = 0;
}

std::uint32_t TextureFormat(const ScreenView& screen) {
    if (screen.bitCount != 16) {
        return SDL_PIXELFORMAT_UNKNOWN;
    }
    return screen.gMask == 0x03E0 ? SDL_PIXELFORMAT_RGB555 : SDL_PIXELFORMAT_RGB565;
}

void ApplyFullScreen() {
    if (g_presenter.window != nullptr) {
        SDL_SetWindowFullscreen(g_presenter.window, g_presenter.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
}

bool EnsureRenderer(SDL_Window* window) {
    if (window != g_presenter.window) {
        DropRenderer();
        g_presenter.window = window;
        SdlReadDisplaySettings();
        ApplyFullScreen();
    }
    if (g_presenter.renderer == nullptr) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        g_presenter.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (g_presenter.renderer == nullptr) {
            g_presenter.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        }
    }
    return g_presenter.renderer != nullptr;
}

// The position is worked out here: SDL centres by the size it last heard back from the desktop, which
// is still the old one right after a resize.
void CentreWindow(SDL_Window* window) {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_Rect bounds;
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &bounds) == 0) {
        SDL_SetWindowPosition(window, bounds.x + std::max(0, (bounds.w - w) / 2),
                              bounds.y + std::max(0, (bounds.h - h) / 2));
    } else {
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
}

} // namespace

void DisplaySetPresentWindow(HWND window) {
    g_presentWindow = window;
}

void SdlPresentScreen(const ScreenView& screen) {
    SDL_Window* window = MainSdlWindow();
    const std::uint32_t format = TextureFormat(screen);
    if (window == nullptr || format == SDL_PIXELFORMAT_UNKNOWN || !EnsureRenderer(window)) {
        return;
    }
    if (g_presenter.texture == nullptr || g_presenter.width != screen.width || g_presenter.height != screen.height ||
        g_presenter.format != format) {
        if (g_presenter.texture != nullptr) {
            SDL_DestroyTexture(g_presenter.texture);
        }
        g_presenter.texture = SDL_CreateTexture(g_presenter.renderer, format, SDL_TEXTUREACCESS_STREAMING,
                                                int(screen.width), int(screen.height));
        if (g_presenter.texture == nullptr) {
            return;
        }
        g_presenter.width = screen.width;
        g_presenter.height = screen.height;
        g_presenter.format = format;
        SDL_RenderSetLogicalSize(g_presenter.renderer, int(screen.width), int(screen.height));
        SDL_RenderSetIntegerScale(g_presenter.renderer, SDL_TRUE);
    }
    if (g_presenter.centrePending && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0) {
        g_presenter.centrePending = false;
        if (!g_presenter.fullScreen) {
            CentreWindow(window);
        }
    }
    SDL_UpdateTexture(g_presenter.texture, nullptr, screen.pixels, screen.pitch);
    SDL_SetRenderDrawColor(g_presenter.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g_presenter.renderer);
    SDL_RenderCopy(g_presenter.renderer, g_presenter.texture, nullptr, nullptr);
    SDL_RenderPresent(g_presenter.renderer);
}

bool SdlReadDisplaySettings() {
    // Read before the first window is placed, so it is made full-screen rather than moved there later;
    // a choice the program made since stands.
    if (!g_presenter.fullScreenChosen) {
        const char* env = std::getenv("GP2_FULLSCREEN");
        g_presenter.fullScreen = env != nullptr && std::strcmp(env, "1") == 0;
    }
    return g_presenter.fullScreen;
}

void SdlSetFullScreen(bool fullScreen) {
    g_presenter.fullScreenChosen = true;
    g_presenter.fullScreen = fullScreen;
    ApplyFullScreen();
}

void DisplayModeChanged(const DisplayModeInfo& mode) {
    if (IsHeadless()) {
        return;
    }
    SDL_Window* window = MainSdlWindow();
    if (window == nullptr || g_presenter.fullScreen) {
        return;
    }
    // A window shows the mode at the largest whole scale that fits the desktop, at least 1.
    int scale = 1;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(window), &desktop) == 0) {
        while (std::uint32_t(desktop.w) >= mode.width * (scale + 1) &&
               std::uint32_t(desktop.h) >= mode.height * (scale + 1) + 64) {
            ++scale;
        }
    }
    SDL_SetWindowSize(window, int(mode.width) * scale, int(mode.height) * scale);
    CentreWindow(window);
    // A window manager places a window when it first shows it, by the position asked for when it
    // was made; the first present after showing centres it again.
    g_presenter.centrePending = (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) == 0;
}

} // namespace platform
