#pragma once

// The cells the editor can reach: the layers of the editor's layer table and, along x and y, what the
// projection takes without saturating. Offsets are added in int and a result outside is refused, never
// wrapped into 16 bits.
#include "game/world/cell_point.h"
#include "game/world/level_file.h"

class Item;
class ItemList;

inline constexpr int kEditLowestXY = 10;
inline constexpr int kEditHighestXY = 800;
inline constexpr int kEditLowestZ = kEditorLowestZ;
inline constexpr int kEditHighestZ = kEditorHighestZ;

bool EditCellInGrid(int x, int y, int z);
// False (and out untouched) when the cell plus the offset leaves the grid.
bool EditCellOffset(const CellPoint& cell, int dx, int dy, int dz, CellPoint& out);
// The item at a cell as the editor means it: the first there that is neither a marker nor a Monk path
// marker. Null when there is none.
Item* EditItemAt(ItemList& items, const CellPoint& cell);
