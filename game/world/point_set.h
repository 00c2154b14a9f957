#pragma once

// A sorted set of cells, owned by the set, in the back-to-front order of the isometric view: z
// descending, then y ascending, then x descending. The Monk keeps its waypoints and volume skins their
// cell sets in one.
#include <cstdint>

#include "engine/core/ptr_array.h"
#include "game/world/cell_point.h"

struct ByteStream;

bool CellPointPrecedes(const CellPoint& a, const CellPoint& b);

class PointSet : public SortedPtrList<CellPoint, CellPoint> {
public:
    using SortedPtrList::SortedPtrList;

    // The slot of an equal point, else of the position where the point belongs (null when full).
    void** Find(const CellPoint& key) { return FindSlot(key); }
    // A copy of the point goes in; an equal point already held is replaced.
    int InsertPoint(const CellPoint& point);
    bool Contains(const CellPoint& point);
    const CellPoint* At(int index) const { return Get(index); }

protected:
    CellPoint KeyOf(const CellPoint& element) const override { return element; }
    bool Precedes(const CellPoint& a, const CellPoint& b) const override { return CellPointPrecedes(a, b); }
    bool Same(const CellPoint& a, const CellPoint& b) const override { return a == b; }
};

// Null when memory runs out.
PointSet* PointSetCreate(std::uint16_t capacity, std::uint16_t growth);
void PointSetDestroy(PointSet*& set);
// Null for a null set or one without elements.
PointSet* PointSetClone(const PointSet* set);

// Stream form: the collection header (i16 count and u16 growth; a missing set is the count -1 alone),
// then the points in set order. Reading gives null for a missing or empty set, and for a count the
// bytes left cannot hold (the stream is then marked failed).
PointSet* PointSetRead(ByteStream& stream, int version);
int PointSetWrite(const PointSet* set, ByteStream& stream, int version);
