#include "editor/edit_cells.h"

#include <cstdint>

bool EditCellInGrid(int x, int y, int z) {
    return x >= kEditLowestXY && x <= kEditHighestXY && y >= kEditLowestXY && y <= kEditHighestXY &&
           z >= kEditLowestZ && z <= kEditHighestZ;
}

bool EditCellOffset(const CellPoint& cell, int dx, int dy, int dz, CellPoint& out) {
    const int x = cell.x + dx;
    const int y = cell.y + dy;
    const int z = cell.z + dz;
    if (!EditCellInGrid(x, y, z)) {
        return false;
    }
    out = CellPoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)};
    return true;
}
