/*
 * Holds the untyped core that the list templates build on: raw pointer slots are allocated, grown,
 * shifted and walked here, and elements are never deleted. Inserting makes room by growing first,
 * then shifts, then raises the count; taking out shifts first and lowers the count afterwards,
 * since the shift works from the old count. Both also correct the position of the list's own
 * iteration. Separate iterator objects keep their own index, which insertion and removal leave
 * alone.
 */
#include "engine/core/ptr_array.h"

#include "engine/core/byte_stream.h"

#include <new>

PtrArray::PtrArray() {
    PtrArrayReset(*this);
}

PtrArray::PtrArray(std::uint16_t capacity, std::uint16_t growth) {
    PtrArrayInit(*this, capacity, growth);
}

PtrArray::~PtrArray() {
    delete[] slots;
}

// Leaves slots as it is, so an allocated array must be freed first or its pointer outlives the
// capacity that bounds it.
void PtrArrayReset(PtrArray& list) {
    list.capacity = 0;
    list.growth = 0;
    list.count = 0;
    list.cursor = -1;
    list.iterIndex = -1;
    list.iterDirection = 0;
    list.customFind = 0;
    list.sorted = 1;
    list.notOwner = 0;
}

// Only records the sizes; slots stays null until PtrArrayGrow or PtrArrayAllocSlots creates the
// array.
void PtrArrayInit(PtrArray& list, std::uint16_t capacity, std::uint16_t growth) {
    PtrArrayReset(list);
    list.capacity = capacity;
    list.growth = growth;
}

void* PtrArrayGet(const PtrArray& list, int index) {
    if (list.slots == nullptr || index < 0 || index >= list.count || index >= list.capacity) {
        return nullptr;
    }
    return list.slots[index];
}

int PtrArrayPutAt(PtrArray& list, void* element, int index) {
    if (list.slots == nullptr || index < 0 || index >= list.capacity) {
        return 0;
    }
    // Storing over an element already there must not count it twice.
    if (list.slots[index] == nullptr && element != nullptr && list.count < kPtrArrayMaxSlots) {
        ++list.count;
    }
    list.slots[index] = element;
    return 1;
}

// Hands out the slot just past the last element without raising the count or growing; null means
// there is no room.
void** PtrArrayAppendSlot(PtrArray& list) {
    if (list.slots == nullptr || list.count >= list.capacity) {
        return nullptr;
    }
    list.cursor = list.count;
    return &list.slots[list.count];
}

int PtrArrayGrow(PtrArray& list) {
    // A growth of 0 would never make room; the sum is held below the largest count an i16 can give. A list
    // made with a capacity but never given its slots gets that capacity first.
    const unsigned step = list.growth == 0 ? 1u : list.growth;
    // Capacity 10 with growth 5 asks for 15; 32760 with growth 16 would give 32776 and is cut to
    // 32767. At that limit an allocated array is refused.
    unsigned wanted = static_cast<unsigned>(list.capacity) + step;
    if (list.slots == nullptr && list.capacity > 0) {
        wanted = list.capacity;
    }
    if (wanted > kPtrArrayMaxSlots) {
        wanted = kPtrArrayMaxSlots;
    }
    if (wanted < list.capacity || (wanted == list.capacity && list.slots != nullptr)) {
        return 0;
    }
    // Allocating before the old array is freed leaves the list intact on failure. The trailing
    // parentheses null the new slots, and PtrArrayPutAt depends on that to tell a free slot from a
    // used one.
    void** grown = new (std::nothrow) void*[wanted]();
    if (grown == nullptr) {
        return 0;
    }
    for (int i = 0; i < list.capacity && list.slots != nullptr; ++i) {
        grown[i] = list.slots[i];
    }
    delete[] list.slots;
    list.slots = grown;
    list.capacity = static_cast<std::uint16_t>(wanted);
    return 1;
}

// Only the sign of delta matters: the move is one slot either way, and the count is left to the
// caller. Moving up runs from the top so that nothing is overwritten before it is copied.
void PtrArrayShiftSlots(PtrArray& list, int index, int delta) {
    if (list.slots == nullptr || index < 0 || index >= list.capacity) {
        return;
    }
    if (delta > 0) {
        // The caller has made sure slot count exists.
        for (int i = list.count; i > index; --i) {
            if (i < list.capacity) {
                list.slots[i] = list.slots[i - 1];
            }
        }
        list.slots[index] = nullptr;
    } else if (delta < 0) {
        for (int i = index; i + 1 < list.count && i + 1 < list.capacity; ++i) {
            list.slots[i] = list.slots[i + 1];
        }
    }
}

// The three kept fields are saved because the reset overwrites them; customFind is not among them
// and returns to 0.
void PtrArrayReleaseSlots(PtrArray& list) {
    const std::uint16_t sorted = list.sorted;
    const std::uint16_t notOwner = list.notOwner;
    const std::uint16_t growth = list.growth;
    delete[] list.slots;
    list.slots = nullptr;
    PtrArrayReset(list);
    list.sorted = sorted;
    list.notOwner = notOwner;
    list.growth = growth;
}

int PtrArrayAllocSlots(PtrArray& list, std::uint16_t capacity, std::uint16_t growth) {
    if (capacity > kPtrArrayMaxSlots) {
        return 0;
    }
    void** fresh = nullptr;
    if (capacity > 0) {
        fresh = new (std::nothrow) void*[capacity]();
        if (fresh == nullptr) {
            return 0;
        }
    }
    PtrArrayReleaseSlots(list);
    list.slots = fresh;
    list.capacity = capacity;
    list.growth = growth;
    return 1;
}

int PtrArrayWriteHeader(const PtrArray* list, ByteStream& stream) {
    if (list == nullptr) {
        // Read back as an i16 this is -1, which tells a null collection from an empty one with
        // count 0.
        ByteStreamWriteU16(stream, 0xFFFF);
        return 1;
    }
    ByteStreamWriteU16(stream, static_cast<std::uint16_t>(list->count));
    ByteStreamWriteU16(stream, list->growth);
    return 1;
}

int PtrArrayReadHeader(ByteStream& stream, std::int16_t& count, std::uint16_t& growth) {
    const std::int16_t stored = ByteStreamReadI16(stream);
    if (ByteStreamFailed(stream)) {
        return 0;
    }
    count = stored;
    if (stored < 0) {
        count = -1;
        return 1;
    }
    growth = ByteStreamReadU16(stream);
    // Bounds the count before a caller allocates for it: a stored count of 500 with 20 bytes left
    // answers 0, though count and growth have been written by then.
    return !ByteStreamFailed(stream) && static_cast<std::uint32_t>(stored) <= ByteStreamRemaining(stream) ? 1 : 0;
}

void* PtrArraySelfFirst(PtrArray& list, std::uint16_t direction) {
    list.iterDirection = direction == kPtrArrayForward ? kPtrArrayForward : kPtrArrayBackward;
    list.iterIndex = static_cast<std::int16_t>(direction == kPtrArrayForward ? 0 : list.count - 1);
    return PtrArrayGet(list, list.iterIndex);
}

void* PtrArraySelfNext(PtrArray& list) {
    if (list.iterDirection == 0) {
        return nullptr;
    }
    // Position -1 must still step, because removing element 0 during a forward walk puts the index
    // there and the next step has to reach the new element 0. Further out the index stops moving.
    if (list.iterIndex >= -1 && list.iterIndex <= list.count) {
        list.iterIndex = static_cast<std::int16_t>(list.iterIndex + (list.iterDirection == kPtrArrayForward ? 1 : -1));
    }
    return PtrArrayGet(list, list.iterIndex);
}

void PtrArraySelfEnd(PtrArray& list) {
    list.iterIndex = -1;
    list.iterDirection = 0;
}

// A strict order: equal keys answer false both ways. With z and y equal, x 5 comes before x 3.
bool CellKeyPrecedes(const CellKey& a, const CellKey& b) {
    if (a.z != b.z) {
        return a.z > b.z;
    }
    if (a.y != b.y) {
        return a.y < b.y;
    }
    if (a.x != b.x) {
        return a.x > b.x;
    }
    return a.w < b.w;
}

bool CellKeySame(const CellKey& a, const CellKey& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

void* PtrArrayIter::First(std::uint16_t newDirection, std::uint16_t start) {
    if (collection == nullptr) {
        return nullptr;
    }
    direction = newDirection == kPtrArrayForward ? kPtrArrayForward : kPtrArrayBackward;
    int at = start;
    // The marker cannot clash with a real index, since counts stop at 32767. Backward over an
    // empty list gives -1, which is rejected below.
    if (start == kPtrArrayFromEnd) {
        at = direction == kPtrArrayForward ? 0 : collection->count - 1;
    }
    if (at < 0 || at >= collection->count) {
        index = -1;
        return nullptr;
    }
    index = static_cast<std::int16_t>(at);
    return PtrArrayGet(*collection, index);
}

void* PtrArrayIter::Next() {
    // Once past either end the index stays there, so further calls keep answering null until First
    // is called again.
    if (collection == nullptr || index < 0 || index >= collection->count) {
        return nullptr;
    }
    index = static_cast<std::int16_t>(index + (direction == kPtrArrayForward ? 1 : -1));
    return PtrArrayGet(*collection, index);
}

void* PtrArrayPendingIter::First(std::uint16_t newDirection, std::uint16_t start) {
    // The pending list is adopted once and then cleared; later calls restart on the same
    // collection.
    if (pending != nullptr) {
        collection = pending;
        pending = nullptr;
    }
    return PtrArrayIter::First(newDirection, start);
}

PtrArray* PtrArrayPendingIter::Detach() {
    PtrArray* old = collection;
    collection = nullptr;
    return old;
}

void* PtrArrayIterFirst(PtrArrayIter& iter, std::uint16_t direction, std::uint16_t start) {
    return iter.First(direction, start);
}

// A list takes effect at once as well as at the next First; null only cancels the pending one and
// keeps the current collection.
void PtrArrayPendingIterSet(PtrArrayPendingIter& iter, PtrArray* list) {
    iter.pending = list;
    if (list != nullptr) {
        iter.collection = list;
    }
}

int PtrArrayInsertAt(PtrArray& list, int index, void* element) {
    if (index < 0 || index > list.count) {
        return 0;
    }
    // Growing must come before the shift, which needs a slot at index count to move the last
    // element into.
    if ((list.slots == nullptr || list.count >= list.capacity) && PtrArrayGrow(list) == 0) {
        return 0;
    }
    if (index < list.count) {
        PtrArrayShiftSlots(list, index, 1);
        // With the iteration at 2 and an insertion at 1, its element moves to 3 and the index
        // follows.
        if (list.iterIndex >= index) {
            ++list.iterIndex;
        }
    }
    list.slots[index] = element;
    ++list.count;
    return 1;
}

// The element is handed over undeleted, whatever notOwner says.
void* PtrArrayTakeAt(PtrArray& list, int index) {
    if (list.slots == nullptr || index < 0 || index >= list.count) {
        return nullptr;
    }
    void* element = list.slots[index];
    list.slots[index] = nullptr;
    PtrArrayShiftSlots(list, index, -1);
    --list.count;
    // The shift leaves the last pointer in two slots; clearing the spare one keeps the slots
    // beyond the count null.
    list.slots[list.count] = nullptr;
    // Taking out 2 while a forward walk stands on 2 sets it to 1, so its next step reaches the
    // element that moved into 2. A backward walk there stays at 2 and steps on to 1.
    if ((list.iterDirection == kPtrArrayForward && list.iterIndex >= index) ||
        (list.iterDirection == kPtrArrayBackward && list.iterIndex > index)) {
        --list.iterIndex;
    }
    return element;
}
