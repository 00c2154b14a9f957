/*
 * Keeps sorted sets of heap-allocated cell copies and carries them through cloning and streams.
 * Both PointSetClone and PointSetRead build their result with PointSetCreate and then InsertPoint
 * for each point, so the order is established anew whatever order the points arrive in. When a
 * step fails, the partly filled set is destroyed, so a caller gets a finished set or null.
 */
#include "game/world/point_set.h"

#include <new>

#include "engine/core/byte_stream.h"

// The first coordinate that differs decides. With (x, y, z), (0, 0, 2) precedes (0, 0, 1), and (5,
// 1, 0) precedes (3, 1, 0). Equal points precede neither way, which keeps the order strict.
bool CellPointPrecedes(const CellPoint& a, const CellPoint& b) {
    if (a.z != b.z) {
        return a.z > b.z;
    }
    if (a.y != b.y) {
        return a.y < b.y;
    }
    return a.x > b.x;
}

int PointSet::InsertPoint(const CellPoint& point) {
    auto* copy = new (std::nothrow) CellPoint(point);
    if (copy == nullptr) {
        return 0;
    }
    // The set owns the copy only once Insert succeeds; until then it must be freed here.
    if (Insert(copy) == 0) {
        delete copy;
        return 0;
    }
    return 1;
}

bool PointSet::Contains(const CellPoint& point) {
    void** slot = Find(point);
    // For an absent point Find answers the place where it would go, which may be empty or hold
    // another point, so the content has to be compared too.
    return slot != nullptr && *slot != nullptr && *static_cast<CellPoint*>(*slot) == point;
}

PointSet* PointSetCreate(std::uint16_t capacity, std::uint16_t growth) {
    auto* set = new (std::nothrow) PointSet(capacity, growth);
    if (set == nullptr) {
        return nullptr;
    }
    if (set->InitSlots(capacity, growth) == 0) {
        delete set;
        return nullptr;
    }
    return set;
}

void PointSetDestroy(PointSet*& set) {
    delete set;
    set = nullptr;
}

PointSet* PointSetClone(const PointSet* set) {
    if (set == nullptr || set->count < 1) {
        return nullptr;
    }
    PointSet* copy = PointSetCreate(static_cast<std::uint16_t>(set->count), set->growth);
    for (int i = 0; copy != nullptr && i < set->count; ++i) {
        if (copy->InsertPoint(*set->At(i)) == 0) {
            // Destroying also nulls copy, which ends the loop and makes the function answer null.
            PointSetDestroy(copy);
        }
    }
    return copy;
}

PointSet* PointSetRead(ByteStream& stream, int version) {
    std::int16_t count = 0;
    std::uint16_t growth = 0;
    if (PtrArrayReadHeader(stream, count, growth) == 0) {
        // A count the bytes left cannot hold is damage, not an empty set.
        stream.failed = 1;
        return nullptr;
    }
    if (count < 1) {
        return nullptr; // -1 is a missing set, stored without its growth
    }
    // Checked before the set is created, so a damaged count does not lead to an allocation for
    // points the stream cannot contain. The product is taken in 64 bits and cannot overflow.
    if (static_cast<std::uint64_t>(count) * kCellPointStreamSize > ByteStreamRemaining(stream)) {
        stream.failed = 1;
        return nullptr;
    }
    PointSet* set = PointSetCreate(static_cast<std::uint16_t>(count), growth);
    for (int i = 0; i < count; ++i) {
        CellPoint p;
        if (CellPointRead(p, stream, version) == 0 || set == nullptr || set->InsertPoint(p) == 0) {
            PointSetDestroy(set);
            return nullptr;
        }
    }
    return set;
}

int PointSetWrite(const PointSet* set, ByteStream& stream, int version) {
    PtrArrayWriteHeader(set, stream);
    for (int i = 0; set != nullptr && i < set->count; ++i) {
        CellPointWrite(*set->At(i), stream, version);
    }
    return ByteStreamFailed(stream) ? 0 : 1;
}
