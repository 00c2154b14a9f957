#pragma once

// The small value types that the window, GDI and DirectDraw stand-ins share, with Windows' layouts.
#include <cstdint>

namespace platform {

struct RECT {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct POINT {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

} // namespace platform
