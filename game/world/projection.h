#pragma once

// The fixed isometric projection from grid cells to level pixels, its inverse for picking, and the
// view origin that turns level pixels into view pixels.
#include <cstdint>

#include "engine/display/geometry.h"
#include "game/world/cell_point.h"

// A point of the level's picture plane; a view pixel is the same point relative to the view origin.
struct LevelPixel {
    std::int16_t x = 0;
    std::int16_t y = 0;

    friend bool operator==(const LevelPixel&, const LevelPixel&) = default;
};

inline constexpr int kCellPixelStep = 20; // x per cell along x and y
inline constexpr int kCellRowStep = 10;   // y per cell along x and y
inline constexpr int kLayerPixelStep = 34;

// Level pixel x = (cx + cy) * 20, y = cz * 34 + (cy - cx) * 10. The sums are taken in int and
// saturated into 16 bits, so a cell far outside any level (from a damaged file) cannot wrap onto a
// pixel inside the view; answers false when it had to saturate.
bool ProjectCell(const CellPoint& cell, LevelPixel& pixel);

void LevelToViewPixel(const LevelPixel& levelPixel, LevelPixel& viewPixel);
void ViewToLevelPixel(const LevelPixel& viewPixel, LevelPixel& levelPixel);
bool CellToViewPixel(const CellPoint& cell, LevelPixel& viewPixel);

// The inverse projection with one coordinate fixed: axis 0 fixes x, 1 fixes y, 2 fixes z at value.
// Every division truncates toward zero, as the edit view's picking has always done, so cells left of
// or above the origin come out one step toward zero. Other axes leave the cell unchanged.
void ViewPixelToCell(const LevelPixel& viewPixel, CellPoint& cell, int axis, std::int16_t value);

// The part of the screen that shows the level (set by the game view).
void GetViewRect(Rect16& rect);
void SetViewRect(const Rect16& rect);

void GetViewOrigin(LevelPixel& origin);
void SetViewOrigin(const LevelPixel& origin);
void ScrollViewOrigin(int dx, int dy);

// Zeroes the view state.
void ProjectionReset();
