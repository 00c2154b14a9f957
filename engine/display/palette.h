#pragma once

// The current palette that every canvas adopts, and colour-to-index matching for the drawing
// primitives. Only this much of the palette layer lives here so far: fades, colour tables and
// identity palettes come with the rest of the layer.
#include <cstdint>

#include "platform/gdi.h"

using Palette = platform::HPALETTE; // a 32-bit GDI palette id; 0 is none

// Forgets the current palette (tests start here).
void PaletteReset();
Palette PaletteGetCurrent();
// Makes the palette current and hands it to every canvas that held the previous one; answers the
// previous. 0 leaves no palette current: the displays we offer have no system palette to copy.
Palette PaletteSetCurrent(Palette palette);
// 0x01000000 | n is the index n itself; otherwise the palette's nearest entry (0 for the current),
// and with exact = 1 an entry that is not exactly the colour gives 0. Without any palette the colour
// comes back unchanged.
std::uint32_t PaletteColourToIndex(Palette palette, std::uint32_t colour, std::uint16_t exact);
