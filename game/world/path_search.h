#pragma once

// What the Monks' route finding shares: one program-wide ring of search nodes, one grid of visited (x, y)
// columns over the level, and the path cells a level designer draws for a Monk (the directions it may
// take from each cell when it sees nobody).
#include <array>
#include <cstdint>

#include "engine/core/ptr_array.h"
#include "game/world/cell_point.h"

struct BitGrid;
struct ByteStream;

inline constexpr std::uint16_t kPathNoDirection = 4;

struct PathNode {
    CellPoint cell = kUnsetCell;
    std::uint16_t movementClass = 0; // the step kind that reached the cell (the Monk's class at the start)
    std::uint16_t length = 0;        // steps from the start
    std::uint16_t firstDirection = kPathNoDirection;
};

// The ring never allocates: a search pushes at most one node per column and stops when it is full.
inline constexpr std::uint16_t kPathNodeCount = 1000;
struct PathNodePool {
    std::array<PathNode, kPathNodeCount> nodes{};
    std::uint16_t count = 0;
    std::uint16_t head = 0;
    std::uint16_t tail = 0;
};

PathNodePool& GetPathNodePool();
void PathNodePoolClear();
// False (nothing stored) when the ring is full.
bool PathNodePush(const PathNode& node);
// False when the ring is empty.
bool PathNodePop(PathNode& node);

// The visited grid covers the level's box (either corner order) widened by one column in x and y; the
// game makes it when a level starts and deletes it when the level ends. Null while there is none.
void PathSearchGridCreate(const CellPoint& cornerA, const CellPoint& cornerB);
void PathSearchGridDestroy();
BitGrid* GetPathSearchGrid();
// Clears every mark; false without a grid.
bool PathSearchGridReset();
// A column outside the grid counts as visited, so no search walks off it.
bool PathColumnVisited(const CellPoint& cell);
void PathColumnMark(const CellPoint& cell);

struct PathCell {
    CellPoint cell = kUnsetCell;
    std::uint8_t directions = 0; // the direction bits the Monk may take from the cell; 0 = wait there
};
inline constexpr std::uint32_t kPathCellStreamSize = kCellPointStreamSize + 1;

// Sorted like a PointSet (z descending, y ascending, x descending); owns its cells.
class PathCellSet : public SortedPtrList<PathCell, CellPoint> {
public:
    using SortedPtrList::SortedPtrList;

    // An equal cell already held takes the new direction byte. 0 when the set cannot grow.
    int Put(const CellPoint& cell, std::uint8_t directions);
    // Null when the cell has none.
    PathCell* Find(const CellPoint& cell);
    const PathCell* At(int index) const { return Get(index); }

protected:
    CellPoint KeyOf(const PathCell& element) const override { return element.cell; }
    bool Precedes(const CellPoint& a, const CellPoint& b) const override;
    bool Same(const CellPoint& a, const CellPoint& b) const override { return a == b; }
};

// Null when memory runs out.
PathCellSet* PathCellSetCreate(std::uint16_t capacity, std::uint16_t growth);
void PathCellSetDestroy(PathCellSet*& set);
// Null for a null or empty set.
PathCellSet* PathCellSetClone(const PathCellSet* set);

// Stream form: the collection header (i16 count and u16 growth; a missing set is the count -1 alone),
// then per cell its CellPoint and the direction byte. A count below 1 reads as no set; a count the bytes
// left cannot hold fails the stream and builds nothing.
PathCellSet* PathCellSetRead(ByteStream& stream, int version);
int PathCellSetWrite(const PathCellSet* set, ByteStream& stream, int version);
