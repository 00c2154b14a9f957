/*
 * Collects rectangles in the two sets of the current list and, on a flush, turns them into one
 * batch to draw and show. Each entry point locks the block of g_current through LockedList, works
 * on its header and arrays, and unlocks on return. Insert does the merging for both ways of adding
 * and for the flush itself. A flush makes the set of new rectangles the one kept for next time,
 * and it unlocks the block before any drawing starts.
 */
#include "engine/display/dirty_rect_list.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace {

// The block: this header, then the two arrays of `capacity` rectangles. The sets name their arrays
// by byte offset into the block, so the block may move.
struct DirtyRectHeader {
    std::uint16_t capacity = 0;
    Rect16 bounds;
    std::uint16_t keepCount = 0;
    // An offset from the start of the block. A flush swaps it with addPlace, along with the two
    // counts, so the sets change roles without their arrays being copied.
    std::uint32_t keepPlace = 0;
    std::uint16_t addCount = 0;
    std::uint32_t addPlace = 0;
    Canvas screen = 0;
    Canvas buffer = 0;
    DirtyRectProc draw = nullptr;
    DirtyRectProc present = nullptr;
};

// Rounds the header size up to the alignment of Rect16. The mask works because an alignment is a
// power of two: with alignment 2, a size of 41 would become 42.
constexpr std::uint32_t kArraysPlace = (sizeof(DirtyRectHeader) + alignof(Rect16) - 1) & ~(alignof(Rect16) - 1);

// Shared by all the calls that work on a list. It holds a handle, not a lock, so the block is
// locked anew in each call.
DirtyRectList g_current = 0;

// Holds the block locked for one scope. It tests false when there is no list or the lock failed,
// and then neither the header nor the arrays may be touched. Copying is deleted because two copies
// would unlock the same lock twice. Pointers from Keep and Add are good only while the object
// lives.
class LockedList {
public:
    explicit LockedList(DirtyRectList list) : handle_(list) {
        if (list != 0) {
            header_ = static_cast<DirtyRectHeader*>(MemHandleLock(list));
        }
    }
    ~LockedList() {
        if (header_ != nullptr) {
            MemHandleUnlock(handle_);
        }
    }
    LockedList(const LockedList&) = delete;
    LockedList& operator=(const LockedList&) = delete;
    explicit operator bool() const { return header_ != nullptr; }
    DirtyRectHeader* operator->() const { return header_; }
    Rect16* Array(std::uint32_t place) const {
        return reinterpret_cast<Rect16*>(reinterpret_cast<std::byte*>(header_) + place);
    }
    Rect16* Keep() const { return Array(header_->keepPlace); }
    Rect16* Add() const { return Array(header_->addPlace); }

private:
    DirtyRectList handle_;
    DirtyRectHeader* header_ = nullptr;
};

bool Contains(const Rect16& r, int x, int y) {
    return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}

// Widens r to the grid, cuts it to the bounds and merges it into the set.
void Insert(Rect16* set, std::uint16_t& count, std::uint16_t capacity, const Rect16& bounds, const Rect16& r) {
    // In int: the widened edges may pass the 16-bit range before the cut brings them back.
    const int left = std::max<int>(r.left & ~3, bounds.left);
    // The masks round down for negative edges too. A rectangle 5, 3, 9, 5 becomes 4, 2, 12, 6,
    // while -5 on the left becomes -8 before the cut.
    const int top = std::max<int>(r.top & ~1, bounds.top);
    const int right = std::min<int>((r.right + 3) & ~3, bounds.right);
    const int bottom = std::min<int>((r.bottom + 1) & ~1, bounds.bottom);
    if (left >= right || top >= bottom) {
        return;
    }
    Rect16 n = MakeRect16(left, top, right, bottom);
    int cx = (n.left + n.right) >> 1;
    int cy = (n.top + n.bottom) >> 1;
    std::uint16_t i = 0;
    while (i < count) {
        const Rect16& e = set[i];
        const int ex = (e.left + e.right) >> 1;
        const int ey = (e.top + e.bottom) >> 1;
        // Merges when the centre of one lies in the other, edges included, or when the two share a
        // full side direction and touch. For instance 0, 0, 8, 8 and 8, 0, 16, 8 become 0, 0, 16,
        // 8, which adds no area.
        const bool merge = Contains(e, cx, cy) || Contains(n, ex, ey) ||
                           (n.left == e.left && n.right == e.right && n.top <= e.bottom && n.bottom >= e.top) ||
                           (n.top == e.top && n.bottom == e.bottom && n.left <= e.right && n.right >= e.left);
        if (!merge) {
            ++i;
            continue;
        }
        n = Rect16Union(n, e);
        cx = (n.left + n.right) >> 1;
        cy = (n.top + n.bottom) >> 1;
        // The last entry fills the gap, so i stays put to test that entry next. The union had to
        // be taken first, since e refers to this slot.
        set[i] = set[count - 1];
        --count;
    }
    if (count < capacity) {
        // Each merge above frees a slot, so the set can be full here only when nothing merged.
        set[count++] = n;
    } else {
        set[0] = bounds;
        count = 1;
    }
}

// Moves and cuts one set in place, dropping what is cut away entirely.
void OffsetSet(Rect16* set, std::uint16_t& count, int dx, int dy, const Rect16* clip) {
    // Never runs ahead of i, so packing in place cannot overwrite an entry that is still to be
    // read.
    std::uint16_t kept = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        Rect16 r = set[i];
        Rect16Offset(r, dx, dy);
        if (clip != nullptr && !Rect16Intersect(r, r, *clip)) {
            continue;
        }
        set[kept++] = r;
    }
    count = kept;
}

// Answers the full size of the set even when max is smaller, so a caller can pass null to learn
// how much room it needs.
std::uint16_t CopySet(const Rect16* set, std::uint16_t count, Rect16* out, std::uint16_t max) {
    const std::uint16_t n = std::min(count, max);
    if (out != nullptr) {
        std::copy_n(set, n, out);
    }
    return count;
}

} // namespace

void DirtyRectReset() {
    g_current = 0;
}

DirtyRectList DirtyRectCreate(std::uint16_t capacity, const Rect16& bounds) {
    if (capacity == 0) {
        return 0;
    }
    // At 8 bytes a rectangle, capacity 100 takes 1600 bytes after the header, and the second array
    // starts 800 bytes into them. The largest capacity, 65535, stays far inside 32 bits.
    const std::uint32_t size = kArraysPlace + 2u * capacity * sizeof(Rect16);
    DirtyRectList list = MemHandleAlloc(size);
    if (list == 0) {
        return 0;
    }
    void* block = MemHandleLock(list);
    if (block == nullptr) {
        MemHandleFree(&list);
        return 0;
    }
    auto* h = new (block) DirtyRectHeader();
    h->capacity = capacity;
    h->bounds = bounds;
    h->keepPlace = kArraysPlace;
    h->addPlace = kArraysPlace + capacity * sizeof(Rect16);
    MemHandleUnlock(list);
    return list;
}

void DirtyRectDestroy(DirtyRectList* list) {
    if (list == nullptr || *list == 0) {
        return;
    }
    // Done before the block is freed, or later calls would try to lock a handle that is gone.
    if (g_current == *list) {
        g_current = 0;
    }
    MemHandleFree(list);
    *list = 0;
}

DirtyRectList DirtyRectSetCurrent(DirtyRectList list) {
    return std::exchange(g_current, list);
}

DirtyRectList DirtyRectGetCurrent() {
    return g_current;
}

Canvas DirtyRectSetScreen(Canvas canvas) {
    LockedList l(g_current);
    return l ? std::exchange(l->screen, canvas) : 0;
}

Canvas DirtyRectSetBuffer(Canvas canvas) {
    LockedList l(g_current);
    return l ? std::exchange(l->buffer, canvas) : 0;
}

DirtyRectProc DirtyRectSetDrawProc(DirtyRectProc proc) {
    LockedList l(g_current);
    return l ? std::exchange(l->draw, proc) : nullptr;
}

DirtyRectProc DirtyRectSetPresentProc(DirtyRectProc proc) {
    LockedList l(g_current);
    return l ? std::exchange(l->present, proc) : nullptr;
}

void DirtyRectAdd(const Rect16& rect) {
    LockedList l(g_current);
    if (l) {
        Insert(l.Add(), l->addCount, l->capacity, l->bounds, rect);
    }
}

void DirtyRectAddOnce(const Rect16& rect) {
    LockedList l(g_current);
    if (l) {
        Insert(l.Keep(), l->keepCount, l->capacity, l->bounds, rect);
    }
}

void DirtyRectOffset(std::int16_t dx, std::int16_t dy, const Rect16* clip) {
    LockedList l(g_current);
    if (l) {
        OffsetSet(l.Keep(), l->keepCount, dx, dy, clip);
        OffsetSet(l.Add(), l->addCount, dx, dy, clip);
    }
}

void DirtyRectFlush() {
    std::vector<Rect16> dirty;
    Canvas screen = 0;
    Canvas buffer = 0;
    DirtyRectProc draw = nullptr;
    DirtyRectProc present = nullptr;
    {
        LockedList l(g_current);
        if (!l) {
            return;
        }
        // Say A came through Add and B through AddOnce. After the swap A is in the keep set and B
        // in the add set, and the loop copies A in beside B, so both are drawn. At the next flush
        // A alone swaps back into the add set and is drawn a second time.
        std::swap(l->keepCount, l->addCount);
        std::swap(l->keepPlace, l->addPlace);
        const Rect16* keep = l.Keep();
        for (std::uint16_t i = 0; i < l->keepCount; ++i) {
            Insert(l.Add(), l->addCount, l->capacity, l->bounds, keep[i]);
        }
        dirty.assign(l.Add(), l.Add() + l->addCount);
        // Emptied before the procedures run, so what they add waits for the next flush. The keep
        // set is left alone, as it holds the second showing.
        l->addCount = 0;
        screen = l->screen;
        buffer = l->buffer;
        draw = l->draw;
        present = l->present;
    }
    // The procedures get a copy: they may add to this list while they run.
    const auto count = static_cast<std::uint16_t>(dirty.size());
    const Canvas previous = CanvasSetCurrent(buffer);
    Rect16 bufferClip;
    CanvasGetClip(&bufferClip, buffer);
    if (draw != nullptr && count != 0) {
        draw(count, dirty.data());
    }
    // The draw procedure may have changed the clip, so the one saved before it is put back, then
    // the canvas that was current.
    CanvasSetClip(buffer, &bufferClip);
    CanvasSetCurrent(previous);

    // A present procedure replaces the copy below entirely, and it is not called for an empty
    // batch.
    if (present != nullptr) {
        if (count != 0) {
            present(count, dirty.data());
        }
        return;
    }
    Rect16 screenClip;
    CanvasGetClip(&screenClip, screen);
    CanvasBeginBlit(screen, buffer, 0);
    for (const Rect16& r : dirty) {
        Rect16 cut;
        if (Rect16Intersect(cut, r, screenClip)) {
            CanvasBlitSourceRect(cut.left, cut.top, cut);
        }
    }
    CanvasEndBlit();
}

std::uint16_t DirtyRectGetAddSet(Rect16* out, std::uint16_t max) {
    LockedList l(g_current);
    return l ? CopySet(l.Add(), l->addCount, out, max) : 0;
}

std::uint16_t DirtyRectGetKeepSet(Rect16* out, std::uint16_t max) {
    LockedList l(g_current);
    return l ? CopySet(l.Keep(), l->keepCount, out, max) : 0;
}
