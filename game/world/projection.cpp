/*
 * Converts between grid cells, level pixels and view pixels. The shared view origin is subtracted
 * on the way to the view and added back on the way to the level, so both directions must run under
 * the same origin to match. Sums are taken in int and clamped to 16 bits when stored. The view
 * rectangle is only kept here for others; no conversion reads it.
 */
#include "game/world/projection.h"

#include <algorithm>
#include <limits>

namespace {

LevelPixel gViewOrigin;
Rect16 gViewRect;

// The flag is only ever cleared, so one flag can gather the outcome of several coordinates; the
// caller must start it as true.
std::int16_t Saturate16(int v, bool& exact) {
    constexpr int kLow = std::numeric_limits<std::int16_t>::min();
    constexpr int kHigh = std::numeric_limits<std::int16_t>::max();
    if (v < kLow || v > kHigh) {
        exact = false;
    }
    return static_cast<std::int16_t>(std::clamp(v, kLow, kHigh));
}

std::int16_t Saturate16(int v) {
    bool exact = true;
    return Saturate16(v, exact);
}

} // namespace

bool ProjectCell(const CellPoint& cell, LevelPixel& pixel) {
    bool exact = true;
    // Cell (3, 5, 1) gives x = 8 * 20 = 160 and y = 34 + 2 * 10 = 54.
    pixel.x = Saturate16((cell.x + cell.y) * kCellPixelStep, exact);
    pixel.y = Saturate16(cell.z * kLayerPixelStep + (cell.y - cell.x) * kCellRowStep, exact);
    return exact;
}

void LevelToViewPixel(const LevelPixel& levelPixel, LevelPixel& viewPixel) {
    viewPixel.x = Saturate16(levelPixel.x - gViewOrigin.x);
    viewPixel.y = Saturate16(levelPixel.y - gViewOrigin.y);
}

void ViewToLevelPixel(const LevelPixel& viewPixel, LevelPixel& levelPixel) {
    levelPixel.x = Saturate16(viewPixel.x + gViewOrigin.x);
    levelPixel.y = Saturate16(viewPixel.y + gViewOrigin.y);
}

bool CellToViewPixel(const CellPoint& cell, LevelPixel& viewPixel) {
    LevelPixel level;
    const bool exact = ProjectCell(cell, level);
    LevelToViewPixel(level, viewPixel);
    // The answer covers the projection alone; clamping while the origin is subtracted is not
    // reported.
    return exact;
}

void ViewPixelToCell(const LevelPixel& viewPixel, CellPoint& cell, int axis, std::int16_t value) {
    LevelPixel level;
    ViewToLevelPixel(viewPixel, level);
    // Column recovers x + y, while row holds y - x plus the layer's height counted in rows.
    const int column = level.x / kCellPixelStep;
    const int row = level.y / kCellRowStep;
    const int v = value;
    switch (axis) {
    case 0:
        cell.x = value;
        cell.y = Saturate16(column - v);
        // Uses the y set just above. Taking 2 * y from column + row leaves the layer's height in
        // rows, which becomes pixels and then layers.
        cell.z = Saturate16(((column + row - 2 * cell.y) * kCellRowStep) / kLayerPixelStep);
        break;
    case 1:
        cell.z = Saturate16(((column - 2 * v + row) * kCellRowStep) / kLayerPixelStep);
        cell.x = Saturate16(column - v);
        cell.y = value;
        break;
    case 2: {
        // Without the layer's share, column + row is 2 * y. Pixel (160, 54) at layer 1 gives 8 - 3
        // + 5 = 10, so y = 5 and x = 8 - 5 = 3.
        const int s = column - (v * kLayerPixelStep) / kCellRowStep + row;
        cell.y = Saturate16(s / 2);
        cell.x = Saturate16(column - s / 2);
        cell.z = value;
        break;
    }
    default:
        break;
    }
}

void GetViewRect(Rect16& rect) {
    rect = gViewRect;
}

void SetViewRect(const Rect16& rect) {
    gViewRect = rect;
}

void GetViewOrigin(LevelPixel& origin) {
    origin = gViewOrigin;
}

void SetViewOrigin(const LevelPixel& origin) {
    gViewOrigin = origin;
}

void ScrollViewOrigin(int dx, int dy) {
    // A scroll that hits the limit is cut short: from 32760, 20 to the right stops at 32767, and
    // 20 back then gives 32747.
    gViewOrigin.x = Saturate16(gViewOrigin.x + dx);
    gViewOrigin.y = Saturate16(gViewOrigin.y + dy);
}

void ProjectionReset() {
    gViewOrigin = LevelPixel{};
    gViewRect = Rect16{};
}
