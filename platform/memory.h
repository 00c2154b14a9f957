#pragma once

// Movable memory as the engine's block layer expects it from the system: numbered blocks that are
// reached through a counted lock, may move while unlocked, can be discarded (memory dropped, number
// kept) and brought back by a reallocation. Plain C++ over the host heap.
#include <cstddef>
#include <cstdint>

namespace platform {

// 0 is never a block.
using MovableBlock = std::uint32_t;

// A new block of `size` bytes (size > 0), zero-filled when asked; otherwise filled with 0xCD so that
// code relying on fresh memory being zero shows up. 0 when the memory cannot be had.
MovableBlock MovableAlloc(std::size_t size, bool zeroFill);

// Resizes an unlocked block; its memory always moves and its number stays. Growth is zero-filled
// when asked. A discarded block gets fresh memory of the new size. On failure (locked, unknown,
// size 0, no memory) the block is left exactly as it was.
bool MovableRealloc(MovableBlock block, std::size_t size, bool zeroFill);

// Frees an unlocked block; refuses locked and unknown blocks.
bool MovableFree(MovableBlock block);

// Lock and unlock: while the lock count is not 0 the address is stable. A discarded or unknown
// block gives null and is not counted.
void* MovableLock(MovableBlock block);
bool MovableUnlock(MovableBlock block);
unsigned MovableLockCount(MovableBlock block);

// Size in bytes; 0 for a discarded or unknown block.
std::size_t MovableSize(MovableBlock block);

// Drops the memory of an unlocked block and keeps its number; refused while locked.
bool MovableDiscard(MovableBlock block);
bool MovableIsDiscarded(MovableBlock block);
bool MovableIsBlock(MovableBlock block);

// Nothing moves on its own here; answers the bytes still available under the limit.
std::size_t MovableCompact();

// Number of live blocks (discarded ones included) and the bytes they hold.
std::size_t MovableBlockCount();
std::size_t MovableTotalBytes();

// Test controls. The next `count` allocations and reallocations fail.
void MovableFailNext(int count);
// Allocations and reallocations fail when the bytes held would go above `bytes` (0: no limit).
void MovableSetLimit(std::size_t bytes);
// Frees every block and clears the failure controls.
void MovableReset();

} // namespace platform
