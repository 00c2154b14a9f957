#pragma once

// Between the display stand-in's core and its SDL presenter; only platform/*.cpp include it.
#include "platform/display.h"

namespace platform {

// Real backend only: show the screen in the main window.
void SdlPresentScreen(const ScreenView& screen);
void SdlSetFullScreen(bool fullScreen);
// Called after every display mode change (the presenter sizes its texture and window).
void DisplayModeChanged(const DisplayModeInfo& mode);
// The window the device cooperates with is the one the screen is shown in.
void DisplaySetPresentWindow(HWND window);

} // namespace platform
