#pragma once

// The smallest program over the platform layer: one window, a message loop, and an exit when the
// window is closed. Both programs start with it until their own start-up replaces it.
#include <string>

namespace platform {

// Opens a width x height window titled `title` (also its class name) and runs the message loop until
// WM_QUIT; answers the quit code. Headless without a GP2_SCRIPT there is nothing that could ever
// close the window, so it answers 0 at once.
int RunMinimalApp(const std::string& title, int width, int height);

} // namespace platform
