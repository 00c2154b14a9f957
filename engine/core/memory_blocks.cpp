#include "engine/core/memory_blocks.h"

#include <algorithm>

#include "platform/memory.h"

namespace {

struct BlockState {
    MemGrowCallback growCallback = nullptr;
    std::uint16_t lastError = 0;
    std::uint32_t count = 0;
    std::uint32_t bytes = 0;
    std::uint32_t peakCount = 0;
    std::uint32_t peakBytes = 0;
    std::uint32_t largest = 0;
};

BlockState g_blocks;

std::uint16_t Fail(std::uint16_t code) {
    g_blocks.lastError = code;
    return code;
}

void CountPeaks(std::uint32_t size) {
    g_blocks.peakCount = std::max(g_blocks.peakCount, g_blocks.count);
    g_blocks.peakBytes = std::max(g_blocks.peakBytes, g_blocks.bytes);
    g_blocks.largest = std::max(g_blocks.largest, size);
}

std::uint32_t SystemSize(MemBlock block) {
    return static_cast<std::uint32_t>(platform::MovableSize(block));
}

// Statistics may have been cleared while blocks were held, so they never go below 0.
void CountDown(std::uint32_t size) {
    g_blocks.count -= std::min<std::uint32_t>(g_blocks.count, 1);
    g_blocks.bytes -= std::min(g_blocks.bytes, size);
}

} // namespace

void MemBlockReset() {
    g_blocks = BlockState{};
}

void MemBlockClearStatistics() {
    MemGrowCallback callback = g_blocks.growCallback;
    g_blocks = BlockState{};
    g_blocks.growCallback = callback;
}

MemBlock MemBlockAlloc(std::uint32_t size, std::uint16_t flags) {
    g_blocks.lastError = 0;
    if (size == 0) {
        Fail(kMemBlockErrArgument);
        return 0;
    }
    for (int attempt = 0;; ++attempt) {
        MemBlock block = platform::MovableAlloc(size, (flags & kMemZeroFill) != 0);
        if (block != 0) {
            ++g_blocks.count;
            g_blocks.bytes += SystemSize(block);
            CountPeaks(SystemSize(block));
            return block;
        }
        if ((flags & kMemNoRetry) != 0 || g_blocks.growCallback == nullptr ||
            g_blocks.growCallback(size, attempt) != 0) {
            break;
        }
    }
    Fail(kMemBlockErrAlloc);
    return 0;
}

int MemBlockRealloc(MemBlock* block, std::uint32_t size) {
    g_blocks.lastError = 0;
    if (block == nullptr || *block == 0 || size == 0) {
        Fail(kMemBlockErrArgument);
        return 0;
    }
    std::uint32_t before = SystemSize(*block);
    if (!platform::MovableRealloc(*block, size, true)) {
        Fail(kMemBlockErrRealloc);
        return 0;
    }
    g_blocks.bytes -= std::min(g_blocks.bytes, before);
    g_blocks.bytes += SystemSize(*block);
    CountPeaks(SystemSize(*block));
    return 1;
}

int MemBlockFree(MemBlock* block) {
    g_blocks.lastError = 0;
    if (block == nullptr || *block == 0) {
        Fail(kMemBlockErrArgument);
        return 0;
    }
    std::uint32_t size = SystemSize(*block);
    if (platform::MovableLockCount(*block) != 0 || !platform::MovableFree(*block)) {
        Fail(kMemBlockErrLocked);
        return 0;
    }
    CountDown(size);
    *block = 0;
    return 1;
}

void* MemBlockLock(MemBlock block) {
    g_blocks.lastError = 0;
    void* address = block == 0 ? nullptr : platform::MovableLock(block);
    if (address == nullptr) {
        Fail(kMemBlockErrArgument);
    }
    return address;
}

int MemBlockUnlock(MemBlock block) {
    g_blocks.lastError = 0;
    if (block == 0 || !platform::MovableUnlock(block)) {
        Fail(kMemBlockErrArgument);
        return 0;
    }
    return 1;
}

unsigned MemBlockLockCount(MemBlock block) {
    return platform::MovableLockCount(block);
}

std::uint32_t MemBlockSize(MemBlock block) {
    return SystemSize(block);
}

int MemBlockDiscard(MemBlock block) {
    g_blocks.lastError = 0;
    if (block == 0 || !platform::MovableIsBlock(block)) {
        Fail(kMemBlockErrArgument);
        return 0;
    }
    std::uint32_t size = SystemSize(block);
    if (!platform::MovableDiscard(block)) {
        Fail(kMemBlockErrLocked);
        return 0;
    }
    g_blocks.bytes -= std::min(g_blocks.bytes, size);
    return 1;
}

int MemBlockIsDiscarded(MemBlock block) {
    return platform::MovableIsDiscarded(block) ? 1 : 0;
}

std::uint32_t MemBlockCompact() {
    return static_cast<std::uint32_t>(std::min<std::size_t>(platform::MovableCompact(), UINT32_MAX));
}

void MemBlockUsage(std::uint32_t* count, std::uint32_t* bytes) {
    if (count != nullptr) {
        *count = g_blocks.count;
    }
    if (bytes != nullptr) {
        *bytes = g_blocks.bytes;
    }
}

void MemBlockPeaks(std::uint32_t* count, std::uint32_t* bytes, std::uint32_t* largest) {
    if (count != nullptr) {
        *count = g_blocks.peakCount;
    }
    if (bytes != nullptr) {
        *bytes = g_blocks.peakBytes;
    }
    if (largest != nullptr) {
        *largest = g_blocks.largest;
    }
}

std::uint16_t MemBlockLastError() {
    return g_blocks.lastError;
}

MemGrowCallback MemBlockSetGrowCallback(MemGrowCallback callback) {
    MemGrowCallback previous = g_blocks.growCallback;
    g_blocks.growCallback = callback;
    return previous;
}
