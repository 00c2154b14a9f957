#pragma once

// The small value types that the window, GDI and DirectDraw stand-ins share (RECT, POINT, HWND, with
// Windows' layouts) are declared with the window service.
#include "platform/window.h"
