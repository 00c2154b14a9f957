// Arbitrary bytes as a font's glyph pack: the pack check, the metrics taken from its glyphs, then every
// character measured, a line of all of them placed, spanned and drawn, partly off the target.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/display/bitmap_font.h"
#include "engine/display/fuzz/pack_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = packfuzz::Setup();
    (void)ready;
    if (size == 0 || size > (1u << 20)) {
        return 0;
    }
    SpritePackHandle pack = packfuzz::PackFromBytes(data, size);
    if (pack == 0) {
        return 0;
    }
    BitmapFontHandle font = FontCreateFromPack(pack);
    if (font == 0) {
        return 0;
    }
    FontReset();
    FontSetCurrent(font);
    static char text[256];
    for (int i = 0; i < 255; ++i) {
        text[i] = static_cast<char>(i + 1);
        FontCharWidth(text[i]);
    }
    text[255] = '\0';
    FontTextWidth(text);
    Point16 pen{};
    const Rect16 rect{-20, 3, 90, 40};
    for (std::uint16_t align : {0, 1, 2, 4, 8, 1 | 4, 2 | 8}) {
        FontPlaceText(rect, text + 31, align, pen);
        Rect16 span{0, 0, 0, 12};
        FontTextSpanRect(rect, 3, 40, text + 31, align, span);
    }
    static std::vector<std::uint16_t> pixels(64 * 48);
    SpriteDrawTarget target;
    target.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
    target.pitch = 64 * 2;
    target.depth = 16;
    target.bounds = {0, 0, 64, 48};
    target.visible = {2, 1, 60, 47};
    SpritePackBeginDrawOn(target);
    FontDrawText(-8, 5, text + 31);
    FontDrawTextInRect(rect, text + 60, 1 | 4);
    SpritePackEndDraw();
    FontReset();
    FontDestroy(&font);
    return 0;
}
