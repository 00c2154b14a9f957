/*
 * Keeps a level's volumes in a table of layers indexed by z, where a layer holds rows by rising y
 * and a row holds volumes by falling x. Adding or removing a volume changes its row, then
 * refreshes row, layer and map box in that order, because each cached rectangle and bound is built
 * from the level below it. Lookups ask the box and the occupancy grid before they go down through
 * layer and row. A smaller z lies higher, so drawing runs from the largest z to the smallest and
 * the hit test runs the other way. Overlays pass down a column from a source to the nearest
 * receiver and are worked out again as volumes come and go.
 */
#include "game/world/volume_map.h"

#include <algorithm>
#include <new>

#include "engine/core/byte_stream.h"
#include "engine/core/program.h"
#include "game/world/character_list.h"
#include "game/world/item_list.h"
#include "game/world/object_factory.h"
#include "game/world/projection.h"
#include "game/world/world_hooks.h"

namespace {

// Starts as a function that does nothing, so DeleteElement can call it without a null test.
VolumeLeavesFn gVolumeLeaves = [](Volume&) {};

// The first rectangle replaces the running one, so the zero Rect16 that a Refresh starts from
// takes no part in the union.
Rect16 Widened(const Rect16& rect, const Rect16& by, bool first) {
    return first ? by : Rect16Union(rect, by);
}

// The clip in level pixels, where rows and layers keep their rectangles.
Rect16 ClipInLevel(const Rect16& viewRect) {
    LevelPixel topLeft;
    LevelPixel bottomRight;
    ViewToLevelPixel(LevelPixel{viewRect.left, viewRect.top}, topLeft);
    ViewToLevelPixel(LevelPixel{viewRect.right, viewRect.bottom}, bottomRight);
    return MakeRect16(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

bool Meets(const Rect16& a, const Rect16& b) {
    Rect16 common;
    return Rect16Intersect(common, a, b);
}

// Left and top belong to the rectangle, right and bottom do not: with left 0 and right 40, x 39 is
// inside and x 40 is outside.
bool Contains(const Rect16& r, const Point16& p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Binary search over a list sorted by key; the index or -1.
template <class List, class Less> int SearchIndex(const List& list, std::int16_t key, Less keyOf) {
    // The list must be sorted the way keyOf.Before says. In a row with x 9, 6, 2 and key 2, the
    // middle is 6; Before(6, 2) holds, so low becomes 2 and the next probe finds the key at index
    // 2.
    int low = 0;
    int high = list.count - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const std::int16_t k = keyOf(*list.Get(mid));
        if (k == key) {
            return mid;
        }
        if (keyOf.Before(k, key)) {
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return -1;
}

// Rows run from the largest x to the smallest, so a larger x comes before a smaller one.
struct RowX {
    std::int16_t operator()(const Volume& v) const { return v.cell.x; }
    bool Before(std::int16_t a, std::int16_t b) const { return a > b; }
};
// Layers run from the smallest y to the largest, the opposite sense to RowX.
struct LayerY {
    std::int16_t operator()(const VolumeRow& r) const { return r.y; }
    bool Before(std::int16_t a, std::int16_t b) const { return a < b; }
};

// Turns a z into a table position: with lowestZ -2, z 1 is entry 3. The entry may still be null,
// since a z inside the range need not have a layer.
bool TableIndex(const VolumeMap& map, std::int16_t z, std::size_t& index) {
    if (map.layers.empty() || z < map.lowestZ || z > map.highestZ) {
        return false;
    }
    index = static_cast<std::size_t>(z - map.lowestZ);
    return index < map.layers.size();
}

// Makes room in the table for a z outside it.
bool CoverZ(VolumeMap& map, std::int16_t z) {
    // An empty table has no range to widen, so both bounds start at this z.
    if (map.layers.empty()) {
        map.lowestZ = z;
        map.highestZ = z;
        map.layers.assign(1, nullptr);
        return true;
    }
    if (z < map.lowestZ) {
        // New entries in front shift the existing layers, so lowestZ must move with them: going
        // from lowestZ 3 to z 1 inserts two nulls and layer 3 moves from entry 0 to entry 2.
        // Indexes taken before this call no longer hold.
        map.layers.insert(map.layers.begin(), static_cast<std::size_t>(map.lowestZ - z), nullptr);
        map.lowestZ = z;
    } else if (z > map.highestZ) {
        map.layers.resize(map.layers.size() + static_cast<std::size_t>(z - map.highestZ), nullptr);
        map.highestZ = z;
    }
    return true;
}

// Hands the value straight to VolumeSetOverlay; nothing is compared here.
void SetOverlayIfChanged(Volume& volume, std::uint8_t value, std::uint16_t notify) {
    VolumeSetOverlay(volume, value, notify);
}

// The lower bound is exclusive and the upper inclusive: low 1 and high 4 accept distances 2, 3 and
// 4. Equal bounds accept nothing.
bool InWindow(int distance, std::uint8_t low, std::uint8_t high) {
    return distance > low && distance <= high;
}

// Visits volumes by rising z, rising y and falling x. The callback must not add or remove volumes,
// because the loops run directly over the live table, layers and rows.
template <class Fn> void ForEachVolume(const VolumeMap& map, Fn fn) {
    for (VolumeLayer* layer : map.layers) {
        if (layer == nullptr) {
            continue;
        }
        for (int r = 0; r < layer->count; ++r) {
            VolumeRow* row = layer->Get(r);
            for (int i = 0; i < row->count; ++i) {
                fn(*row->Get(i));
            }
        }
    }
}

} // namespace

// Null puts the do-nothing function back, which keeps the pointer callable.
void SetVolumeLeavesHook(VolumeLeavesFn hook) {
    gVolumeLeaves = hook != nullptr ? hook : [](Volume&) {};
}

// ---- rows and layers ----

VolumeRow::VolumeRow(std::int16_t rowY, std::uint16_t capacity, std::uint16_t growth)
    : SortedPtrList(capacity, growth), y(rowY) {}

// Once the base destructor runs, virtual calls no longer reach this class's DeleteElement.
VolumeRow::~VolumeRow() {
    // Here, not in the base destructor, so that the leave hook runs for every member.
    RemoveAll();
}

// The hook runs before the base class handles the slot, while the volume is still whole. A row
// that does not own its volumes skips it, since they live on elsewhere.
void VolumeRow::DeleteElement(void** slot) {
    if (notOwner == 0 && *slot != nullptr) {
        gVolumeLeaves(*static_cast<Volume*>(*slot));
    }
    SortedPtrList::DeleteElement(slot);
}

// Rebuilds what Find and drawing take from the row: first x, density and rectangle. It must run
// after a change to the row, or Find computes positions from stale values.
void VolumeRow::Refresh() {
    firstX = count > 0 ? Get(0)->cell.x : 0;
    // A row is dense when its x values have no gaps: 7, 6, 5 gives 7 - 5 = 2, which is count - 1.
    // For 7, 5 the difference is 2 but count - 1 is 1, so Find has to search. This relies on no x
    // occurring twice.
    dense = count == 0 || Get(0)->cell.x - Get(count - 1)->cell.x == count - 1;
    rect = Rect16{};
    for (int i = 0; i < count; ++i) {
        Rect16 box;
        VolumeLevelBox(*Get(i), box);
        rect = Widened(rect, box, i == 0);
    }
}

Volume* VolumeRow::Find(std::int16_t x) const {
    if (count == 0) {
        return nullptr;
    }
    if (dense) {
        // Without gaps the position follows from the first x: with firstX 7, x 5 is at index 2. An
        // x outside the row gives a negative or too large index and so null.
        const int index = firstX - x;
        return index >= 0 && index < count ? Get(index) : nullptr;
    }
    const int index = SearchIndex(*this, x, RowX{});
    return index < 0 ? nullptr : Get(index);
}

VolumeLayer::VolumeLayer(std::int16_t layerZ, std::uint16_t capacity, std::uint16_t growth)
    : SortedPtrList(capacity, growth), z(layerZ) {}

// Uses the rectangles the rows have cached, so a changed row must be refreshed before its layer.
void VolumeLayer::Refresh() {
    firstY = count > 0 ? Get(0)->y : 0;
    dense = count == 0 || Get(count - 1)->y - Get(0)->y == count - 1;
    rect = Rect16{};
    bool first = true;
    for (int i = 0; i < count; ++i) {
        // A row without volumes has a zero rectangle, which would stretch the layer's rectangle
        // for nothing.
        if (Get(i)->count > 0) {
            rect = Widened(rect, Get(i)->rect, first);
            first = false;
        }
    }
}

// The row found may be empty: removing the last volume leaves its row in the layer until
// VolumeMapCompact runs.
VolumeRow* VolumeLayer::Find(std::int16_t y) const {
    if (count == 0) {
        return nullptr;
    }
    if (dense) {
        const int index = y - firstY;
        return index >= 0 && index < count ? Get(index) : nullptr;
    }
    const int index = SearchIndex(*this, y, LayerY{});
    return index < 0 ? nullptr : Get(index);
}

// ---- the map ----

VolumeMap::VolumeMap() {
    // With no layers this sets both corners to the empty-map cell.
    VolumeMapRecomputeBounds(*this);
}

// The corners a and b size the occupancy grid, while low and high size the layer table. With low
// above high the table stays empty and the first volume added sets the range. Layers themselves
// are made when a volume first needs them.
VolumeMap::VolumeMap(const CellPoint& a, const CellPoint& b, std::int16_t low, std::int16_t high,
                     std::uint16_t capacity, std::uint16_t growth)
    : newLayerCapacity(capacity), newLayerGrowth(growth) {
    if (low <= high) {
        lowestZ = low;
        highestZ = high;
        layers.assign(static_cast<std::size_t>(high - low + 1), nullptr);
    }
    // The map box describes the volumes present, not the corners passed in, so a new map starts
    // with the empty box.
    VolumeMapRecomputeBounds(*this);
    grid = NewOccupancyGrid(a, b);
}

VolumeMap::~VolumeMap() {
    // Layers go before the grid, items and characters, so a leave hook called meanwhile still
    // finds those three. Clearing each entry makes a lookup of a layer already deleted answer
    // null.
    for (VolumeLayer*& layer : layers) {
        delete layer;
        layer = nullptr;
    }
    DeleteOccupancyGrid(grid);
    DeleteItemList(items);
    DeleteCharacterList(characters);
}

// Null means either that z is outside the table or that no layer was made for it.
VolumeLayer* VolumeMapLayerAt(const VolumeMap& map, std::int16_t z) {
    std::size_t index = 0;
    return TableIndex(map, z, index) ? map.layers[index] : nullptr;
}

// Corner A takes the largest x and z and the smallest y, corner B the smallest x and z and the
// largest y. Code that walks the box relies on this mixed order, and rows left empty do not count.
void VolumeMapRecomputeBounds(VolumeMap& map) {
    CellPoint a = kUnsetCell;
    CellPoint b = kUnsetCell;
    for (VolumeLayer* layer : map.layers) {
        if (layer == nullptr || layer->count == 0) {
            continue;
        }
        for (int r = 0; r < layer->count; ++r) {
            const VolumeRow* row = layer->Get(r);
            if (row->count == 0) {
                continue;
            }
            // An unset coordinate accepts the first value it meets, so no starting extreme is
            // needed.
            if (b.z == kCellUnset || b.z > layer->z) {
                b.z = layer->z;
            }
            if (a.z == kCellUnset || a.z < layer->z) {
                a.z = layer->z;
            }
            if (a.y == kCellUnset || a.y > row->y) {
                a.y = row->y;
            }
            if (b.y == kCellUnset || b.y < row->y) {
                b.y = row->y;
            }
            // Because a row runs from large x to small, its two ends give the extremes without
            // visiting the volumes between them.
            const std::int16_t maxX = row->Get(0)->cell.x;
            const std::int16_t minX = row->Get(row->count - 1)->cell.x;
            if (a.x == kCellUnset || a.x < maxX) {
                a.x = maxX;
            }
            if (b.x == kCellUnset || b.x > minX) {
                b.x = minX;
            }
        }
    }
    if (a.x == kCellUnset || a.y == kCellUnset || a.z == kCellUnset || b.x == kCellUnset || b.y == kCellUnset ||
        b.z == kCellUnset) {
        a = b = CellPoint{kEmptyMapCell, kEmptyMapCell, kEmptyMapCell};
    } else {
        // The box reaches kBoxDepthBelow past the deepest layer, so it contains z values that have
        // no layer. The sum is an int and is capped before it narrows, or it could wrap to a
        // negative z.
        a.z = static_cast<std::int16_t>(std::min(a.z + kBoxDepthBelow, 0x7FFF));
    }
    map.boxA = a;
    map.boxB = b;
}

// The volume's cell must be set beforehand, since it picks the layer, the row and the place in the
// row. Returns 0 for a null volume or when a layer, a row or the insertion fails.
int VolumeMapAddVolume(VolumeMap& map, Volume* volume) {
    if (volume == nullptr) {
        return 0;
    }
    const CellPoint cell = volume->cell;
    std::size_t index = 0;
    if (!TableIndex(map, cell.z, index)) {
        // The index is taken again after growing, because entries added in front change it.
        if (!CoverZ(map, cell.z) || !TableIndex(map, cell.z, index)) {
            return 0;
        }
    }
    VolumeLayer*& layer = map.layers[index];
    if (layer == nullptr) {
        layer = new (std::nothrow) VolumeLayer(cell.z, map.newLayerCapacity, map.newLayerGrowth);
        if (layer == nullptr) {
            return 0;
        }
    }
    VolumeRow* row = layer->Find(cell.y);
    if (row != nullptr) {
        // Another volume in the same cell gives up its overlay effects before the insertion.
        // Adding the same volume again skips this step.
        if (Volume* old = row->Find(cell.x); old != nullptr && old != volume) {
            UnlinkOverlay(map, *old, 1);
        }
    } else {
        row = new (std::nothrow) VolumeRow(cell.y, layer->rowCapacity, layer->rowGrowth);
        // A row that could not be inserted belongs to nobody yet, so it is deleted here; deleting
        // null when the allocation failed does nothing.
        if (row == nullptr || layer->Insert(row) == 0) {
            delete row;
            return 0;
        }
    }
    const int inserted = row->Insert(volume);
    // Both refreshes run even if the insertion failed, so the caches match whatever the row now
    // holds.
    row->Refresh();
    layer->Refresh();
    if (inserted != 0) {
        // Box and occupancy must be current before the overlay step, whose searches stop at the
        // edge of the box and look cells up through the grid.
        VolumeMapRecomputeBounds(map);
        OccupancySet(map.grid, cell);
        PropagateOverlay(map, *volume, 1);
    }
    return inserted;
}

int VolumeMapRemoveVolumeAt(VolumeMap& map, const CellPoint& cell) {
    // A cell outside the box or unmarked in the grid is rejected without touching the layers.
    if (!CellInBox(cell, map.boxA, map.boxB) || !OccupancyTest(map.grid, cell)) {
        return 0;
    }
    VolumeLayer* layer = VolumeMapLayerAt(map, cell.z);
    VolumeRow* row = layer != nullptr ? layer->Find(cell.y) : nullptr;
    Volume* volume = row != nullptr ? row->Find(cell.x) : nullptr;
    if (volume == nullptr) {
        return 0;
    }
    // Must come first: it reads the volume's flags and starts its searches from the volume's cell,
    // which may fall outside the box once the bounds shrink.
    UnlinkOverlay(map, *volume, 1);
    OccupancyClear(map.grid, cell);
    // A row that owns its volumes deletes this one here, so the pointer must not be used
    // afterwards. The row stays even when it becomes empty.
    const int removed = row->Remove(cell.x);
    row->Refresh();
    layer->Refresh();
    if (removed != 0) {
        VolumeMapRecomputeBounds(map);
    }
    return removed;
}

// Box and grid are asked first, so a volume whose occupancy mark is missing is not found even if
// its row holds it.
Volume* FindVolumeAt(const VolumeMap& map, const CellPoint& cell) {
    if (!CellInBox(cell, map.boxA, map.boxB) || !OccupancyTest(map.grid, cell)) {
        return nullptr;
    }
    const VolumeLayer* layer = VolumeMapLayerAt(map, cell.z);
    const VolumeRow* row = layer != nullptr ? layer->Find(cell.y) : nullptr;
    return row != nullptr ? row->Find(cell.x) : nullptr;
}

// Corner a has the largest x and z and the smallest y, as in the map box. The result is 1 if
// something was inserted and 0 otherwise, not a count. A list passed in is extended; a null one is
// created at the first match, so it stays null when nothing matches.
int VolumeMapCollectInBox(const VolumeMap& map, const CellPoint& a, const CellPoint& b, StreamedObjectList*& list,
                          VolumeFilter filter, std::uintptr_t argument) {
    int added = 0;
    // The counter is an int, so it can step below the smallest 16-bit z and end the loop.
    for (int z = a.z; z >= b.z; --z) {
        const VolumeLayer* layer = VolumeMapLayerAt(map, static_cast<std::int16_t>(z));
        if (layer == nullptr) {
            continue;
        }
        for (int r = 0; r < layer->count; ++r) {
            const VolumeRow* row = layer->Get(r);
            if (row->y < a.y || row->y > b.y) {
                continue;
            }
            for (int i = 0; i < row->count; ++i) {
                Volume* volume = row->Get(i);
                if (volume->cell.x < b.x || volume->cell.x > a.x || (filter != nullptr && !filter(*volume, argument))) {
                    continue;
                }
                if (list == nullptr) {
                    // The first argument makes the list a non-owner, so deleting it leaves the
                    // volumes with the map.
                    list = NewStreamedObjectList(1, 9, 3);
                    if (list == nullptr) {
                        return added;
                    }
                }
                if (list->Insert(volume) != 0) {
                    added = 1;
                }
            }
        }
    }
    return added;
}

// Without corners the whole map box is used. The caller gets a list to delete, or null when no
// volume passes.
StreamedObjectList* CollectLevelVolumes(const VolumeMap& map, const CellPoint* boxCorners, VolumeFilter filter) {
    StreamedObjectList* list = nullptr;
    const CellPoint a = boxCorners != nullptr ? boxCorners[0] : map.boxA;
    const CellPoint b = boxCorners != nullptr ? boxCorners[1] : map.boxB;
    VolumeMapCollectInBox(map, a, b, list, filter, 0);
    return list;
}

// Answers with a list of the matching volumes rather than a flag; null stands for none, and a
// non-null list is the caller's to delete.
StreamedObjectList* LevelHasKind5Volume(const VolumeMap& map) {
    return CollectLevelVolumes(map, nullptr, [](const Volume& v, std::uintptr_t) { return v.IsKind5() != 0; });
}

// Finds the nearest closed volume with one of the wanted flags, stepping at most kSearchAlongCells
// cells. The starting cell is not examined, because the step comes before the test.
Volume* SearchVolumeAlong(const VolumeMap& map, const CellPoint& cell, std::uint8_t mask, std::uint32_t flagMask) {
    CellPoint at = cell;
    for (int i = 0; i < kSearchAlongCells; ++i) {
        StepCell(mask, at);
        if (!CellInBox(at, map.boxA, map.boxB)) {
            return nullptr;
        }
        Volume* volume = FindVolumeAt(map, at);
        // Only the low 16 flag bits can match, and volumes that are open or held open are passed
        // through as if absent.
        if (volume != nullptr && (volume->volumeFlags & flagMask & 0xFFFF) != 0 &&
            (volume->volumeFlags & (kVolumeHeldOpen | kVolumeOpen)) == 0) {
            return volume;
        }
    }
    return nullptr;
}

// Works both ways, so the order in which source and receiver are added does not matter: a receiver
// looks up for its source, and a source or blocker looks down for the receiver it affects.
void PropagateOverlay(const VolumeMap& map, Volume& volume, std::uint16_t notify) {
    constexpr std::uint32_t kSourceOrBlocker = kVolumeOverlaySource | kVolumeOverlayBlocker;
    if ((volume.volumeFlags & kVolumeOverlayReceiver) != 0) {
        const Volume* above = SearchVolumeAlong(map, volume.cell, kDirUp, kSourceOrBlocker);
        // The nearest source or blocker decides, so a plain blocker in between cuts off a source
        // above it. A receiver at z 10 under a source at z 7 with window 1 to 4 has distance 3 and
        // takes the value. When the test fails, the overlay is left as it was.
        if (above != nullptr && (above->volumeFlags & kVolumeOverlaySource) != 0 &&
            InWindow(volume.cell.z - above->cell.z, above->overlayLow, above->overlayHigh)) {
            SetOverlayIfChanged(volume, above->overlayValue, notify);
        }
    }
    if ((volume.volumeFlags & kSourceOrBlocker) != 0) {
        Volume* below = SearchVolumeAlong(map, volume.cell, kDirDown, kVolumeOverlayBlocker | kVolumeOverlayReceiver);
        if (below != nullptr && (below->volumeFlags & kVolumeOverlayReceiver) != 0) {
            // A blocker that is no source, or a source out of range, sends 0 and so clears what
            // the receiver had from higher up.
            const bool gives = (volume.volumeFlags & kVolumeOverlaySource) != 0 &&
                               InWindow(below->cell.z - volume.cell.z, volume.overlayLow, volume.overlayHigh);
            SetOverlayIfChanged(*below, gives ? volume.overlayValue : 0, notify);
        }
    }
}

// Undoes what the volume does to its column just before it leaves. Its own overlay is cleared, and
// the receiver below is set as if the searches met nothing in this cell.
void UnlinkOverlay(const VolumeMap& map, Volume& volume, std::uint16_t notify) {
    constexpr std::uint32_t kSourceOrBlocker = kVolumeOverlaySource | kVolumeOverlayBlocker;
    bool pending = false;
    std::uint8_t value = 0;
    std::uint8_t low = 0;
    std::uint8_t high = 0;
    int fromZ = volume.cell.z;
    if (volume.overlay != 0) {
        value = volume.overlay;
        low = volume.overlayLow;
        high = volume.overlayHigh;
        VolumeSetOverlay(volume, 0, notify);
        pending = true;
    }
    if ((volume.volumeFlags & kSourceOrBlocker) != 0) {
        const Volume* above = SearchVolumeAlong(map, volume.cell, kDirUp, kSourceOrBlocker);
        // A source higher up takes over, so its window and its z replace the volume's. If a
        // blocker at z 4 leaves, a source at z 2 with window 0 to 6 now reaches a receiver at z 5,
        // at distance 3.
        if (above != nullptr && (above->volumeFlags & kVolumeOverlaySource) != 0) {
            value = above->overlayValue;
            low = above->overlayLow;
            high = above->overlayHigh;
            fromZ = above->cell.z;
            pending = true;
        } else if (above == nullptr && (volume.volumeFlags & kVolumeOverlaySource) != 0) {
            // With nothing above, value is still 0 unless the volume showed an overlay itself, so
            // the receiver below is cleared.
            pending = true;
        }
    } else {
        // A volume that neither gives nor blocks has no effect below, so clearing its own overlay
        // was enough.
        pending = false;
    }
    if (!pending) {
        return;
    }
    Volume* below = SearchVolumeAlong(map, volume.cell, kDirDown, kVolumeOverlayBlocker | kVolumeOverlayReceiver);
    if (below != nullptr && (below->volumeFlags & kVolumeOverlayReceiver) != 0) {
        const bool gives = value != 0 && InWindow(below->cell.z - fromZ, low, high);
        SetOverlayIfChanged(*below, gives ? value : 0, notify);
    }
}

// The z of corner a includes the extra depth below the deepest layer.
void VolumeMapGetBounds(const VolumeMap& map, CellPoint& a, CellPoint& b) {
    a = map.boxA;
    b = map.boxB;
}

std::uint16_t VolumeMapGetTheme(const VolumeMap& map) {
    return map.theme;
}

// Just stores the number; the volumes take the new look when VolumeMapReloadGraphics runs.
void VolumeMapSetTheme(VolumeMap& map, std::uint16_t theme) {
    map.theme = theme;
}

std::uint32_t VolumeMapGetBackground(const VolumeMap& map) {
    return map.background;
}

void VolumeMapSetBackground(VolumeMap& map, std::uint32_t background) {
    map.background = background;
}

std::uint32_t VolumeMapCountVolumes(const VolumeMap& map) {
    std::uint32_t total = 0;
    for (const VolumeLayer* layer : map.layers) {
        for (int r = 0; layer != nullptr && r < layer->count; ++r) {
            total += static_cast<std::uint32_t>(layer->Get(r)->count);
        }
    }
    return total;
}

// ---- walks ----

VolumeWalker::VolumeWalker(const VolumeMap& map, bool forward)
    : map_(map), forward_(forward), layer_(forward ? 0 : static_cast<int>(map.layers.size()) - 1) {}

// The position is kept in the walker, so several walks can run over one map at once. Backward is
// the exact reverse of forward, and after the end the call keeps answering null.
Volume* VolumeWalker::Next() {
    const int step = forward_ ? 1 : -1;
    while (layer_ >= 0 && layer_ < static_cast<int>(map_.layers.size())) {
        const VolumeLayer* layer = map_.layers[static_cast<std::size_t>(layer_)];
        if (layer != nullptr) {
            // A negative row means the layer has just been entered, so the walk starts at its near
            // end for the chosen direction.
            if (row_ < 0) {
                row_ = forward_ ? 0 : layer->count - 1;
                index_ = -1;
            }
            while (row_ >= 0 && row_ < layer->count) {
                const VolumeRow* row = layer->Get(row_);
                // A negative index starts a row. Going backward from index 0 gives -1, which fails
                // the range test below and moves on to the next row; an empty row fails it at
                // once.
                index_ = index_ < 0 ? (forward_ ? 0 : row->count - 1) : index_ + step;
                if (index_ >= 0 && index_ < row->count) {
                    return row->Get(index_);
                }
                row_ += step;
                index_ = -1;
            }
        }
        layer_ += step;
        row_ = -1;
        index_ = -1;
    }
    return nullptr;
}

// Restarts the walk whose position is stored in the map itself. A second walk started before the
// first ends would disturb it; VolumeWalker has no such limit.
Volume* VolumeMapFirstVolume(VolumeMap& map) {
    map.walkZ = map.lowestZ;
    map.walkRow = 0;
    map.walkIndex = -1;
    return VolumeMapNextVolume(map);
}

Volume* VolumeMapNextVolume(VolumeMap& map) {
    for (; map.walkZ <= map.highestZ && !map.layers.empty(); ++map.walkZ, map.walkRow = 0, map.walkIndex = -1) {
        const VolumeLayer* layer = VolumeMapLayerAt(map, map.walkZ);
        for (; layer != nullptr && map.walkRow < layer->count; ++map.walkRow, map.walkIndex = -1) {
            const VolumeRow* row = layer->Get(map.walkRow);
            // walkIndex names the volume returned last, with -1 before the first, so the test
            // looks one ahead.
            if (map.walkIndex + 1 < row->count) {
                ++map.walkIndex;
                return row->Get(map.walkIndex);
            }
        }
        // Another increment of the 16-bit walkZ would wrap to a negative value and the loop would
        // not end.
        if (map.walkZ == 0x7FFF) {
            break;
        }
    }
    return nullptr;
}

// ---- drawing, hit test, compaction ----

namespace {

// The corners a and b are both null or both set. Deep layers are drawn first, so higher ones cover
// them.
void DrawLayers(const VolumeMap& map, const Rect16& rect, const CellPoint* a, const CellPoint* b) {
    // The cached rectangles are in level pixels and need the converted clip, while DrawVolume
    // receives the rectangle in view pixels.
    const Rect16 clip = ClipInLevel(rect);
    int high = map.highestZ;
    int low = map.lowestZ;
    if (a != nullptr) {
        high = std::min<int>(high, a->z);
        low = std::max<int>(low, b->z);
    }
    for (int z = high; z >= low; --z) {
        const VolumeLayer* layer = VolumeMapLayerAt(map, static_cast<std::int16_t>(z));
        // A layer or row whose rectangle misses the clip is skipped with all its volumes, so a
        // stale rectangle would make blocks vanish.
        if (layer == nullptr || layer->count == 0 || !Meets(layer->rect, clip)) {
            continue;
        }
        for (int r = 0; r < layer->count; ++r) {
            const VolumeRow* row = layer->Get(r);
            if (row->count == 0 || !Meets(row->rect, clip) || (a != nullptr && (row->y < a->y || row->y > b->y))) {
                continue;
            }
            for (int i = 0; i < row->count; ++i) {
                Volume* volume = row->Get(i);
                if (a == nullptr || (volume->cell.x >= b->x && volume->cell.x <= a->x)) {
                    DrawVolume(*volume, rect);
                }
            }
        }
    }
}

// One hit among the skins of the three slots is enough; a volume without skins covers nothing.
bool VolumeCovers(Volume& volume, const Point16& viewPixel) {
    for (const auto& slot : volume.skins) {
        for (VolumeSkin* skin : slot) {
            if (skin->HitTest(&viewPixel) != 0) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

void VolumeMapDraw(const VolumeMap& map, const Rect16& rect) {
    DrawLayers(map, rect, nullptr, nullptr);
}

void VolumeMapDrawWindow(const VolumeMap& map, const Rect16& rect, const CellPoint& a, const CellPoint& b) {
    DrawLayers(map, rect, &a, &b);
}

// Layers, rows and volumes are tried in the reverse of the drawing order, so the first hit is the
// volume drawn last at that point. Rectangles are tested in level pixels, skins in view pixels.
Volume* VolumeMapHitTest(const VolumeMap& map, const Point16& viewPixel) {
    LevelPixel level;
    ViewToLevelPixel(LevelPixel{viewPixel.x, viewPixel.y}, level);
    const Point16 at{level.x, level.y};
    for (const VolumeLayer* layer : map.layers) {
        if (layer == nullptr || layer->count == 0 || !Contains(layer->rect, at)) {
            continue;
        }
        for (int r = layer->count - 1; r >= 0; --r) {
            const VolumeRow* row = layer->Get(r);
            if (row->count == 0 || !Contains(row->rect, at)) {
                continue;
            }
            for (int i = row->count - 1; i >= 0; --i) {
                if (VolumeCovers(*row->Get(i), viewPixel)) {
                    return row->Get(i);
                }
            }
        }
    }
    return nullptr;
}

// Drops the empty rows and layers that removals leave behind. Table entries become null but keep
// their places, so lowestZ and the indexes still hold. Rows after a removed one shift, so a walk
// in progress would lose its place.
void VolumeMapCompact(VolumeMap& map) {
    for (auto it = map.layers.rbegin(); it != map.layers.rend(); ++it) {
        VolumeLayer*& layer = *it;
        if (layer == nullptr) {
            continue;
        }
        // Going backward, a removal shifts just the rows already checked.
        for (int r = layer->count - 1; r >= 0; --r) {
            if (layer->Get(r)->count == 0) {
                layer->Remove(layer->Get(r)->y);
            }
        }
        layer->Refresh();
        if (layer->count == 0) {
            delete layer;
            layer = nullptr;
        }
    }
}

// ---- graphics, reset, touches ----

void VolumeMapReleaseGraphics(VolumeMap& map, ItemList* items) {
    // Volumes and items stay in place and give up their images only; VolumeMapReloadGraphics is
    // the counterpart.
    ForEachVolume(map, [](Volume& v) { VolumeReleaseImages(v); });
    for (int i = 0; items != nullptr && i < items->count; ++i) {
        ImageElementReleaseImage(*items->Get(i));
    }
}

void VolumeMapReloadGraphics(VolumeMap& map, ItemList* items) {
    const std::uint16_t theme = map.theme;
    // ReplaceSkins is virtual, so a Volume112 answers the theme in its own way.
    ForEachVolume(map, [theme](Volume& v) { v.ReplaceSkins(theme); });
    for (int i = 0; items != nullptr && i < items->count; ++i) {
        ImageElementRefreshImage(*items->Get(i));
    }
}

// Returns the skins to their base animation and works the overlays out afresh. In the game
// program, skins with kSkinFlag4 or kSkinPath are also gathered in the list, if there is one.
void VolumeMapResetVolumes(VolumeMap& map, ObjectList* list) {
    bool anyPath = false;
    const bool simulating = GetWorldHooks().simulating() != 0;
    ForEachVolume(map, [&](Volume& volume) {
        for (auto& slot : volume.skins) {
            for (VolumeSkin* skin : slot) {
                const bool networked = (skin->skinFlags & (kSkinFlag4 | kSkinPath)) != 0;
                if (program::kGame && networked) {
                    // While simulating, such a skin queues its animation; otherwise it is set at
                    // once, as for the remaining skins.
                    if (simulating) {
                        skin->QueueAnimation(skin->baseAnimation, 0);
                    } else {
                        skin->SetAnimation(skin->baseAnimation, 0, kAnimForward, 0);
                    }
                    if (list != nullptr) {
                        list->Insert(skin);
                    }
                    anyPath = anyPath || (skin->skinFlags & kSkinPath) != 0;
                } else {
                    skin->SetAnimation(skin->baseAnimation, 0, kAnimForward, 0);
                }
            }
        }
        VolumeSetOverlay(volume, 0, 0);
        // Sources are visited before the receivers below them, so a receiver may get a value and
        // then lose it to the reset above; its own upward search restores it.
        PropagateOverlay(map, volume, 0);
    });
    if (program::kGame && anyPath && list != nullptr) {
        // Path skins are signalled after the whole walk, when all skins have had their base
        // animation set or queued.
        for (int i = 0; i < list->count; ++i) {
            VolumeSkin* skin = list->Get(i);
            // The flag alone does not prove the class, so the type is checked before the cast.
            if ((skin->skinFlags & kSkinPath) != 0 && skin->TypeId() == kTypePathSkin) {
                PathSkinSignalAll(static_cast<PathSkin&>(*skin));
            }
        }
    }
}

// Touches the item, then the characters, then the volume in the cell. The answer is the volume's
// alone, 0 without one; what the others return is dropped.
std::uint16_t TouchCell(const VolumeMap& map, ItemList* items, CharacterList* characters, const CellPoint& cell,
                        std::uint32_t argument) {
    if (items != nullptr) {
        if (Item* item = ItemListFind(*items, cell, 0, kItemNoArgument, 0); item != nullptr) {
            item->Touch(argument);
        }
    }
    if (characters != nullptr) {
        // The same cell as both corners limits the walk to that one cell.
        CharacterListWalkBox(
            *characters, cell, cell,
            [](Character& character, void* touch) {
                character.Touch(*static_cast<std::uint32_t*>(touch));
                return 0;
            },
            &argument);
    }
    // Looked up last, so it sees changes the earlier touches made to the map.
    Volume* volume = FindVolumeAt(map, cell);
    return volume != nullptr ? volume->Touch(argument) : 0;
}

// The item is signalled just while simulating, the volume in either case. The result tells whether
// a volume was there, not what it did.
std::uint16_t SignalCell(const VolumeMap& map, ItemList* items, const CellPoint& cell, std::uint32_t argument) {
    if (items != nullptr && GetWorldHooks().simulating() != 0) {
        if (Item* item = ItemListFind(*items, cell, 0, kItemNoArgument, 0); item != nullptr) {
            item->Signal(argument);
        }
    }
    Volume* volume = FindVolumeAt(map, cell);
    if (volume == nullptr) {
        return 0;
    }
    volume->Signal(argument);
    return 1;
}

// ---- volume lists outside the grid ----

int StreamedObjectList::ReadElement(ByteStream& stream, std::uint8_t version, std::int16_t n) {
    // On failure the volumes read so far stay in the list, and the caller has to dispose of it.
    for (int i = 0; i < n; ++i) {
        Volume* volume = ReadVolumeRecord(stream, version);
        if (volume == nullptr) {
            return 0;
        }
        // The list did not take this volume, so it is deleted here.
        if (Insert(volume) == 0) {
            delete volume;
            return 0;
        }
    }
    return 1;
}

int StreamedObjectList::WriteElement(ByteStream& stream, std::uint8_t version) const {
    for (int i = 0; i < count; ++i) {
        if (Get(i)->Write(stream, version) == 0) {
            return 0;
        }
    }
    // Catches a stream failure that the single writes did not report.
    return ByteStreamFailed(stream) ? 0 : 1;
}

// With notOwner 0 the list deletes its volumes; another value leaves them to their owner. Null
// when memory runs out.
StreamedObjectList* NewStreamedObjectList(std::uint16_t notOwner, std::uint16_t capacity, std::uint16_t growth) {
    auto* list = new (std::nothrow) StreamedObjectList(capacity, growth);
    if (list != nullptr) {
        list->notOwner = notOwner;
    }
    return list;
}

// The caller's pointer is cleared too; a null list is accepted.
void DeleteStreamedObjectList(StreamedObjectList*& list) {
    delete list;
    list = nullptr;
}

// Returns 0 on failure. On success out may still be null, for a negative count, while a count of 0
// gives an empty list.
int StreamedObjectListRead(ByteStream& stream, std::uint8_t version, StreamedObjectList*& out) {
    out = nullptr;
    std::int16_t n = 0;
    std::uint16_t growth = 0;
    if (PtrArrayReadHeader(stream, n, growth) == 0) {
        return 0;
    }
    if (n < 0) {
        return 1;
    }
    // Not sized from the stored count: the list grows as records actually read.
    StreamedObjectList* list = NewStreamedObjectList(0, 0, growth == 0 ? 1 : growth);
    // The list owns what it has read, so deleting it after a failure part way frees those volumes
    // as well.
    if (list == nullptr || list->ReadElement(stream, version, n) == 0) {
        DeleteStreamedObjectList(list);
        return 0;
    }
    out = list;
    return 1;
}

int StreamedObjectListWrite(const StreamedObjectList* list, ByteStream& stream, std::uint8_t version) {
    // The header is written even for a null list, and nothing follows it.
    PtrArrayWriteHeader(list, stream);
    if (list != nullptr && list->WriteElement(stream, version) == 0) {
        return 0;
    }
    return ByteStreamFailed(stream) ? 0 : 1;
}

void StreamedObjectListUpdate(StreamedObjectList& list) {
    // The count is read again on each pass, so volumes appended during an update are updated too.
    for (int i = 0; i < list.count; ++i) {
        list.Get(i)->Update(0);
    }
}

void ObjectListUpdate(ObjectList& list) {
    for (int i = 0; i < list.count; ++i) {
        list.Get(i)->Update(0);
    }
}
