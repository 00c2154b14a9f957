#pragma once

// One bit per cell of a box of the level grid: a set bit means a volume stands there. It answers the
// emptiness test of every character step before any list is searched. The grid only grows.
#include <cstdint>
#include <vector>

#include "game/world/cell_point.h"

// No grid is ever larger than this; a box that would need more is refused.
inline constexpr std::uint32_t kOccupancyMaxBytes = 16u << 20;
// A cell outside the grid widens it by this much on each side that must move.
inline constexpr std::int16_t kOccupancyGrowthMargin = 10;

struct OccupancyGrid {
    // The box as given or grown: corner A = (max x, min y, max z), B = (min x, max y, min z); all unset
    // for a grid made without a box. The bit array spans one more cell in each maximum.
    CellPoint a = kUnsetCell;
    CellPoint b = kUnsetCell;
    std::uint32_t bytesPerRow = 0;
    std::uint32_t bytesPerLayer = 0;
    std::vector<std::uint8_t> bits; // empty: no bit array
};

bool CellBoxIsUnset(const CellPoint& a, const CellPoint& b);
// Corner A's x and z at least B's, A's y at most B's.
bool CellBoxIsOrdered(const CellPoint& a, const CellPoint& b);
bool CellInBox(const CellPoint& cell, const CellPoint& a, const CellPoint& b);

// Bytes the bit array of a box needs (with the one-cell widening); 0 for an unset or inverted box, and
// more than kOccupancyMaxBytes for one too large.
std::uint64_t OccupancyBytesFor(const CellPoint& a, const CellPoint& b);

// Null for an inverted box or one over the limit, or when memory runs out. An unset box makes a grid
// without a bit array, which the first set grows.
OccupancyGrid* NewOccupancyGrid(const CellPoint& a, const CellPoint& b);
void DeleteOccupancyGrid(OccupancyGrid*& grid);

// Grows the grid first when the cell lies outside it; 0 when the bit cannot be set (no grid, a cell
// still outside after growing, or a grid that would pass the limit).
int OccupancySet(OccupancyGrid* grid, const CellPoint& cell);
void OccupancyClear(OccupancyGrid* grid, const CellPoint& cell);
bool OccupancyTest(const OccupancyGrid* grid, const CellPoint& cell);
