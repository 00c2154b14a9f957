#pragma once

// Tile layers: a picture stored as a grid of sprite frames (frame r x columns + c is the tile of row r,
// column c), drawn tile by tile or pre-rendered once into an offscreen canvas and copied. Two slots;
// callers name a layer by slot + 1 (0 is none). The tiled backdrop uses slot 0: the level's background
// picture pre-rendered and repeated over any rectangle of the view, locked to level pixel (0, 0).
#include <cstdint>

#include "engine/display/geometry.h"

inline constexpr std::uint16_t kTileLayerSlots = 2;
inline constexpr std::uint16_t kTileLayerOwnsPack = 1;
inline constexpr std::uint16_t kTileLayerPrerendered = 2;
inline constexpr std::uint16_t kTileBackdropThumbnails = 11080;

// Every slot closed, the switches and the backdrop as at start (tests start here).
void TileLayerReset();

// When on, layers opened by pack id are pre-rendered; answers the previous.
std::uint16_t TileLayerSetPrerender(std::uint16_t on);
// slot + 1, or 0 when no slot is free, the pack is missing, or the grid does not fit (a frame 0 of no
// size, more cells than a u16 counts, or a layer rect past 16-bit coordinates).
std::uint16_t TileLayerOpen(std::uint16_t packId, std::uint16_t columns, std::uint16_t rows, std::int16_t x,
                            std::int16_t y);
// Into slot 0 only; 0 when it is in use.
std::uint16_t TileLayerOpenFirst(std::uint16_t packId, std::uint16_t columns, std::uint16_t rows, std::int16_t x,
                                 std::int16_t y);
// slot is 0-based.
void TileLayerClose(std::uint16_t slot);
void TileLayerCloseFirst();
// Draws the area of the layer (in the layer's coordinates) at (x, y) on the current canvas.
void TileLayerDraw(std::uint16_t slot, std::int16_t x, std::int16_t y, const Rect16& area);
void TileLayerDrawFirst(std::int16_t x, std::int16_t y, const Rect16& area);
// The layer's flags (0 for a free slot) and its rect.
std::uint16_t TileLayerFlags(std::uint16_t slot);
Rect16 TileLayerRect(std::uint16_t slot);

// The backdrop. The world layer installs what turns a view point into a level pixel (without it the
// two are the same).
using TileViewToLevelFn = Point16 (*)(Point16 view);
void TileBackdropSetViewToLevel(TileViewToLevelFn convert);
std::uint16_t TileBackdropSetEnabled(std::uint16_t on);
std::uint16_t TileBackdropIsEnabled();
// The frame count of the thumbnail pack: one frame per background picture.
std::uint16_t TileBackdropCount();
// Only while enabled; a tile size of 0 is refused.
std::uint16_t TileBackdropOpen(std::uint16_t packId, std::uint16_t tileWidth, std::uint16_t tileHeight);
void TileBackdropClose();
void TileBackdropFill(const Rect16& rect);
