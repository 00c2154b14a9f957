#include "engine/display/palette.h"

#include "engine/display/canvas.h"

namespace {
Palette g_current = 0;
}

void PaletteReset() {
    g_current = 0;
}

Palette PaletteGetCurrent() {
    return g_current;
}

Palette PaletteSetCurrent(Palette palette) {
    const Palette previous = g_current;
    g_current = palette;
    CanvasReplacePalette(previous, palette, kCanvasWhichAll);
    return previous;
}

std::uint32_t PaletteColourToIndex(Palette palette, std::uint32_t colour, std::uint16_t exact) {
    if ((colour >> 24) == 0x01) {
        return colour & 0xFFFF;
    }
    if (palette == 0) {
        palette = g_current;
    }
    if (palette == 0) {
        return colour;
    }
    const std::uint32_t index = platform::GetNearestPaletteIndex(palette, colour & 0x00FFFFFF);
    if (index == 0xFFFFFFFFu) {
        return colour;
    }
    if (exact != 0) {
        platform::PALETTEENTRY entry;
        if (platform::GetPaletteEntries(palette, index, 1, &entry) != 1 ||
            platform::RGB(entry.peRed, entry.peGreen, entry.peBlue) != (colour & 0x00FFFFFF)) {
            return 0;
        }
    }
    return index;
}
