#pragma once

// The block layer: one movable system block per allocation, with the out-of-memory retry loop and
// the statistics. The handle manager (memory_handles.h) sits on top; the resource layer also keeps
// its data blocks here directly.
#include <cstdint>

// A block-layer block; 0 is none.
using MemBlock = std::uint32_t;

// Flags understood by the block layer (the handle manager shares the numbering).
inline constexpr std::uint16_t kMemZeroFill = 0x0040;
inline constexpr std::uint16_t kMemNoRetry = 0x8000;

// Last error of the block layer.
inline constexpr std::uint16_t kMemBlockErrNone = 0;
inline constexpr std::uint16_t kMemBlockErrArgument = 2; // null or zero argument
inline constexpr std::uint16_t kMemBlockErrAlloc = 4;
inline constexpr std::uint16_t kMemBlockErrRealloc = 5;
inline constexpr std::uint16_t kMemBlockErrLocked = 6; // locked, or the free failed

// What a memory layer holds now and the most it ever held. Counts never go below 0: the statistics
// may be cleared while blocks are still held.
struct MemStatistics {
    std::uint32_t count = 0;
    std::uint32_t bytes = 0;
    std::uint32_t peakCount = 0;
    std::uint32_t peakBytes = 0;
    std::uint32_t largest = 0;

    void Add(std::uint32_t size);
    void Remove(std::uint32_t size);
    void Resize(std::uint32_t before, std::uint32_t after);
    // Every out-pointer may be null.
    void Usage(std::uint32_t* outCount, std::uint32_t* outBytes) const;
    void Peaks(std::uint32_t* outCount, std::uint32_t* outBytes, std::uint32_t* outLargest) const;
};

// Called when an allocation fails: 0 asks for another attempt, anything else gives up.
using MemGrowCallback = int (*)(std::uint32_t size, int attempt);

// Clears the statistics, the last error and the grow callback.
void MemBlockReset();
// Clears only the statistics (the handle manager does at its start).
void MemBlockClearStatistics();

MemBlock MemBlockAlloc(std::uint32_t size, std::uint16_t flags);
// Resizes (the memory moves; growth is zero-filled). No retry here. 1 on success; on failure the
// block is unchanged.
int MemBlockRealloc(MemBlock* block, std::uint32_t size);
// Refused while locked; sets the caller's variable to 0 on success.
int MemBlockFree(MemBlock* block);
void* MemBlockLock(MemBlock block);
int MemBlockUnlock(MemBlock block);
unsigned MemBlockLockCount(MemBlock block);
std::uint32_t MemBlockSize(MemBlock block);
int MemBlockDiscard(MemBlock block);
int MemBlockIsDiscarded(MemBlock block);
std::uint32_t MemBlockCompact();
// Every out-pointer may be null.
void MemBlockUsage(std::uint32_t* count, std::uint32_t* bytes);
void MemBlockPeaks(std::uint32_t* count, std::uint32_t* bytes, std::uint32_t* largest);
std::uint16_t MemBlockLastError();
// Answers the previous callback.
MemGrowCallback MemBlockSetGrowCallback(MemGrowCallback callback);
