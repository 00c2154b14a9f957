/*
 * Keeps the set's list of markers in step with the items of the World. A new marker goes into the
 * World first and then into the list; a removed one leaves the list first and then the World,
 * which deletes it, so the list does not hold a deleted item. Lookups by cell walk the list, and
 * adding checks for a duplicate, so a cell has at most one marker added this way. Work over many
 * cells runs under a wait cursor.
 */
#include "game/world/cell_marker_set.h"

#include <algorithm>

#include "game/world/item_kinds.h"
#include "game/world/item_world.h"

namespace {

void (*gWaitCursor)(bool) = nullptr;

// The wait cursor while a scope runs.
class WaitCursor {
public:
    // Tied to the scope so that the cursor is taken back on every way out of the function.
    WaitCursor() { Show(true); }
    ~WaitCursor() { Show(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    static void Show(bool on) { ShowCellMarkerWaitCursor(on); }
};

// The sort breaks the item order a binary search would need, so markers are always found by walking.
int IndexAt(const CellMarkerSet& set, const CellPoint& cell) {
    for (int i = 0; i < set.markers.count; ++i) {
        if (set.markers.Get(i)->cell == cell) {
            return i;
        }
    }
    return -1;
}

// Equal ends give 1, so a loop from 5 to 5 with step 1 runs once and stops at 6.
int Step(std::int16_t from, std::int16_t to) {
    return from <= to ? 1 : -1;
}

// The sort key: a marker at x 3, y 7 counts as 7. z plays no part.
int Larger(const Item& marker) {
    return std::max(marker.cell.x, marker.cell.y);
}

} // namespace

CellMarkerSet::CellMarkerSet() : markers(kMarkerListCapacity, kMarkerListGrowth) {
    // The World owns the markers; without this the list would count them as its own.
    markers.notOwner = 1;
}

CellMarkerSet::~CellMarkerSet() = default;

void SetCellMarkerWaitCursor(void (*show)(bool on)) {
    gWaitCursor = show;
}

void ShowCellMarkerWaitCursor(bool on) {
    if (gWaitCursor != nullptr) {
        gWaitCursor(on);
    }
}

// Forgets the markers but leaves them in the World, unlike CellMarkerSetClear. The remembered
// cells stay as they were.
void CellMarkerSetDestroy(CellMarkerSet& set) {
    set.markers.RemoveAll();
    set.current = nullptr;
}

// The last cell changes only when a marker was really added; a duplicate or a failure leaves it
// alone.
void CellMarkerSetAdd(CellMarkerSet& set, const CellPoint& cell, std::uint16_t frame) {
    if (IndexAt(set, cell) >= 0) {
        return;
    }
    Item* marker = CreateItem(kItemKindMarker, kItemNoArgument);
    if (marker == nullptr) {
        return;
    }
    ItemPlace(*marker, cell, 0, frame);
    marker->tag = NextItemNumber();
    // Held by the set only once the World has it, so the set never names an item nobody owns.
    if (WorldAddItem(marker) == 0) {
        return;
    }
    // When the list can't take the marker, it is taken back out of the World, or it would stay
    // visible with no set able to remove it.
    if (set.markers.Insert(marker) == 0) {
        WorldRemoveItem(marker);
        return;
    }
    set.lastCell = cell;
}

bool CellMarkerSetRemove(CellMarkerSet& set, const CellPoint& cell) {
    const int at = IndexAt(set, cell);
    if (at < 0) {
        return false;
    }
    Item* marker = set.markers.Get(at);
    // The list entry and the current pointer go before WorldRemoveItem, which deletes the marker
    // they refer to.
    ItemListRemoveAt(set.markers, at);
    if (set.current == marker) {
        set.current = nullptr;
    }
    WorldRemoveItem(marker);
    return true;
}

bool CellMarkerSetHas(const CellMarkerSet& set, const CellPoint& cell) {
    return IndexAt(set, cell) >= 0;
}

int CellMarkerSetCount(const CellMarkerSet& set) {
    return set.markers.count;
}

// Walks from a to b in either direction on each axis: x from 4 to 2 has step -1, visits 4, 3, 2
// and stops at 1. Each add walks the whole list, so filling 400 cells of an empty set takes about
// 80,000 comparisons.
void CellMarkerSetFillBox(CellMarkerSet& set, const CellPoint& a, const CellPoint& b) {
    if (a == b) {
        return;
    }
    WaitCursor wait;
    const int dz = Step(a.z, b.z);
    const int dy = Step(a.y, b.y);
    const int dx = Step(a.x, b.x);
    // The counters are int because the end lies one past the corner: for a corner at 32767 the end
    // of 32768 would not fit a cell coordinate.
    for (int z = a.z; z != b.z + dz; z += dz) {
        for (int y = a.y; y != b.y + dy; y += dy) {
            for (int x = a.x; x != b.x + dx; x += dx) {
                CellMarkerSetAdd(
                    set, {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)}, 0);
            }
        }
    }
}

void CellMarkerSetClear(CellMarkerSet& set) {
    WaitCursor wait;
    // Taken from the end, so the places of the remaining markers don't change.
    while (set.markers.count > 0) {
        Item* marker = set.markers.Get(set.markers.count - 1);
        ItemListRemoveAt(set.markers, set.markers.count - 1);
        WorldRemoveItem(marker);
    }
    set.current = nullptr;
}

void CellMarkerSetMoveTo(CellMarkerSet& set, const CellPoint& cell) {
    if (set.current == nullptr) {
        return;
    }
    WaitCursor wait;
    const CellPoint from = set.current->cell;
    // Worked out before the loop, since the current marker is itself in the list and moves with
    // the rest. From (5, 5, 2) to (8, 4, 2) the offset is (3, -1, 0). The last cell does not
    // follow the move.
    const int dx = cell.x - from.x;
    const int dy = cell.y - from.y;
    const int dz = cell.z - from.z;
    for (int i = 0; i < set.markers.count; ++i) {
        Item& marker = *set.markers.Get(i);
        WorldRefreshItem(marker,
                         {static_cast<std::int16_t>(marker.cell.x + dx), static_cast<std::int16_t>(marker.cell.y + dy),
                          static_cast<std::int16_t>(marker.cell.z + dz)},
                         0);
        // Shows the marker, so moving a hidden set makes it visible again.
        marker.SetHidden(0, 1);
    }
    set.currentCell = set.current->cell;
    // One sort after all markers have moved, instead of one for each.
    WorldSortItems();
}

void CellMarkerSetHideAll(CellMarkerSet& set, std::uint16_t mode) {
    for (int i = 0; i < set.markers.count; ++i) {
        set.markers.Get(i)->SetHidden(mode, 1);
    }
}

// Selecting null keeps the old current cell: CellMarkerSetGetCurrentCell then still gives the last
// selected cell, while CellMarkerSetCurrentMarkerCell gives the unset one.
void CellMarkerSetSelect(CellMarkerSet& set, Item* marker) {
    set.current = marker;
    if (marker != nullptr) {
        set.currentCell = marker->cell;
    }
}

void CellMarkerSetGetCurrentCell(const CellMarkerSet& set, CellPoint& point) {
    point = set.currentCell;
}

void CellMarkerSetGetLastCell(const CellMarkerSet& set, CellPoint& point) {
    point = set.lastCell;
}

void CellMarkerSetSetLastCell(CellMarkerSet& set, const CellPoint& point) {
    set.lastCell = point;
}

int CellMarkerSetGetMarkers(const CellMarkerSet& set) {
    return set.markers.count;
}

ItemList& CellMarkerSetMarkerList(CellMarkerSet& set) {
    return set.markers;
}

void CellMarkerSetCurrentMarkerCell(const CellMarkerSet& set, CellPoint& point) {
    point = set.current != nullptr ? set.current->cell : CellPoint{kCellUnset, kCellUnset, kCellUnset};
}

// Merges rather than replaces: markers already in the set stay, and the copies are new items with
// frame 0. The last cell is copied after the loop because each add overwrites it.
void CellMarkerSetCopyFrom(CellMarkerSet& set, const CellMarkerSet& other) {
    for (int i = 0; i < other.markers.count; ++i) {
        CellMarkerSetAdd(set, other.markers.Get(i)->cell, 0);
    }
    set.lastCell = other.lastCell;
    if (other.current != nullptr) {
        // The other set's current marker is a different item, so its counterpart is found by cell;
        // when there is none, the selection stays as it was.
        const int at = IndexAt(set, other.currentCell);
        if (at >= 0) {
            CellMarkerSetSelect(set, set.markers.Get(at));
        }
    }
}

void CellMarkerSetSort(CellMarkerSet& set) {
    if (set.markers.slots == nullptr) {
        return;
    }
    // Stable, so markers with equal keys keep their order. Only the slots are reordered: the
    // current pointer stays valid, but an index taken before does not.
    std::stable_sort(set.markers.slots, set.markers.slots + set.markers.count,
                     [](void* a, void* b) { return Larger(*static_cast<Item*>(a)) < Larger(*static_cast<Item*>(b)); });
}
