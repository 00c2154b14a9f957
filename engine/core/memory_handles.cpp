/*
 * Hands out 32-bit handles for blocks of the block layer, using a table that grows by whole chunks
 * chained together. Registering a block fills a free entry and normally locks the block once, so
 * its address stays fixed and callers' locks are mere counts on the entry. Every later call turns
 * the handle back into its entry through Lookup, which refuses stale handles. Releasing drops a
 * reference, and the last one empties the entry. Resource entries differ: their data may be
 * discarded, is reloaded by a hook on the next lock, and is freed by another hook. MemHandleInit
 * must run first, as it sets up the table.
 */
#include "engine/core/memory_handles.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

struct Entry {
    MemBlock block;
    std::uint16_t lockCount; // the callers' locks; the registration lock is the block layer's
    std::uint32_t size;
    // Null when no registration lock is held: the entry is never locked, or its data is discarded.
    void* address;
    MemHandle handle;
    std::uint32_t tag; // while the entry is free: the index of the next free entry in its block
    char name[kMemHandleNameSize];
    std::uint16_t flags;
    std::uint16_t refCount;
};

// Header of a table block; the entries follow it in the same block-layer block, which stays locked
// for the table's lifetime so entries are reached directly.
struct TableBlock {
    std::uint16_t count;
    TableBlock* next;
    TableBlock* lastOrPrevious; // the first block names the last one, every other its predecessor
    MemBlock self;
    std::uint16_t baseIndex;
    std::uint32_t freeIndex; // == count when the block is full
};

// Entries start directly behind the header, so the header's size must leave them correctly
// aligned.
static_assert(sizeof(TableBlock) % alignof(Entry) == 0);

// Table indexes live in the handle's low 16 bits and must never run into the serial.
constexpr std::uint32_t kIndexLimit = 0x10000;

struct HandleState {
    TableBlock* first = nullptr;
    std::uint16_t growthCount = 0;
    // Starts odd and grows by 2, so its low 16 bits are never 0 and no valid handle can equal 0.
    std::uint32_t serial = 1;
    std::uint16_t defaultFlags = kMemDefaultFlags;
    std::uint16_t lastError = 0;
    MemStatistics stats;
    MemReleaseHook release = nullptr;
    MemReloadHook reload = nullptr;
};

HandleState g_handles;

Entry* Entries(TableBlock* block) {
    return reinterpret_cast<Entry*>(block + 1);
}

void Fail(std::uint16_t code) {
    g_handles.lastError = code;
}

void Begin() {
    g_handles.lastError = 0;
}

Entry* Lookup(MemHandle handle);

// Entry point of the operations on one handle: resets the error and finds the entry.
Entry* EntryOf(MemHandle handle) {
    Begin();
    Entry* e = Lookup(handle);
    if (e == nullptr) {
        Fail(kMemErrHandle);
    }
    return e;
}

TableBlock* LastBlock() {
    return g_handles.first == nullptr ? nullptr : g_handles.first->lastOrPrevious;
}

TableBlock* NewTableBlock(std::uint16_t count, std::uint32_t baseIndex) {
    // A growth count of 0 ends here, which makes the first table block the only one. A base at the
    // limit means that all 65536 indexes are used up.
    if (count == 0 || baseIndex >= kIndexLimit) {
        return nullptr;
    }
    // Cuts the block to the indexes that are left: with a base of 65000 and a count of 1000, only
    // 536 entries are made.
    count = static_cast<std::uint16_t>(std::min<std::uint32_t>(count, kIndexLimit - baseIndex));
    MemBlock self = MemBlockAlloc(static_cast<std::uint32_t>(sizeof(TableBlock) + count * sizeof(Entry)), kMemZeroFill);
    if (self == 0) {
        return nullptr;
    }
    void* memory = MemBlockLock(self);
    if (memory == nullptr) {
        MemBlockFree(&self);
        return nullptr;
    }
    auto* block = ::new (memory) TableBlock{count, nullptr, nullptr, self, static_cast<std::uint16_t>(baseIndex), 0};
    Entry* entries = Entries(block);
    for (std::uint32_t i = 0; i < count; ++i) {
        ::new (static_cast<void*>(entries + i)) Entry{};
        // Chains the free entries in order. The last one gets `count`, the value that marks the
        // block as full once it reaches freeIndex.
        entries[i].tag = i + 1;
    }
    return block;
}

// The first block's back link is kept on the newest block, so the end of the chain is found
// without a walk.
void AppendTableBlock(TableBlock* block) {
    if (g_handles.first == nullptr) {
        g_handles.first = block;
        block->lastOrPrevious = block;
        return;
    }
    TableBlock* last = LastBlock();
    last->next = block;
    block->lastOrPrevious = last;
    g_handles.first->lastOrPrevious = block;
}

// Walks the chain by index; the entry counts only when it still holds this very handle.
Entry* Lookup(MemHandle handle) {
    if (handle == 0) {
        return nullptr;
    }
    // The low half is an index over the whole table. With blocks of 1000 and 200 entries, index
    // 1050 passes the first block, becomes 50 and picks entry 50 of the second.
    std::uint32_t index = handle & 0xFFFF;
    for (TableBlock* b = g_handles.first; b != nullptr; b = b->next) {
        if (index < b->count) {
            Entry* e = &Entries(b)[index];
            // The comparison includes the serial half, so a handle whose entry has been freed or
            // given to another block finds nothing.
            return e->handle == handle ? e : nullptr;
        }
        index -= b->count;
    }
    return nullptr;
}

// An entry does not record its table block, so the owner is found by testing which block's address
// range holds it.
TableBlock* BlockOf(const Entry* entry) {
    for (TableBlock* b = g_handles.first; b != nullptr; b = b->next) {
        if (entry >= Entries(b) && entry < Entries(b) + b->count) {
            return b;
        }
    }
    return nullptr;
}

Entry* TakeFreeEntry(std::uint32_t* tableIndex) {
    // The first block with room is used, so low indexes are filled again before the table grows.
    TableBlock* b = g_handles.first;
    while (b != nullptr && b->freeIndex >= b->count) {
        b = b->next;
    }
    if (b == nullptr) {
        TableBlock* last = LastBlock();
        std::uint32_t base = last == nullptr ? 0 : std::uint32_t{last->baseIndex} + last->count;
        b = NewTableBlock(g_handles.growthCount, base);
        if (b == nullptr) {
            return nullptr;
        }
        AppendTableBlock(b);
    }
    std::uint32_t i = b->freeIndex;
    Entry* e = &Entries(b)[i];
    // Unlinks the entry by moving the list head to its successor. The tag still holds that index
    // until the caller sets a tag of its own.
    b->freeIndex = e->tag;
    *tableIndex = b->baseIndex + i;
    return e;
}

// Clearing the entry sets its handle to 0, which makes old copies of the handle fail in Lookup. It
// becomes the head of its block's free list and is the next one taken from that block.
void ReturnEntry(Entry* entry) {
    TableBlock* b = BlockOf(entry);
    *entry = Entry{};
    entry->tag = b->freeIndex;
    b->freeIndex = static_cast<std::uint32_t>(entry - Entries(b));
}

bool KeepsLock(const Entry* e) {
    return (e->flags & kMemNeverLocked) == 0;
}

// The registration lock is held exactly while an address is kept.
void DropRegistrationLock(Entry* e) {
    if (e->address != nullptr) {
        MemBlockUnlock(e->block);
        e->address = nullptr;
    }
}

void TakeRegistrationLock(Entry* e) {
    if (KeepsLock(e) && e->address == nullptr) {
        // Locking can fail, for instance on discarded data. The address then stays null, and
        // callers test for that.
        e->address = MemBlockLock(e->block);
    }
}

// Takes the entry out of the table; the block itself stays with the caller.
MemBlock RemoveEntry(Entry* e) {
    // Read before ReturnEntry wipes the entry; the lock must also go first, while block and
    // address are still known.
    MemBlock block = e->block;
    DropRegistrationLock(e);
    g_handles.stats.Remove(e->size);
    ReturnEntry(e);
    return block;
}

// Shared checks of free and unregister: the entry, or null with the error set.
Entry* EntryToRelease(const MemHandle* handle) {
    if (handle == nullptr || *handle == 0) {
        Fail(kMemErrHandle);
        return nullptr;
    }
    Entry* e = Lookup(*handle);
    if (e == nullptr) {
        Fail(kMemErrHandle);
        return nullptr;
    }
    // Only the last reference is blocked by locks. With two references, one may be dropped while
    // the data is locked, because the block stays in place for the other.
    if (e->refCount <= 1 && e->lockCount != 0) {
        Fail(kMemErrLocked);
        return nullptr;
    }
    return e;
}

int DropReference(Entry* e, MemHandle* handle, MemBlock* releasedBlock) {
    *handle = 0;
    // With other references left, releasedBlock is not written, so a caller that set it to 0
    // beforehand can tell that there is nothing to free.
    if (e->refCount > 1) {
        --e->refCount;
        return 1;
    }
    MemBlock block = RemoveEntry(e);
    if (releasedBlock != nullptr) {
        *releasedBlock = block;
    }
    return 1;
}

void ReplaceBlockOf(Entry* e, MemBlock block, std::uint32_t size) {
    // For the same block an existing lock and address are kept. For another one the old lock must
    // be dropped before e->block changes, or the unlock would hit the new block.
    if (e->block != block) {
        DropRegistrationLock(e);
    }
    g_handles.stats.Resize(e->size, size);
    e->block = block;
    e->size = size;
    TakeRegistrationLock(e);
}

void ClearTable() {
    TableBlock* b = g_handles.first;
    while (b != nullptr) {
        // The link lies inside the block about to be freed, so it is read first. Only the table
        // goes here; data blocks registered in it stay allocated in the block layer.
        TableBlock* next = b->next;
        MemBlock self = b->self;
        MemBlockUnlock(self);
        MemBlockFree(&self);
        b = next;
    }
    g_handles.first = nullptr;
}

bool Matches(const Entry& e, const char* name, const std::uint32_t* tag) {
    // A null name or tag matches anything. Free entries are ruled out first, since their tag is a
    // free-list link and not a caller's value.
    return e.handle != 0 && (name == nullptr || std::strcmp(e.name, name) == 0) && (tag == nullptr || e.tag == *tag);
}

// Visits entries in table order starting at the given table index.
template <typename F> MemHandle ScanFrom(std::uint32_t startIndex, F&& match) {
    std::uint32_t base = 0;
    for (TableBlock* b = g_handles.first; b != nullptr; b = b->next) {
        // Skips whole blocks before the start: with blocks of 1000 and 200 entries and a start of
        // 1050, the first loop does not run and the second begins at 50.
        for (std::uint32_t i = startIndex > base ? startIndex - base : 0; i < b->count; ++i) {
            const Entry& e = Entries(b)[i];
            if (e.handle != 0 && match(e)) {
                return e.handle;
            }
        }
        base += b->count;
    }
    return 0;
}

} // namespace

void MemHandleSetResourceHooks(MemReleaseHook release, MemReloadHook reload) {
    g_handles.release = release;
    g_handles.reload = reload;
}

int MemHandleInit(std::uint16_t firstCount, std::uint16_t growthCount) {
    ClearTable();
    // The hooks outlive a new start, so they may be set before or after this call.
    MemReleaseHook release = g_handles.release;
    MemReloadHook reload = g_handles.reload;
    g_handles = HandleState{};
    g_handles.release = release;
    g_handles.reload = reload;
    g_handles.growthCount = growthCount;
    // Done before the first table block is allocated, so that block is included in the block
    // layer's figures.
    MemBlockClearStatistics();
    MemBlockCompact();
    TableBlock* block = NewTableBlock(firstCount, 0);
    if (block == nullptr) {
        Fail(kMemErrAlloc);
        return 0;
    }
    AppendTableBlock(block);
    return 1;
}

void MemHandleShutdown() {
    ClearTable();
    MemBlockSetGrowCallback(nullptr);
    MemBlockReset();
}

MemHandle MemHandleAlloc(std::uint32_t size) {
    return MemHandleAllocFlags(size, g_handles.defaultFlags);
}

MemHandle MemHandleAllocFlags(std::uint32_t size, std::uint16_t flags) {
    Begin();
    MemBlock block = MemBlockAlloc(size, flags);
    if (block == 0) {
        Fail(kMemErrAlloc);
        return 0;
    }
    // A fresh block cannot be registered yet, so kMemAlwaysNew spares the search through the
    // table.
    MemHandle handle = MemHandleRegister(block, size, flags | kMemAlwaysNew);
    if (handle == 0) {
        MemBlockFree(&block);
        Fail(kMemErrAlloc);
    }
    return handle;
}

MemHandle MemHandleRegister(MemBlock block, std::uint32_t size, std::uint16_t flags) {
    Begin();
    if (block == 0) {
        Fail(kMemErrNull);
        return 0;
    }
    if ((flags & kMemAlwaysNew) == 0) {
        MemHandle held = MemHandleFindByBlock(block);
        // A search without a match leaves an error behind, which here only means that the block is
        // new.
        g_handles.lastError = 0;
        if (held != 0) {
            Entry* e = Lookup(held);
            if (e->refCount == UINT16_MAX) {
                Fail(kMemErrLocked);
                return 0;
            }
            ++e->refCount;
            return held;
        }
    }
    std::uint32_t index = 0;
    Entry* e = TakeFreeEntry(&index);
    if (e == nullptr) {
        Fail(kMemErrAlloc);
        return 0;
    }
    // Serial in the high half, index in the low half. The first handle is 0x00010000; if it is
    // freed, the next registration takes entry 0 again with serial 3 and gives 0x00030000, so the
    // two differ.
    e->handle = ((g_handles.serial & 0xFFFF) << 16) | index;
    g_handles.serial += 2;
    e->block = block;
    e->size = size;
    e->flags = flags;
    e->refCount = 1;
    TakeRegistrationLock(e);
    // A failed lock is fatal except for a resource that is already discarded: it is registered
    // without an address and loaded by its first MemHandleLock.
    if (KeepsLock(e) && e->address == nullptr && !((flags & kMemResource) != 0 && MemBlockIsDiscarded(block))) {
        ReturnEntry(e);
        Fail(kMemErrAlloc);
        return 0;
    }
    g_handles.stats.Add(size);
    return e->handle;
}

int MemHandleUnregister(MemHandle* handle, MemBlock* releasedBlock) {
    Begin();
    if (releasedBlock != nullptr) {
        *releasedBlock = 0;
    }
    Entry* e = EntryToRelease(handle);
    return e == nullptr ? 0 : DropReference(e, handle, releasedBlock);
}

// Gives the address kept since registration and counts the caller; the block layer is not asked
// again. Entries flagged kMemNeverLocked have no such address and are refused.
void* MemHandleLock(MemHandle handle) {
    Entry* e = EntryOf(handle);
    if (e == nullptr || !KeepsLock(e)) {
        Fail(kMemErrHandle);
        return nullptr;
    }
    if (e->lockCount == UINT16_MAX) {
        Fail(kMemErrLocked);
        return nullptr;
    }
    if (e->address == nullptr && (e->flags & kMemResource) != 0) {
        // Discarded resource data comes back through the resource manager, into the same entry.
        if (g_handles.reload == nullptr || g_handles.reload(handle) == 0 || (e = Lookup(handle)) == nullptr) {
            Fail(kMemErrAlloc);
            return nullptr;
        }
        // Reloaded data may have another size, so size and statistics are refreshed from the block
        // before its registration lock is taken again.
        std::uint32_t size = MemBlockSize(e->block);
        ReplaceBlockOf(e, e->block, size);
    }
    if (e->address == nullptr) {
        Fail(kMemErrAlloc);
        return nullptr;
    }
    ++e->lockCount;
    return e->address;
}

void MemHandleUnlock(MemHandle handle) {
    Entry* e = EntryOf(handle);
    if (e == nullptr) {
        return;
    }
    // An unlock without a matching lock is ignored, which keeps the count from wrapping to 65535.
    // The registration lock is not touched.
    if (KeepsLock(e) && e->lockCount != 0) {
        --e->lockCount;
    }
}

int MemHandleIsLocked(MemHandle handle) {
    Entry* e = EntryOf(handle);
    if (e == nullptr) {
        return 0;
    }
    return e->lockCount != 0 ? 1 : 0;
}

int MemHandleFree(MemHandle* handle) {
    Begin();
    Entry* e = EntryToRelease(handle);
    if (e == nullptr) {
        return 0;
    }
    if ((e->flags & kMemResource) != 0) {
        if (g_handles.release != nullptr) {
            g_handles.release(handle);
            // The hook reports through the caller's variable: a handle still set means that it was
            // not released.
            return *handle == 0 ? 1 : 0;
        }
        // Without a resource manager nobody may free the block: only the reference goes.
        return DropReference(e, handle, nullptr);
    }
    MemBlock block = 0;
    DropReference(e, handle, &block);
    // Still 0 when other references remain, and the block then stays allocated.
    if (block != 0) {
        MemBlockFree(&block);
    }
    return 1;
}

int MemHandleResize(MemHandle* handle, std::uint32_t size) {
    return MemHandleResizeFlags(handle, size, g_handles.defaultFlags);
}

int MemHandleResizeFlags(MemHandle* handle, std::uint32_t size, std::uint16_t /*flags*/) {
    Begin();
    Entry* e = handle == nullptr ? nullptr : Lookup(*handle);
    if (e == nullptr) {
        Fail(kMemErrHandle);
        return 0;
    }
    // Callers holding the address would be left pointing at freed memory.
    if (e->lockCount != 0) {
        Fail(kMemErrLocked);
        return 0;
    }
    // Released so the block can move. The address may change, so it is fetched again on both paths
    // below.
    DropRegistrationLock(e);
    MemBlock block = e->block;
    if (MemBlockRealloc(&block, size) == 0) {
        TakeRegistrationLock(e);
        Fail(kMemErrResize);
        return 0;
    }
    // Records the system's size, which can be above the requested one, whereas MemHandleAllocFlags
    // records the request.
    ReplaceBlockOf(e, block, MemBlockSize(block));
    return 1;
}

MemBlock MemHandleReplaceBlock(MemHandle handle, MemBlock block, std::uint32_t size) {
    Entry* e = EntryOf(handle);
    if (e == nullptr) {
        return 0;
    }
    // The old block is handed back unlocked by this layer and not freed; the caller must dispose
    // of it.
    MemBlock old = e->block;
    ReplaceBlockOf(e, block, size);
    return old;
}

MemBlock MemHandleBlock(MemHandle handle) {
    Entry* e = EntryOf(handle);
    if (e == nullptr) {
        return 0;
    }
    return e->block;
}

std::uint32_t MemHandleSize(MemHandle handle) {
    Entry* e = EntryOf(handle);
    if (e == nullptr) {
        return 0;
    }
    return MemBlockIsDiscarded(e->block) ? 0 : e->size;
}

int MemHandleDiscard(MemHandle handle) {
    Entry* e = EntryOf(handle);
    if (e == nullptr) {
        return 0;
    }
    if (e->lockCount != 0) {
        Fail(kMemErrLocked);
        return 0;
    }
    // Only resource data can come back, so only it gives up the registration lock.
    if ((e->flags & kMemResource) != 0) {
        DropRegistrationLock(e);
    }
    // Other entries still hold their registration lock here, so the block layer refuses them. The
    // entry's size is left alone on success, and MemHandleSize answers 0 until the data is back.
    if (MemBlockDiscard(e->block) == 0) {
        TakeRegistrationLock(e);
        Fail(kMemErrLocked);
        return 0;
    }
    return 1;
}

int MemHandleSetName(MemHandle handle, const char* name, std::uint32_t tag) {
    Entry* e = EntryOf(handle);
    if (e == nullptr) {
        return 0;
    }
    if (name != nullptr) {
        // Longer names are cut to leave room for the NUL, and the rest of the field is zeroed. A
        // null name keeps the old one and changes only the tag.
        std::size_t n = strnlen(name, kMemHandleNameSize - 1);
        std::memcpy(e->name, name, n);
        std::memset(e->name + n, 0, kMemHandleNameSize - n);
    }
    e->tag = tag;
    return 1;
}

const char* MemHandleName(MemHandle handle) {
    Entry* e = Lookup(handle);
    return e == nullptr ? "" : e->name;
}

std::uint32_t MemHandleTag(MemHandle handle) {
    Entry* e = Lookup(handle);
    return e == nullptr ? 0 : e->tag;
}

std::uint16_t MemHandleSetFlags(MemHandle handle, std::uint16_t bits, int on) {
    Entry* e = EntryOf(handle);
    if (e == nullptr) {
        return 0;
    }
    std::uint16_t old = e->flags;
    e->flags = static_cast<std::uint16_t>(on != 0 ? old | bits : old & ~bits);
    return old;
}

std::uint16_t MemHandleFlags(MemHandle handle) {
    Entry* e = Lookup(handle);
    return e == nullptr ? 0 : e->flags;
}

std::uint16_t MemHandleRefCount(MemHandle handle) {
    Entry* e = Lookup(handle);
    return e == nullptr ? 0 : e->refCount;
}

MemHandle MemHandleFind(MemHandle after, const char* name, const std::uint32_t* tag) {
    Begin();
    // The position counts, not the entry's current holder: a caller may free as it goes.
    std::uint32_t start = after == 0 ? 0 : (after & 0xFFFF) + 1;
    return ScanFrom(start, [&](const Entry& e) { return Matches(e, name, tag); });
}

std::uint32_t MemHandleForEach(MemHandleVisitor callback, const char* name, const std::uint32_t* tag, void* context) {
    Begin();
    if (callback == nullptr) {
        Fail(kMemErrNull);
        return 0;
    }
    std::uint32_t visited = 0;
    // Each step searches on from the last handle's index, so the callback may free the entry it
    // was given. The entry on which it answers 0 is still counted.
    for (MemHandle h = MemHandleFind(0, name, tag); h != 0; h = MemHandleFind(h, name, tag)) {
        ++visited;
        if (callback(h, context) == 0) {
            break;
        }
    }
    return visited;
}

MemHandle MemHandleFindByAddress(const void* address) {
    Begin();
    if (address == nullptr) {
        Fail(kMemErrNull);
        return 0;
    }
    // Only the start address of a block matches, not a pointer into it, and only while its
    // registration lock is held.
    MemHandle h = ScanFrom(0, [&](const Entry& e) { return e.address == address; });
    if (h == 0) {
        Fail(kMemErrHandle);
    }
    return h;
}

MemHandle MemHandleFindByBlock(MemBlock block) {
    Begin();
    MemHandle h = block == 0 ? 0 : ScanFrom(0, [&](const Entry& e) { return e.block == block; });
    if (h == 0) {
        Fail(kMemErrHandle);
    }
    return h;
}

void MemHandleUsage(std::uint32_t* count, std::uint32_t* bytes, std::uint32_t* largest) {
    g_handles.stats.Usage(count, bytes);
    if (largest != nullptr) {
        std::uint32_t most = 0;
        // The visitor refuses every entry so that the scan covers the whole table. This gives the
        // largest size registered now, unlike the all-time figure of MemHandlePeaks.
        ScanFrom(0, [&](const Entry& e) {
            most = std::max(most, e.size);
            return false;
        });
        *largest = most;
    }
}

void MemHandlePeaks(std::uint32_t* count, std::uint32_t* bytes, std::uint32_t* largest) {
    g_handles.stats.Peaks(count, bytes, largest);
}

std::uint16_t MemHandleGetDefaultFlags() {
    return g_handles.defaultFlags;
}

void MemHandleSetDefaultFlags(std::uint16_t flags) {
    g_handles.defaultFlags = flags;
}

std::uint16_t MemHandleLastError() {
    return g_handles.lastError;
}

void* MemAlloc(std::uint32_t size) {
    return MemAllocFlags(size, g_handles.defaultFlags);
}

void* MemAllocFlags(std::uint32_t size, std::uint16_t flags) {
    MemHandle handle = MemHandleAllocFlags(size, flags);
    if (handle == 0) {
        return nullptr;
    }
    // This lock belongs to the returned pointer and is given back by MemFree. With kMemNeverLocked
    // it fails, and the allocation is undone.
    void* address = MemHandleLock(handle);
    if (address == nullptr) {
        MemHandleFree(&handle);
        // Set after the free, which resets the error on entry.
        Fail(kMemErrAlloc);
    }
    return address;
}

int MemFree(void** pointer) {
    Begin();
    if (pointer == nullptr || *pointer == nullptr) {
        return 0;
    }
    MemHandle handle = MemHandleFindByAddress(*pointer);
    if (handle == 0) {
        return 0;
    }
    // The pointer's own lock has to go first, or MemHandleFree would refuse a last reference as
    // locked.
    MemHandleUnlock(handle);
    if (MemHandleFree(&handle) == 0) {
        // Still locked by someone else: the caller keeps its pointer and its lock.
        std::uint16_t error = g_handles.lastError;
        // Puts back the lock removed above. Locking clears the last error, so the reason for the
        // refusal is saved before and set again after.
        MemHandleLock(handle);
        Fail(error);
        return 0;
    }
    *pointer = nullptr;
    return 1;
}

std::uint32_t MemSize(const void* pointer) {
    MemHandle handle = MemHandleFindByAddress(pointer);
    return handle == 0 ? 0 : MemHandleSize(handle);
}
