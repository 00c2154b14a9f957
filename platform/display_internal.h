#pragma once

// Between the display stand-in's core and its SDL presenter; only platform/*.cpp include it.
#include "platform/display.h"

namespace platform {

// Pixels of fewer than 8 bits, most significant bits first in each byte, as DIBs and surfaces store them.
inline std::uint32_t GetPackedPixel(const std::uint8_t* row, std::uint32_t x, std::uint32_t bits) {
    const std::uint32_t bit = x * bits;
    const std::uint32_t shift = 8 - bits - (bit & 7);
    return (row[bit >> 3] >> shift) & ((1u << bits) - 1);
}

inline void PutPackedPixel(std::uint8_t* row, std::uint32_t x, std::uint32_t bits, std::uint32_t value) {
    const std::uint32_t bit = x * bits;
    const std::uint32_t shift = 8 - bits - (bit & 7);
    const std::uint32_t mask = ((1u << bits) - 1) << shift;
    row[bit >> 3] = static_cast<std::uint8_t>((row[bit >> 3] & ~mask) | ((value << shift) & mask));
}

// Real backend only: show the screen in the main window.
void SdlPresentScreen(const ScreenView& screen);
void SdlSetFullScreen(bool fullScreen);
// The start-up display settings (GP2_FULLSCREEN=1); answers whether windows start full-screen.
bool SdlReadDisplaySettings();
// Called after every display mode change (the presenter sizes its texture and window).
void DisplayModeChanged(const DisplayModeInfo& mode);
// The window the device cooperates with is the one the screen is shown in.
void DisplaySetPresentWindow(HWND window);

} // namespace platform
