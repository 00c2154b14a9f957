#pragma once

// The demo's UI layouts in "UI.KVX": screen 900 with nested plain widgets and one widget that repeats
// while held, and screen 901, which a click on 900's open widget pushes over it and a click on its
// close widget pops. The preview program builds them with its own screen class.
#include <cstdint>

namespace demo {

inline constexpr std::uint16_t kDemoScreenType = 3000;
inline constexpr std::int16_t kDemoScreen = 900;
inline constexpr std::int16_t kDemoOverScreen = 901;

// Widget ids.
inline constexpr std::uint16_t kDemoPanel = 1;
inline constexpr std::uint16_t kDemoFirst = 2;
inline constexpr std::uint16_t kDemoOpen = 3;
inline constexpr std::uint16_t kDemoInner = 4;
inline constexpr std::uint16_t kDemoInnerButton = 5;
inline constexpr std::uint16_t kDemoRepeat = 9;
inline constexpr std::uint16_t kDemoClose = 20;

} // namespace demo
