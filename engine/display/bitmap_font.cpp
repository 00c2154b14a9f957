/*
 * Measures, places and draws text whose glyphs are frames of a sprite pack. A font is a small
 * record behind a handle, holding its pack and metrics derived once at creation; each call copies
 * the record out before using it. Text calls take no font argument but use the current one, which
 * a bounded stack can save and restore. Placement, drawing and span measurement share one advance
 * rule, so their positions agree.
 */
#include "engine/display/bitmap_font.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

struct FontState {
    BitmapFontHandle current = 0;
    std::array<BitmapFontHandle, kFontStackDepth> stack{};
    // Index of the last saved font; -1 means the stack is empty.
    int top = -1;
};

FontState gFonts;

bool ReadFont(BitmapFontHandle font, BitmapFont& out) {
    // Refuses a null handle or a block too small to hold a font. The lock ends before the return,
    // so later changes to the copy reach the font only through WriteFont.
    if (font == 0 || MemHandleSize(font) < sizeof(BitmapFont)) {
        return false;
    }
    const void* p = MemHandleLock(font);
    if (p == nullptr) {
        return false;
    }
    std::memcpy(&out, p, sizeof out);
    MemHandleUnlock(font);
    return true;
}

void WriteFont(BitmapFontHandle font, const BitmapFont& in) {
    void* p = MemHandleLock(font);
    if (p != nullptr) {
        std::memcpy(p, &in, sizeof in);
        MemHandleUnlock(font);
    }
}

int PixelWidth(SpritePackHandle pack, std::uint16_t frame) {
    Rect16 r;
    SpritePackPixelRect(r, pack, frame, 0, 0, 0);
    return Rect16Width(r);
}

// Width of a character in a font already read.
int CharWidth(const BitmapFont& f, char c) {
    // Going through unsigned char keeps codes above 127 from turning negative where char is
    // signed.
    const int code = static_cast<unsigned char>(c);
    if (code < kFontFirstChar || code > kFontLastChar) {
        return 0;
    }
    // The space takes its width from the record, not from the frame its code would select.
    if (code == ' ') {
        return f.spaceWidth;
    }
    return PixelWidth(f.pack, static_cast<std::uint16_t>(code - kFontFirstChar));
}

int Advance(const BitmapFont& f, char c) {
    // A character outside the font's range has width 0 but still moves the pen by the spacing.
    return CharWidth(f, c) + f.spacing;
}

int TextWidth(const BitmapFont& f, const char* text) {
    int width = 0;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        width += Advance(f, *p);
    }
    // Takes off the spacing after the last character: widths 7 and 5 with spacing 2 give 9 + 7 - 2
    // = 14.
    return width - f.spacing;
}

std::int16_t Narrow(int v) {
    // Clamps instead of wrapping, so 40000 becomes 32767 rather than a negative coordinate.
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

std::int16_t Field(BitmapFontHandle font, std::int16_t BitmapFont::*field) {
    BitmapFont f;
    return ReadFont(font, f) ? f.*field : 0;
}

} // namespace

BitmapFontHandle FontCreateFromPack(SpritePackHandle pack) {
    if (pack == 0) {
        return 0;
    }
    // The frame that supplies the space width must exist. The pack belongs to this function from
    // the call on: failures release it, and a successful font keeps it until FontDestroy.
    if (SpritePackFrameCount(pack) <= kFontFrameSpace) {
        SpritePackRelease(&pack);
        return 0;
    }
    BitmapFont f;
    f.pack = pack;
    f.spaceWidth = Narrow(PixelWidth(pack, kFontFrameSpace));
    // A quarter of the frame's width less one, but at least 1: width 12 gives 2, and width 3 gives
    // -1, raised to 1.
    f.spacing = Narrow(std::max(1, PixelWidth(pack, kFontFrameSpacing) / 4 - 1));
    Rect16 a;
    SpritePackPixelRect(a, pack, kFontFrameHeight, 0, 0, 0);
    f.glyphHeight = Narrow(Rect16Height(a));
    // The same frame is measured twice: its pixel rectangle gave the glyph height, and its frame
    // rectangle gives the line height.
    SpritePackFrameRect(a, pack, kFontFrameHeight, 0, 0, 0);
    f.lineHeight = Narrow(Rect16Height(a));
    const BitmapFontHandle font = MemHandleAlloc(sizeof(BitmapFont));
    if (font == 0) {
        SpritePackRelease(&pack);
        return 0;
    }
    WriteFont(font, f);
    return font;
}

BitmapFontHandle FontCreate(std::uint16_t packId) {
    // A pack that cannot be had arrives as 0 and makes the result 0.
    return FontCreateFromPack(SpritePackGet(packId));
}

void FontDestroy(BitmapFontHandle* font) {
    if (font == nullptr || *font == 0) {
        return;
    }
    BitmapFont f;
    if (ReadFont(*font, f)) {
        SpritePackRelease(&f.pack);
    }
    // Compared while *font still holds the handle, so later text calls find no current font
    // instead of a freed one.
    if (gFonts.current == *font) {
        gFonts.current = 0;
    }
    MemHandleFree(font);
    *font = 0;
}

std::int16_t FontSpaceWidth(BitmapFontHandle font) {
    return Field(font, &BitmapFont::spaceWidth);
}

std::int16_t FontSpacing(BitmapFontHandle font) {
    return Field(font, &BitmapFont::spacing);
}

std::int16_t FontGlyphHeight(BitmapFontHandle font) {
    return Field(font, &BitmapFont::glyphHeight);
}

std::int16_t FontLineHeight(BitmapFontHandle font) {
    return Field(font, &BitmapFont::lineHeight);
}

void FontSetSpacing(BitmapFontHandle font, std::int16_t spacing) {
    BitmapFont f;
    if (ReadFont(font, f)) {
        // Keeps the same lower bound as creation. Text calls read the record anew, so the change
        // shows in the next one.
        f.spacing = std::max<std::int16_t>(spacing, 1);
        WriteFont(font, f);
    }
}

BitmapFontHandle FontSetCurrent(BitmapFontHandle font) {
    // The old handle is returned so that the caller can put it back. Nothing is acquired or
    // released, and 0 simply leaves no font to draw with.
    const BitmapFontHandle previous = gFonts.current;
    gFonts.current = font;
    return previous;
}

BitmapFontHandle FontGetCurrent() {
    return gFonts.current;
}

std::uint16_t FontPush(BitmapFontHandle font) {
    // A full stack leaves the current font unchanged, so a caller given 0 must not make the
    // matching FontPop.
    if (gFonts.top + 1 >= kFontStackDepth) {
        return 0;
    }
    gFonts.stack[static_cast<std::size_t>(++gFonts.top)] = gFonts.current;
    gFonts.current = font;
    return 1;
}

std::uint16_t FontPop() {
    if (gFonts.top < 0) {
        return 0;
    }
    gFonts.current = gFonts.stack[static_cast<std::size_t>(gFonts.top--)];
    return 1;
}

std::int16_t FontCharWidth(char c) {
    BitmapFont f;
    return ReadFont(gFonts.current, f) ? Narrow(CharWidth(f, c)) : 0;
}

std::int16_t FontTextWidth(const char* text) {
    BitmapFont f;
    return ReadFont(gFonts.current, f) ? Narrow(TextWidth(f, text)) : 0;
}

void FontDrawChar(char c, std::int16_t x, std::int16_t y) {
    BitmapFont f;
    const int code = static_cast<unsigned char>(c);
    // The range test comes before the subtraction, so the frame number cannot fall below 0.
    if (code >= kFontFirstChar && code <= kFontLastChar && ReadFont(gFonts.current, f)) {
        SpritePackDraw(nullptr, f.pack, static_cast<std::uint16_t>(code - kFontFirstChar), x, y, 0, nullptr);
    }
}

std::int16_t FontDrawText(std::int16_t x, std::int16_t y, const char* text) {
    BitmapFont f;
    if (!ReadFont(gFonts.current, f)) {
        return 0;
    }
    // The pen runs in int and is narrowed for each character only, so a long text cannot wrap back
    // into view.
    int pen = x;
    int advance = f.spacing;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        FontDrawChar(*p, Narrow(pen), y);
        advance = Advance(f, *p);
        pen += advance;
    }
    // Answers the advance of the last character, not the total: from x 10 with advances 9 and 7,
    // the characters land at 10 and 19 and the result is 7. Without characters it is the spacing.
    return Narrow(advance);
}

void FontPlaceText(const Rect16& rect, const char* text, std::uint16_t alignFlags, Point16& pen) {
    BitmapFont f;
    const bool haveFont = ReadFont(gFonts.current, f);
    const int width = haveFont ? TextWidth(f, text) : 0;
    const int height = haveFont ? f.lineHeight : 0;
    int x = rect.left;
    // Centring wins when both flags of an axis are set. In a rectangle from 0 to 100, a text 40
    // wide starts at 30.
    if ((alignFlags & kAlignHCentre) != 0) {
        x = rect.left + (rect.right - width - rect.left) / 2;
    } else if ((alignFlags & kAlignRight) != 0) {
        x = rect.right - width;
    }
    int y = rect.top;
    if ((alignFlags & kAlignVCentre) != 0) {
        y = rect.top + (rect.bottom - height - rect.top) / 2;
    } else if ((alignFlags & kAlignBottom) != 0) {
        y = rect.bottom - height;
    }
    // A text larger than the rectangle keeps its start inside: width 140 in 0 to 100 centres at
    // -20 and is moved to 0.
    pen.x = Narrow(std::max<int>(x, rect.left));
    pen.y = Narrow(std::max<int>(y, rect.top));
}

void FontDrawTextInRect(const Rect16& rect, const char* text, std::uint16_t alignFlags) {
    Point16 pen;
    FontPlaceText(rect, text, alignFlags, pen);
    // The rectangle only positions the text; it is not passed on, so a longer text runs past the
    // right edge.
    FontDrawText(pen.x, pen.y, text);
}

void FontTextSpanRect(const Rect16& rect, std::int16_t start, std::int16_t count, const char* text,
                      std::uint16_t alignFlags, Rect16& span) {
    // `span` is input as well as output: the caller sets its height beforehand, and it is read
    // here before being replaced.
    const int height = Rect16Height(span);
    Point16 pen;
    FontPlaceText(rect, text, alignFlags, pen);
    BitmapFont f;
    const bool haveFont = ReadFont(gFonts.current, f);
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    // A negative start counts as 0 and one past the text as its end, so start 5 in a text of 3
    // gives an empty span after the last character.
    const std::size_t first = std::min<std::size_t>(static_cast<std::size_t>(std::max<int>(start, 0)), length);
    const std::size_t last = std::min<std::size_t>(first + static_cast<std::size_t>(std::max<int>(count, 0)), length);
    int left = pen.x;
    int right = 0;
    for (std::size_t i = 0; haveFont && i < first; ++i) {
        left += Advance(f, text[i]);
    }
    right = left;
    // The right edge includes the spacing after the last character. With the pen at 10 and
    // advances 9, 7 and 6, start 1 and count 1 span 19 to 26. Without a font both edges stay at
    // the pen.
    for (std::size_t i = first; haveFont && i < last; ++i) {
        right += Advance(f, text[i]);
    }
    span = MakeRect16(left, pen.y, right, pen.y + height);
}

void FontReset() {
    // Forgets the current font and the stack but frees no font; the owners still destroy theirs.
    gFonts = FontState{};
}
