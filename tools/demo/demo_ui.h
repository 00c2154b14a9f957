#pragma once

// The demo's UI layouts and their pictures in "UI.KVX": screen 900 with nested plain widgets, one
// widget that repeats while held and the library's widgets (a push button, a toggle, a radio group, a
// scroll list of ten entries, an arrow scroll bar with a number label tied to it, a text label, a text
// entry and an animated item) over a backdrop; screen 901, which a click on 900's open widget pushes
// over it and a click on its close widget pops; and layout 950, a message dialog the push button
// opens. Their sprite pack 580 (frames 0-2 the animation, 3-5 the button looks), the backdrop pack,
// the font and the animation script are made here too. The preview program builds the screens.
#include <cstdint>

namespace demo {

inline constexpr std::uint16_t kDemoScreenType = 3000;
inline constexpr std::int16_t kDemoScreen = 900;
inline constexpr std::int16_t kDemoOverScreen = 901;
inline constexpr std::int16_t kDemoDialog = 950;
// The developers' object inspector (demo_inspector.cpp).
inline constexpr std::int16_t kDemoInspectorScreen = 514;

// Widget ids.
inline constexpr std::uint16_t kDemoPanel = 1;
inline constexpr std::uint16_t kDemoFirst = 2;
inline constexpr std::uint16_t kDemoOpen = 3;
inline constexpr std::uint16_t kDemoInner = 4;
inline constexpr std::uint16_t kDemoInnerButton = 5;
inline constexpr std::uint16_t kDemoRepeat = 9;
inline constexpr std::uint16_t kDemoClose = 20;
inline constexpr std::uint16_t kDemoPush = 30;
inline constexpr std::uint16_t kDemoToggle = 31;
inline constexpr std::uint16_t kDemoRadios = 32;
inline constexpr std::uint16_t kDemoList = 33;
inline constexpr std::uint16_t kDemoBar = 34;
inline constexpr std::uint16_t kDemoNumber = 35;
inline constexpr std::uint16_t kDemoLabel = 36;
inline constexpr std::uint16_t kDemoEntry = 37;
inline constexpr std::uint16_t kDemoAnimated = 38;
inline constexpr std::uint16_t kDemoFirstEntry = 300; // list entries 300-309

// Resources.
inline constexpr std::uint16_t kDemoUiPack = 580;
inline constexpr std::uint16_t kDemoButtonFrame = 3; // up, down, third look
inline constexpr std::uint16_t kDemoUiFont = 581;
inline constexpr std::uint16_t kDemoBackdrop = 582;
inline constexpr std::uint16_t kDemoUiScript = 580;

} // namespace demo

#include <string>
#include <vector>

#include "tools/fixtures/xpk_writer.h"

namespace demo {

// One frame per text, each width x height, the text centred in white in the menus' letters (an empty text
// leaves its frame blank); the menus' colour table.
fixtures::XpkPack DemoCaptionPack(const std::vector<std::string>& texts, int width, int height);
// A fading sine tone as an 'AIF' resource's bytes.
std::vector<std::uint8_t> DemoBlip(double hz, double seconds);

} // namespace demo
