#pragma once

// The handle manager: every dynamic block of the engine is reached through a MemHandle, which stays
// valid while the memory behind it moves, is resized, or (resource data) is discarded and reloaded.
// Callers reach the bytes through a counted lock. A handle carries a name and a tag so the layers
// can find their records again ("CANVAS", "STREAM", "CLUT", "XSND").
#include <cstdint>

#include "engine/core/memory_blocks.h"

// (serial << 16) | table index. Serials start at 1 and step by 2, so no handle is 0.
using MemHandle = std::uint32_t;

// Entry flags.
inline constexpr std::uint16_t kMemNeverLocked = 0x0200; // no registration lock, no address kept
inline constexpr std::uint16_t kMemAlwaysNew = 0x0400;   // a block already held still gets a new entry
inline constexpr std::uint16_t kMemResource = 0x1000;    // data of a resource file's entry
// kMemZeroFill (0x0040) and kMemNoRetry (0x8000) come from the block layer.

inline constexpr std::uint16_t kMemDefaultFlags = kMemZeroFill;

// Last error of the handle layer.
inline constexpr std::uint16_t kMemErrNone = 0;
inline constexpr std::uint16_t kMemErrHandle = 2; // missing or unknown handle
inline constexpr std::uint16_t kMemErrNull = 3;   // null argument
inline constexpr std::uint16_t kMemErrAlloc = 4;
inline constexpr std::uint16_t kMemErrResize = 5;
inline constexpr std::uint16_t kMemErrLocked = 6; // locked, or still in use

inline constexpr std::uint32_t kMemHandleNameSize = 16; // 15 characters and the NUL

// The resource manager owns resource-backed data; it installs these when it starts.
// Release drops one reference of the handle (the caller's variable becomes 0) and unloads the data
// on the last; reload reads a discarded block's data again and answers 1 on success.
using MemReleaseHook = int (*)(MemHandle* handle);
using MemReloadHook = int (*)(MemHandle handle);
void MemHandleSetResourceHooks(MemReleaseHook release, MemReloadHook reload);

// Starts a fresh table (a table left from before is shut down first); 1 on success.
int MemHandleInit(std::uint16_t firstCount, std::uint16_t growthCount);
// Frees the table; memory still registered is left to the system.
void MemHandleShutdown();

MemHandle MemHandleAlloc(std::uint32_t size);
MemHandle MemHandleAllocFlags(std::uint32_t size, std::uint16_t flags);
MemHandle MemHandleRegister(MemBlock block, std::uint32_t size, std::uint16_t flags);
// Drops one reference without freeing the block (the resource manager's side of a release).
// 1 on success; *releasedBlock (may be null) is the block when the entry went, else 0.
int MemHandleUnregister(MemHandle* handle, MemBlock* releasedBlock);

void* MemHandleLock(MemHandle handle);
void MemHandleUnlock(MemHandle handle);
int MemHandleIsLocked(MemHandle handle);
int MemHandleFree(MemHandle* handle);

int MemHandleResize(MemHandle* handle, std::uint32_t size);
int MemHandleResizeFlags(MemHandle* handle, std::uint32_t size, std::uint16_t flags);
// Answers the old block; the new one is locked and its address kept.
MemBlock MemHandleReplaceBlock(MemHandle handle, MemBlock block, std::uint32_t size);

MemBlock MemHandleBlock(MemHandle handle);
std::uint32_t MemHandleSize(MemHandle handle);
int MemHandleDiscard(MemHandle handle);

int MemHandleSetName(MemHandle handle, const char* name, std::uint32_t tag);
// The name (empty for an unknown handle) and the tag (0).
const char* MemHandleName(MemHandle handle);
std::uint32_t MemHandleTag(MemHandle handle);
std::uint16_t MemHandleSetFlags(MemHandle handle, std::uint16_t bits, int on);
std::uint16_t MemHandleFlags(MemHandle handle);
std::uint16_t MemHandleRefCount(MemHandle handle);

// A null name or tag matches any.
MemHandle MemHandleFind(MemHandle after, const char* name, const std::uint32_t* tag);
// Calls `callback` for each match in table order until it answers 0; answers the calls made.
using MemHandleVisitor = int (*)(MemHandle handle, void* context);
std::uint32_t MemHandleForEach(MemHandleVisitor callback, const char* name, const std::uint32_t* tag,
                               void* context = nullptr);
MemHandle MemHandleFindByAddress(const void* address);
MemHandle MemHandleFindByBlock(MemBlock block);

// Every out-pointer may be null.
void MemHandleUsage(std::uint32_t* count, std::uint32_t* bytes, std::uint32_t* largest);
void MemHandlePeaks(std::uint32_t* count, std::uint32_t* bytes, std::uint32_t* largest);

std::uint16_t MemHandleGetDefaultFlags();
void MemHandleSetDefaultFlags(std::uint16_t flags);
std::uint16_t MemHandleLastError();

// Locked pointers for ordinary buffers.
void* MemAlloc(std::uint32_t size);
void* MemAllocFlags(std::uint32_t size, std::uint16_t flags);
int MemFree(void** pointer);
template <typename T> int MemFree(T** pointer) {
    if (pointer == nullptr) {
        return MemFree(static_cast<void**>(nullptr));
    }
    void* p = *pointer;
    int result = MemFree(&p);
    *pointer = static_cast<T*>(p);
    return result;
}
std::uint32_t MemSize(const void* pointer);
