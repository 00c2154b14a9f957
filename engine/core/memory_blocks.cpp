/*
 * Wraps each platform movable block in calls that record an error code and keep usage figures, all
 * in one shared state. An allocation that fails goes round a loop with the grow callback until
 * memory is found or the callback gives up. Operations that can fail start by clearing the last
 * error, so the code must be read before the next such call. Sizes for the statistics come from
 * the system, not from the request.
 */
#include "engine/core/memory_blocks.h"

#include <algorithm>

#include "platform/memory.h"

namespace {

struct BlockState {
    MemGrowCallback growCallback = nullptr;
    std::uint16_t lastError = 0;
    MemStatistics stats;
};

BlockState g_blocks;

std::uint16_t Fail(std::uint16_t code) {
    g_blocks.lastError = code;
    return code;
}

std::uint32_t SystemSize(MemBlock block) {
    return static_cast<std::uint32_t>(platform::MovableSize(block));
}

} // namespace

void MemStatistics::Add(std::uint32_t size) {
    ++count;
    bytes += size;
    peakCount = std::max(peakCount, count);
    peakBytes = std::max(peakBytes, bytes);
    largest = std::max(largest, size);
}

// Clamped at zero because blocks can outlive a clearing of the figures: with bytes at 0, removing
// a 64-byte block leaves 0 instead of wrapping round.
void MemStatistics::Remove(std::uint32_t size) {
    count -= std::min<std::uint32_t>(count, 1);
    bytes -= std::min(bytes, size);
}

// The block count stays as it is. With 100 bytes held, a block going from 40 to 70 gives 100 - 40
// + 70 = 130, and only that final total is compared with the peak.
void MemStatistics::Resize(std::uint32_t before, std::uint32_t after) {
    bytes -= std::min(bytes, before);
    bytes += after;
    peakBytes = std::max(peakBytes, bytes);
    largest = std::max(largest, after);
}

void MemStatistics::Usage(std::uint32_t* outCount, std::uint32_t* outBytes) const {
    if (outCount != nullptr) {
        *outCount = count;
    }
    if (outBytes != nullptr) {
        *outBytes = bytes;
    }
}

void MemStatistics::Peaks(std::uint32_t* outCount, std::uint32_t* outBytes, std::uint32_t* outLargest) const {
    if (outCount != nullptr) {
        *outCount = peakCount;
    }
    if (outBytes != nullptr) {
        *outBytes = peakBytes;
    }
    if (outLargest != nullptr) {
        *outLargest = largest;
    }
}

void MemBlockReset() {
    g_blocks = BlockState{};
}

void MemBlockClearStatistics() {
    // The whole state is rebuilt, so the callback is carried across by hand; the last error goes
    // back to 0 as well.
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
    // The callback gets the attempt number, starting at 0, and it alone bounds the retries: the
    // loop runs for as long as it answers 0 and the system has no memory.
    for (int attempt = 0;; ++attempt) {
        MemBlock block = platform::MovableAlloc(size, (flags & kMemZeroFill) != 0);
        if (block != 0) {
            // The system may round a request up. Counting its figure here matches what
            // MemBlockFree reads back later, so the two cancel out.
            g_blocks.stats.Add(SystemSize(block));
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
    // Must be read before the resize, after which the old size can no longer be asked for.
    std::uint32_t before = SystemSize(*block);
    if (!platform::MovableRealloc(*block, size, true)) {
        Fail(kMemBlockErrRealloc);
        return 0;
    }
    g_blocks.stats.Resize(before, SystemSize(*block));
    return 1;
}

int MemBlockFree(MemBlock* block) {
    g_blocks.lastError = 0;
    if (block == nullptr || *block == 0) {
        Fail(kMemBlockErrArgument);
        return 0;
    }
    // Taken while the block still exists, since the statistics are updated only once the free has
    // succeeded.
    std::uint32_t size = SystemSize(*block);
    if (platform::MovableLockCount(*block) != 0 || !platform::MovableFree(*block)) {
        Fail(kMemBlockErrLocked);
        return 0;
    }
    g_blocks.stats.Remove(size);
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
    // Checked separately so that a value that is no block reports an argument error, while a
    // refused discard reports a locked one.
    if (block == 0 || !platform::MovableIsBlock(block)) {
        Fail(kMemBlockErrArgument);
        return 0;
    }
    std::uint32_t size = SystemSize(block);
    if (!platform::MovableDiscard(block)) {
        Fail(kMemBlockErrLocked);
        return 0;
    }
    // A discarded block gives up its bytes but is still a block, so the count does not drop until
    // MemBlockFree.
    g_blocks.stats.Resize(size, 0);
    return 1;
}

int MemBlockIsDiscarded(MemBlock block) {
    return platform::MovableIsDiscarded(block) ? 1 : 0;
}

std::uint32_t MemBlockCompact() {
    // A figure too large for 32 bits is answered as UINT32_MAX rather than cut to its low bits.
    return static_cast<std::uint32_t>(std::min<std::size_t>(platform::MovableCompact(), UINT32_MAX));
}

void MemBlockUsage(std::uint32_t* count, std::uint32_t* bytes) {
    g_blocks.stats.Usage(count, bytes);
}

void MemBlockPeaks(std::uint32_t* count, std::uint32_t* bytes, std::uint32_t* largest) {
    g_blocks.stats.Peaks(count, bytes, largest);
}

std::uint16_t MemBlockLastError() {
    return g_blocks.lastError;
}

MemGrowCallback MemBlockSetGrowCallback(MemGrowCallback callback) {
    MemGrowCallback previous = g_blocks.growCallback;
    g_blocks.growCallback = callback;
    return previous;
}
