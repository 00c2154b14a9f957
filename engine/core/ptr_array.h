#pragma once

// Every list in the program is a PtrArray: a growable array of element pointers with a count, an optional
// sort order and ownership of its elements. Derived lists give the key; search, insertion, removal, growth
// and iteration are the same for all of them and live here once.
#include <cstdint>
#include <type_traits>

struct ByteStream;

class PtrArray {
public:
    PtrArray();
    PtrArray(std::uint16_t capacity, std::uint16_t growth);
    PtrArray(const PtrArray&) = delete;
    PtrArray& operator=(const PtrArray&) = delete;
    // Frees the slot array only; lists that own their elements delete them in their own destructor.
    virtual ~PtrArray();

    std::uint16_t capacity = 0;
    std::uint16_t growth = 0;
    std::int16_t count = 0;
    std::int16_t cursor = -1;
    // Position of an iteration a list runs over itself; insertion and removal move it so that such an
    // iteration neither skips nor repeats an element.
    std::int16_t iterIndex = -1;
    std::uint16_t iterDirection = 0; // 1 forward, 0xFFFF backward, 0 none
    std::uint16_t customFind = 0;
    std::uint16_t sorted = 1;
    std::uint16_t notOwner = 0;
    void** slots = nullptr;
};

// A count is an i16, so no list can use more slots than this.
inline constexpr std::uint16_t kPtrArrayMaxSlots = 0x7FFF;
inline constexpr std::uint16_t kPtrArrayForward = 1;
inline constexpr std::uint16_t kPtrArrayBackward = 0xFFFF;
inline constexpr std::uint16_t kPtrArrayFromEnd = 0xFFFF;

void PtrArrayReset(PtrArray& list);
void PtrArrayInit(PtrArray& list, std::uint16_t capacity, std::uint16_t growth);
void* PtrArrayGet(const PtrArray& list, int index);
int PtrArrayPutAt(PtrArray& list, void* element, int index);
void** PtrArrayAppendSlot(PtrArray& list);
int PtrArrayGrow(PtrArray& list);
void PtrArrayShiftSlots(PtrArray& list, int index, int delta);
// Puts the element into the slot at index, moving the later ones up (growing a full array); an iteration
// the list runs over itself keeps its element. 0 when the array cannot grow or the index is past the count.
int PtrArrayInsertAt(PtrArray& list, int index, void* element);
// Takes the element at index out, moving the later ones down, and answers it (null outside the count); an
// iteration the list runs over itself goes on with the element that moved into the index.
void* PtrArrayTakeAt(PtrArray& list, int index);
// Frees the slot array and resets the list, keeping what the list was made as (sorted, not-owner, growth).
// The element-deleting variants below call it after they have dealt with the elements.
void PtrArrayReleaseSlots(PtrArray& list);
// Replaces the slot array by `capacity` null slots (the elements must have been dealt with); 0 when the
// capacity is too large or memory runs out, the list then as it was.
int PtrArrayAllocSlots(PtrArray& list, std::uint16_t capacity, std::uint16_t growth);

// Elements without a destructor of their own.
template <class T> void PtrArrayFreeItem(const PtrArray& list, void** slot) {
    if (list.notOwner == 0) {
        delete static_cast<T*>(*slot);
    }
    *slot = nullptr;
}
// Polymorphic elements: deleted through their virtual destructor.
template <class T> void PtrArrayDestroyItem(const PtrArray& list, void** slot) {
    static_assert(!std::is_polymorphic_v<T> || std::has_virtual_destructor_v<T>,
                  "polymorphic elements need a virtual destructor");
    if (list.notOwner == 0) {
        delete static_cast<T*>(*slot);
    }
    *slot = nullptr;
}
template <class T> void PtrArrayRemoveAll(PtrArray& list) {
    for (int i = 0; i < list.count && list.slots != nullptr; ++i) {
        PtrArrayFreeItem<T>(list, &list.slots[i]);
    }
    PtrArrayReleaseSlots(list);
}
template <class T> void PtrArrayDestroyAll(PtrArray& list) {
    for (int i = 0; i < list.count && list.slots != nullptr; ++i) {
        PtrArrayDestroyItem<T>(list, &list.slots[i]);
    }
    PtrArrayReleaseSlots(list);
}

// Collection header in a stream: i16 count, then u16 growth; a null collection is the count -1 alone.
int PtrArrayWriteHeader(const PtrArray* list, ByteStream& stream);
// Answers 1 when the header was read and its count is possible for the bytes that follow (every element
// takes at least one byte); 0 for a short header or an impossible count. A null collection reads the count
// -1 and no growth.
int PtrArrayReadHeader(ByteStream& stream, std::int16_t& count, std::uint16_t& growth);

// Steps of an iteration the list runs over itself (see iterIndex); null past either end.
void* PtrArraySelfFirst(PtrArray& list, std::uint16_t direction);
void* PtrArraySelfNext(PtrArray& list);
void PtrArraySelfEnd(PtrArray& list);

// A sorted list of elements of type T keyed by Key. Virtual operations in this order: destructor,
// FindSlot, ResetCustomFind, Insert, Remove, RemoveAll, InitSlots.
template <class T, class Key> class SortedPtrList : public PtrArray {
public:
    SortedPtrList() = default;
    SortedPtrList(std::uint16_t capacity, std::uint16_t growth) : PtrArray(capacity, growth) {}
    ~SortedPtrList() override { DeleteElements(); }

    // The built-in search: the slot of the element with the key, or of the position where it belongs;
    // null when that position has no slot (the array is full or not yet allocated).
    virtual void** FindSlot(const Key& key) { return SlotAt(BuiltInSearch(key)); }
    virtual void ResetCustomFind() { customFind = 0; }
    // An element with an existing key replaces the old one (deleted unless not-owner). 0 when the list
    // cannot grow.
    virtual int Insert(T* element) {
        if (element == nullptr) {
            return 0;
        }
        const Key key = KeyOf(*element);
        int position;
        if (sorted != 0 && count > 0 && Precedes(KeyOf(*Get(count - 1)), key)) {
            position = count;
            cursor = static_cast<std::int16_t>(position);
        } else {
            position = Search(key);
        }
        if (position < count && Same(KeyOf(*Get(position)), key)) {
            void** slot = SlotAt(position);
            if (*slot != static_cast<void*>(element)) {
                DeleteElement(slot);
                *slot = element;
            }
            ResetCustomFind();
            return 1;
        }
        if ((slots == nullptr || count >= capacity) && PtrArrayGrow(*this) == 0) {
            return 0;
        }
        if (position < count) {
            PtrArrayShiftSlots(*this, position, 1);
            if (iterIndex >= position) {
                ++iterIndex;
            }
        }
        slots[position] = element;
        ++count;
        ResetCustomFind();
        return 1;
    }
    virtual int Remove(const Key& key) {
        const int position = Search(key);
        if (position >= count || !Same(KeyOf(*Get(position)), key)) {
            return 0;
        }
        DeleteElement(SlotAt(position));
        PtrArrayShiftSlots(*this, position, -1);
        --count;
        if ((iterDirection == kPtrArrayForward && iterIndex >= position) ||
            (iterDirection == kPtrArrayBackward && iterIndex > position)) {
            --iterIndex;
        }
        slots[count] = nullptr;
        ResetCustomFind();
        return 1;
    }
    virtual void RemoveAll() { DeleteElements(); }
    // A second call deletes the elements and frees the old array first.
    virtual int InitSlots(std::uint16_t newCapacity, std::uint16_t newGrowth) {
        if (newCapacity > kPtrArrayMaxSlots) {
            return 0;
        }
        DeleteElements();
        return PtrArrayAllocSlots(*this, newCapacity, newGrowth);
    }

    T* Get(int index) const { return static_cast<T*>(PtrArrayGet(*this, index)); }

protected:
    virtual Key KeyOf(const T& element) const = 0;
    virtual bool Precedes(const Key& a, const Key& b) const = 0;
    virtual bool Same(const Key& a, const Key& b) const = 0;
    // Polymorphic elements go through their virtual destructor, others are released as plain memory.
    virtual void DeleteElement(void** slot) {
        if constexpr (std::is_polymorphic_v<T>) {
            PtrArrayDestroyItem<T>(*this, slot);
        } else {
            PtrArrayFreeItem<T>(*this, slot);
        }
    }

private:
    void DeleteElements() {
        for (int i = 0; i < count && slots != nullptr; ++i) {
            DeleteElement(SlotAt(i));
        }
        PtrArrayReleaseSlots(*this);
    }
    void** SlotAt(int index) const {
        return (slots != nullptr && index >= 0 && index < capacity) ? &slots[index] : nullptr;
    }
    // The position the search stopped at (the cursor); a class's own FindSlot is asked when the custom-find
    // flag is set and must leave the cursor there too.
    int Search(const Key& key) {
        if (customFind != 0) {
            FindSlot(key);
            return cursor < 0 ? count : (cursor > count ? count : cursor);
        }
        return BuiltInSearch(key);
    }
    int BuiltInSearch(const Key& key) {
        int position = count;
        if (sorted == 0) {
            for (int i = 0; i < count; ++i) {
                if (Same(KeyOf(*Get(i)), key)) {
                    position = i;
                    break;
                }
            }
        } else {
            int low = 0;
            int high = count - 1;
            int mid = 0;
            bool found = false;
            while (low <= high) {
                mid = (low + high) / 2;
                const Key midKey = KeyOf(*Get(mid));
                if (Same(midKey, key)) {
                    found = true;
                    break;
                }
                if (Precedes(midKey, key)) {
                    low = mid + 1;
                } else {
                    high = mid - 1;
                }
            }
            position = found ? mid : low;
        }
        cursor = static_cast<std::int16_t>(position);
        return position;
    }
};

// A list with a stream form: the header, then the elements in slot order. Adds ReadElement and
// WriteElement after the sorted list's operations.
template <class T, class Key> class StoredPtrList : public SortedPtrList<T, Key> {
public:
    using SortedPtrList<T, Key>::SortedPtrList;

    // A new element read from the stream, or null when the data is bad.
    virtual T* ReadElement(ByteStream& stream, int version) = 0;
    virtual int WriteElement(ByteStream& stream, const T& element) = 0;

    int Write(ByteStream& stream) {
        PtrArrayWriteHeader(this, stream);
        for (int i = 0; i < this->count; ++i) {
            if (WriteElement(stream, *this->Get(i)) == 0) {
                return 0;
            }
        }
        return 1;
    }
    // Replaces the elements by those in the stream; 0 when the data is bad (the list then holds what was
    // read before the fault).
    int Read(ByteStream& stream, int version) {
        std::int16_t stored = 0;
        std::uint16_t storedGrowth = 0;
        if (PtrArrayReadHeader(stream, stored, storedGrowth) == 0) {
            return 0;
        }
        if (this->InitSlots(static_cast<std::uint16_t>(stored < 0 ? 0 : stored), storedGrowth) == 0) {
            return 0;
        }
        for (int i = 0; i < stored; ++i) {
            T* element = ReadElement(stream, version);
            if (element == nullptr || this->Insert(element) == 0) {
                delete element;
                return 0;
            }
        }
        return 1;
    }
};

// The reference member of the family: elements keyed by a cell and a fourth word, in the back-to-front
// drawing order of the isometric view (z descending, y ascending, x descending, then w ascending).
struct CellKey {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;
    std::uint16_t w = 0;
};
bool CellKeyPrecedes(const CellKey& a, const CellKey& b);
bool CellKeySame(const CellKey& a, const CellKey& b);

template <class T> class CellKeyedList : public SortedPtrList<T, CellKey> {
public:
    using SortedPtrList<T, CellKey>::SortedPtrList;

protected:
    bool Precedes(const CellKey& a, const CellKey& b) const override { return CellKeyPrecedes(a, b); }
    bool Same(const CellKey& a, const CellKey& b) const override { return CellKeySame(a, b); }
};

// Iterators over one PtrArray. Virtual operations: destructor, First, Detach.
class PtrArrayIter {
public:
    explicit PtrArrayIter(PtrArray* list = nullptr) : collection(list) {}
    virtual ~PtrArrayIter() = default;
    // direction 1 forward, other values backward; start 0xFFFF is the end that matches the direction.
    virtual void* First(std::uint16_t direction, std::uint16_t start);
    // The plain iterator's third operation does nothing; the pending iterator gives it its meaning.
    virtual PtrArray* Detach() { return nullptr; }
    // The step callers take after First: the next element in the direction, null past either end.
    void* Next();

    PtrArray* collection = nullptr;
    std::int16_t index = -1;
    std::uint16_t direction = kPtrArrayForward;
};

// Takes over a pending collection at First. Virtual operations: destructor, First, Detach.
class PtrArrayPendingIter : public PtrArrayIter {
public:
    using PtrArrayIter::PtrArrayIter;
    void* First(std::uint16_t direction, std::uint16_t start) override;
    // Forgets the collection; answers the old one.
    PtrArray* Detach() override;

    PtrArray* pending = nullptr;
};

void* PtrArrayIterFirst(PtrArrayIter& iter, std::uint16_t direction, std::uint16_t start);
void PtrArrayPendingIterSet(PtrArrayPendingIter& iter, PtrArray* list);
