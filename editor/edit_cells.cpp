#include "editor/edit_cells.h"

#include <cstdint>

#include "game/world/item_kinds.h"
#include "game/world/item_list.h"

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

Item* EditItemAt(ItemList& items, const CellPoint& cell) {
    // The items of one cell stand together in the sorted list: found by one search, not a walk of all,
    // which matters when thousands of markers lie in the level.
    if (ItemListFind(items, cell, 0, 0, 0) == nullptr) {
        return nullptr;
    }
    int i = items.foundIndex;
    while (i > 0 && items.Get(i - 1)->cell == cell) {
        --i;
    }
    for (; i < items.count && items.Get(i)->cell == cell; ++i) {
        Item* item = items.Get(i);
        if (item->kind != kItemKindMarker && item->kind != kItemKindPathMark) {
            return item;
        }
    }
    return nullptr;
}
