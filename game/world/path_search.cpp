/*
 * Keeps the working data of a route search: a fixed first-in, first-out ring of nodes, a bit grid
 * of visited columns, and a sorted set of path cells with its stream form. Ring and grid are
 * single objects for the whole program, so two searches cannot run interleaved. Nodes and marks
 * stay until PathNodePoolClear and PathSearchGridReset remove them, so both belong before a new
 * search. The path cell sets are independent of these two and belong to whoever holds them.
 */
#include "game/world/path_search.h"

#include <algorithm>
#include <new>

#include "engine/core/bit_grid.h"
#include "engine/core/byte_stream.h"
#include "game/world/point_set.h"

namespace {

PathNodePool gPool;
BitGrid* gGrid = nullptr;

std::uint16_t NextSlot(std::uint16_t slot) {
    return static_cast<std::uint16_t>(slot + 1 >= kPathNodeCount ? 0 : slot + 1);
}

} // namespace

PathNodePool& GetPathNodePool() {
    return gPool;
}

void PathNodePoolClear() {
    gPool.count = 0;
    gPool.head = 0;
    gPool.tail = 0;
}

bool PathNodePush(const PathNode& node) {
    if (gPool.count >= kPathNodeCount) {
        return false;
    }
    // The tail names the newest node, not the slot after it, so it moves before the write; slot
    // 999 is followed by slot 0. An empty ring has no newest node, hence the separate restart with
    // head and tail both on slot 0.
    if (gPool.count == 0) {
        gPool.head = gPool.tail = 0;
    } else {
        gPool.tail = NextSlot(gPool.tail);
    }
    gPool.nodes[gPool.tail] = node;
    ++gPool.count;
    return true;
}

bool PathNodePop(PathNode& node) {
    if (gPool.count == 0) {
        return false;
    }
    node = gPool.nodes[gPool.head];
    --gPool.count;
    // Popping the last node leaves the head where it is, because there is no next node to point
    // at; the next push finds the ring empty and resets both ends.
    if (gPool.count > 0) {
        gPool.head = NextSlot(gPool.head);
    }
    return true;
}

void PathSearchGridCreate(const CellPoint& cornerA, const CellPoint& cornerB) {
    PathSearchGridDestroy();
    // Computed as int so that the extra column cannot wrap: a largest x of 32767 gives 32768,
    // which fits below refuses. No grid exists then, and PathColumnVisited reports every column as
    // visited.
    const int x0 = std::min(cornerA.x, cornerB.x) - 1;
    const int x1 = std::max(cornerA.x, cornerB.x) + 1;
    const int y0 = std::min(cornerA.y, cornerB.y) - 1;
    const int y1 = std::max(cornerA.y, cornerB.y) + 1;
    const auto fits = [](int v) { return v >= INT16_MIN && v <= INT16_MAX; };
    if (fits(x0) && fits(x1) && fits(y0) && fits(y1)) {
        gGrid = BitGridCreate(static_cast<std::int16_t>(x0), static_cast<std::int16_t>(x1),
                              static_cast<std::int16_t>(y0), static_cast<std::int16_t>(y1));
    }
}

void PathSearchGridDestroy() {
    BitGridDestroy(gGrid);
    gGrid = nullptr;
}

BitGrid* GetPathSearchGrid() {
    return gGrid;
}

bool PathSearchGridReset() {
    if (gGrid == nullptr) {
        return false;
    }
    BitGridFill(*gGrid, 0);
    return true;
}

// Only x and y count, so cells stacked at different z share one mark.
bool PathColumnVisited(const CellPoint& cell) {
    if (gGrid == nullptr || cell.x < gGrid->x0 || cell.x > gGrid->x1 || cell.y < gGrid->y0 || cell.y > gGrid->y1) {
        return true;
    }
    return BitGridTest(*gGrid, cell.x, cell.y) != 0;
}

void PathColumnMark(const CellPoint& cell) {
    if (gGrid != nullptr) {
        BitGridSet(*gGrid, cell.x, cell.y);
    }
}

bool PathCellSet::Precedes(const CellPoint& a, const CellPoint& b) const {
    return CellPointPrecedes(a, b);
}

int PathCellSet::Put(const CellPoint& cell, std::uint8_t directions) {
    // An equal cell is updated in place, which keeps the keys unique and needs no memory.
    if (PathCell* held = Find(cell)) {
        held->directions = directions;
        return 1;
    }
    auto* element = new (std::nothrow) PathCell{cell, directions};
    if (element == nullptr) {
        return 0;
    }
    // The set owns the element only once it is inserted; after a refusal it is still ours to
    // delete.
    if (Insert(element) == 0) {
        delete element;
        return 0;
    }
    return 1;
}

PathCell* PathCellSet::Find(const CellPoint& cell) {
    void** slot = FindSlot(cell);
    if (slot == nullptr || *slot == nullptr) {
        return nullptr;
    }
    auto* element = static_cast<PathCell*>(*slot);
    return element->cell == cell ? element : nullptr;
}

PathCellSet* PathCellSetCreate(std::uint16_t capacity, std::uint16_t growth) {
    auto* set = new (std::nothrow) PathCellSet(capacity, growth);
    if (set == nullptr) {
        return nullptr;
    }
    if (set->InitSlots(capacity, growth) == 0) {
        delete set;
        return nullptr;
    }
    return set;
}

void PathCellSetDestroy(PathCellSet*& set) {
    delete set;
    set = nullptr;
}

PathCellSet* PathCellSetClone(const PathCellSet* set) {
    if (set == nullptr || set->count < 1) {
        return nullptr;
    }
    PathCellSet* copy = PathCellSetCreate(static_cast<std::uint16_t>(set->count), set->growth);
    // A failed Put destroys the copy and nulls the pointer, which ends the loop, so the result is
    // a complete copy or null.
    for (int i = 0; copy != nullptr && i < set->count; ++i) {
        if (copy->Put(set->At(i)->cell, set->At(i)->directions) == 0) {
            PathCellSetDestroy(copy);
        }
    }
    return copy;
}

PathCellSet* PathCellSetRead(ByteStream& stream, int version) {
    std::int16_t count = 0;
    std::uint16_t growth = 0;
    if (PtrArrayReadHeader(stream, count, growth) == 0) {
        stream.failed = 1;
        return nullptr;
    }
    if (count < 1) {
        return nullptr;
    }
    // Checked before anything is allocated, so a false count cannot ask for memory the stream has
    // no cells for.
    if (static_cast<std::uint64_t>(count) * kPathCellStreamSize > ByteStreamRemaining(stream)) {
        stream.failed = 1;
        return nullptr;
    }
    PathCellSet* set = PathCellSetCreate(static_cast<std::uint16_t>(count), growth);
    for (int i = 0; i < count; ++i) {
        CellPoint cell;
        const int read = CellPointRead(cell, stream, version);
        const std::uint8_t directions = ByteStreamReadU8(stream);
        // One failed cell discards the whole set. A cell that occurs twice only replaces its
        // direction byte, so the set may hold fewer cells than the stored count.
        if (read == 0 || ByteStreamFailed(stream) || set == nullptr || set->Put(cell, directions) == 0) {
            PathCellSetDestroy(set);
            return nullptr;
        }
    }
    return set;
}

int PathCellSetWrite(const PathCellSet* set, ByteStream& stream, int version) {
    PtrArrayWriteHeader(set, stream);
    for (int i = 0; set != nullptr && i < set->count; ++i) {
        CellPointWrite(set->At(i)->cell, stream, version);
        ByteStreamWriteU8(stream, set->At(i)->directions);
    }
    return ByteStreamFailed(stream) ? 0 : 1;
}
