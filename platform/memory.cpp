/*
 * Keeps numbered blocks in one map of host-heap buffers, so callers hold a number and reach the
 * bytes through a lock. MovableAlloc and MovableRealloc both draw fresh buffers from TakeMemory,
 * where the planned failures and the limit act, while freeing and discarding give bytes back. The
 * map and its running total have no mutex, so calls must come from one thread at a time.
 */
#include "platform/memory.h"

#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

namespace platform {
namespace {

// A discard leaves size as it was, so data must be tested before size is used.
struct Block {
    std::unique_ptr<std::byte[]> data; // null while discarded
    std::size_t size = 0;
    unsigned lockCount = 0;
};

struct State {
    std::unordered_map<MovableBlock, Block> blocks;
    MovableBlock nextNumber = 1;
    std::size_t totalBytes = 0;
    int failNext = 0;
    std::size_t limit = 0;
};

State& S() {
    static State state;
    return state;
}

// The pointer stays good while other blocks are added, but not after this one is erased.
Block* Find(MovableBlock block) {
    auto it = S().blocks.find(block);
    return it == S().blocks.end() ? nullptr : &it->second;
}

// Answers fresh memory for a request that grows the bytes held by `growth`, or null when a test
// asked for a failure or the limit would be passed.
std::unique_ptr<std::byte[]> TakeMemory(std::size_t size, std::size_t growth) {
    State& s = S();
    if (s.failNext > 0) {
        --s.failNext;
        return nullptr;
    }
    // Landing exactly on the limit passes: with limit 100 and 80 held, growth of 20 succeeds and
    // 21 fails.
    if (s.limit != 0 && s.totalBytes + growth > s.limit) {
        return nullptr;
    }
    return std::unique_ptr<std::byte[]>(new (std::nothrow) std::byte[size]);
}

MovableBlock NewNumber() {
    State& s = S();
    // Numbers are never reused while a block holds them; 0 is skipped on wrap.
    for (;;) {
        MovableBlock n = s.nextNumber++;
        if (n != 0 && s.blocks.find(n) == s.blocks.end()) {
            return n;
        }
    }
}

} // namespace

MovableBlock MovableAlloc(std::size_t size, bool zeroFill) {
    if (size == 0) {
        return 0;
    }
    // Memory comes first, so a failed request uses up no number.
    std::unique_ptr<std::byte[]> data = TakeMemory(size, size);
    if (!data) {
        return 0;
    }
    std::memset(data.get(), zeroFill ? 0 : 0xCD, size);
    MovableBlock n = NewNumber();
    S().blocks.emplace(n, Block{std::move(data), size, 0});
    S().totalBytes += size;
    return n;
}

bool MovableRealloc(MovableBlock block, std::size_t size, bool zeroFill) {
    Block* b = Find(block);
    if (b == nullptr || b->lockCount != 0 || size == 0) {
        return false;
    }
    // Going from 100 to 150 bytes asks for growth of 50, copies 100 and fills 50; a discarded
    // block holds 0, so it asks for 150 and fills all of it.
    std::size_t held = b->data ? b->size : 0;
    std::unique_ptr<std::byte[]> data = TakeMemory(size, size > held ? size - held : 0);
    if (!data) {
        return false;
    }
    std::size_t kept = held < size ? held : size;
    if (kept != 0) {
        std::memcpy(data.get(), b->data.get(), kept);
    }
    if (size > kept) {
        std::memset(data.get() + kept, zeroFill ? 0 : 0xCD, size - kept);
    }
    // From here nothing can fail, so the total, buffer and size change together.
    S().totalBytes = S().totalBytes - held + size;
    b->data = std::move(data);
    b->size = size;
    return true;
}

bool MovableFree(MovableBlock block) {
    Block* b = Find(block);
    if (b == nullptr || b->lockCount != 0) {
        return false;
    }
    // A discarded block already left the total when its memory was dropped.
    if (b->data) {
        S().totalBytes -= b->size;
    }
    S().blocks.erase(block);
    return true;
}

void* MovableLock(MovableBlock block) {
    Block* b = Find(block);
    if (b == nullptr || !b->data) {
        return nullptr;
    }
    ++b->lockCount;
    return b->data.get();
}

bool MovableUnlock(MovableBlock block) {
    Block* b = Find(block);
    if (b == nullptr || b->lockCount == 0) {
        return false;
    }
    --b->lockCount;
    return true;
}

unsigned MovableLockCount(MovableBlock block) {
    Block* b = Find(block);
    return b == nullptr ? 0 : b->lockCount;
}

std::size_t MovableSize(MovableBlock block) {
    Block* b = Find(block);
    return b == nullptr || !b->data ? 0 : b->size;
}

bool MovableDiscard(MovableBlock block) {
    Block* b = Find(block);
    if (b == nullptr || b->lockCount != 0) {
        return false;
    }
    if (b->data) {
        S().totalBytes -= b->size;
        b->data.reset();
    }
    return true;
}

bool MovableIsDiscarded(MovableBlock block) {
    Block* b = Find(block);
    return b != nullptr && !b->data;
}

bool MovableIsBlock(MovableBlock block) {
    return Find(block) != nullptr;
}

std::size_t MovableCompact() {
    State& s = S();
    if (s.limit == 0) {
        return SIZE_MAX;
    }
    // A limit set below the bytes already held gives 0 and not a wrapped difference.
    return s.limit > s.totalBytes ? s.limit - s.totalBytes : 0;
}

std::size_t MovableBlockCount() {
    return S().blocks.size();
}

std::size_t MovableTotalBytes() {
    return S().totalBytes;
}

void MovableFailNext(int count) {
    S().failNext = count < 0 ? 0 : count;
}

void MovableSetLimit(std::size_t bytes) {
    S().limit = bytes;
}

void MovableReset() {
    // Locks are ignored here, and nextNumber runs on, so old numbers are not handed out again
    // straight away.
    State& s = S();
    s.blocks.clear();
    s.totalBytes = 0;
    s.failNext = 0;
    s.limit = 0;
}

} // namespace platform
