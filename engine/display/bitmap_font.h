#pragma once

// Bitmap fonts: a sprite pack whose frame i is the glyph of character 32 + i, with four metrics taken
// from the glyphs themselves. Text calls act on the current font (a push/pop stack of 16) and draw
// through SpritePackDraw.
#include <cstdint>

#include "engine/core/memory_handles.h"
#include "engine/display/geometry.h"
#include "engine/display/sprite_pack.h"

// A BitmapFont record in a MemHandle.
using BitmapFontHandle = MemHandle;

struct BitmapFont {
    SpritePackHandle pack = 0;
    std::int16_t spaceWidth = 0;  // stored-pixel width of 'o'
    std::int16_t spacing = 1;     // pixels after every character, never below 1
    std::int16_t glyphHeight = 0; // stored-pixel height of 'A'
    std::int16_t lineHeight = 0;  // full cell height of 'A'
};

inline constexpr int kFontStackDepth = 16;
inline constexpr int kFontFirstChar = 32;
inline constexpr int kFontLastChar = 126;
// The glyphs the metrics are read from; a pack must reach 'o'.
inline constexpr std::uint16_t kFontFrameSpace = 'o' - kFontFirstChar;
inline constexpr std::uint16_t kFontFrameSpacing = 'N' - kFontFirstChar;
inline constexpr std::uint16_t kFontFrameHeight = 'A' - kFontFirstChar;

// Loads the glyph pack (SpritePackGet) and measures it; 0 for a missing or short pack.
BitmapFontHandle FontCreate(std::uint16_t packId);
// Takes a loaded glyph pack (the font owns it from then on) and measures it; 0 for a missing pack or
// one with too few frames for the metrics (the pack is then released).
BitmapFontHandle FontCreateFromPack(SpritePackHandle pack);
// Releases the pack, frees the record and zeroes the variable.
void FontDestroy(BitmapFontHandle* font);

std::int16_t FontSpaceWidth(BitmapFontHandle font);
std::int16_t FontSpacing(BitmapFontHandle font);
std::int16_t FontGlyphHeight(BitmapFontHandle font);
std::int16_t FontLineHeight(BitmapFontHandle font);
// Values below 1 are raised to 1.
void FontSetSpacing(BitmapFontHandle font, std::int16_t spacing);

BitmapFontHandle FontSetCurrent(BitmapFontHandle font);
BitmapFontHandle FontGetCurrent();
// 0 (nothing changed) when 16 pushes are already stacked or nothing is stacked.
std::uint16_t FontPush(BitmapFontHandle font);
std::uint16_t FontPop();

// In the current font. Control characters, 127 and bytes from 128 have width 0.
std::int16_t FontCharWidth(char c);
// Sum of (width + spacing), minus one spacing: an empty string measures minus the spacing.
std::int16_t FontTextWidth(const char* text);
void FontDrawChar(char c, std::int16_t x, std::int16_t y);
// Answers the last advance (the spacing for an empty string).
std::int16_t FontDrawText(std::int16_t x, std::int16_t y, const char* text);

// AlignFlags 1 centre, 2 right; 4 centre with the line height, 8 bottom. A position left of (above)
// the rect moves to its edge.
void FontPlaceText(const Rect16& rect, const char* text, std::uint16_t alignFlags, Point16& pen);
void FontDrawTextInRect(const Rect16& rect, const char* text, std::uint16_t alignFlags);
// The rect over characters start .. start + count - 1 of the placed text; its height is the height
// `span` had on entry. A start past the end stops at the end; a count of 0 gives the caret.
void FontTextSpanRect(const Rect16& rect, std::int16_t start, std::int16_t count, const char* text,
                      std::uint16_t alignFlags, Rect16& span);

// No current font, nothing stacked (tests start clean).
void FontReset();
