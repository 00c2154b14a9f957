#pragma once

// The one place where the program asks for a resource by type and id. Up to 32 open resource files
// (packed, sequential or loose-file folders) form a search chain in opening order, searched from the most
// recent backwards so that a later file overrides an earlier one. A resource comes as a resource-backed
// MemHandle named by its type and tagged with its id; repeated requests share the handle, discarded data
// is read again when the handle is locked, and the last release unloads it.
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"

#include <cstdint>

// (serial << 16) | table slot; serials start at 1 and step by 2.
using ResourceFileRef = std::uint32_t;
// ((table slot + 1) << 16) | the entry's index in its back end.
using ResourceLocator = std::uint32_t;

inline constexpr int kResourceManagerFiles = 32;
inline constexpr std::uint32_t kResourceBackEndFile = 1;
inline constexpr std::uint32_t kResourceBackEndFolder = 8;
// Open flags that leave a resource file closed between loads.
inline constexpr std::uint16_t kResourceOpenClosed = 0x8001;

// Start-up and test reset: every file closed, no search list, the switches at their start values, and the
// handle layer's resource hooks pointed here.
void ResourceManagerInit();
// Closes every open resource file (data still held by handles stays with them).
void ResourceManagerShutdown();

// "KVF" and "KVX" open a resource file, any other name a loose-file folder; 0 when 32 are open or the
// back end fails.
ResourceFileRef OpenResourceFileRef(const char* path, std::uint16_t flags);
int CloseResourceFileRef(ResourceFileRef ref);
// Looks for `name` in each directory of the search list, first as a file, then as a folder.
ResourceFileRef OpenResourceFileOnPath(const char* name, std::uint16_t flags);
// Each directory text ends with a path separator.
void SetResourceSearchList(int count, const char* const* dirs);
int ResourceSearchListCount();
const char* ResourceSearchListDir(int index);

MemHandle GetResource(ResourceType type, std::uint16_t id);
// Converts a resource written in the other byte order in place, tag included; 0 refuses the data.
using ResourceByteOrderFn = int (*)(void* data, std::uint32_t size);
// The data must start with a valid FileTag. Data in the other byte order is converted by `convert` once;
// without a converter such data is refused.
MemHandle GetTaggedResource(ResourceType type, std::uint16_t id, ResourceByteOrderFn convert);
// Drops one reference (the caller's variable becomes 0); 1 when the data was unloaded.
int ReleaseResource(MemHandle* handle);
int ReleaseResourceById(ResourceType type, std::uint16_t id);
std::uint32_t GetResourceSize(ResourceType type, std::uint16_t id);
int IsResourceInMemory(ResourceType type, std::uint16_t id);
int IsResourceInUse(ResourceType type, std::uint16_t id);
// Reads a discarded resource's data again into its block (the handle layer calls it on a lock); 1 on success.
int ReloadResource(MemHandle handle);

// Keep and mark bits; each setter answers the old state.
int SetResourceKeep(MemHandle handle, int on);
int GetResourceKeep(MemHandle handle);
int SetResourceKeepById(ResourceType type, std::uint16_t id, int on);
int GetResourceKeepById(ResourceType type, std::uint16_t id);
int SetResourceMark(MemHandle handle, int on);
int GetResourceMark(MemHandle handle);
int SetResourceMarkById(ResourceType type, std::uint16_t id, int on);
int GetResourceMarkById(ResourceType type, std::uint16_t id);

// For direct streaming: the first file that has the resource answers with an open file positioned at the
// data, unless that file already has a located stream (then 0). At most one per open file.
ResourceLocator LocateResource(ResourceType type, std::uint16_t id, FileId& fileId, std::uint32_t& position,
                               std::uint32_t& size);
void ReleaseResourceLocator(ResourceLocator locator);

// Chain functions for the preloader.
ResourceFileRef ResourceChainTop();
// Answers the previous top.
ResourceFileRef MoveResourceFileToTop(ResourceFileRef ref);
int ResourceFileResourceCount(ResourceFileRef ref);
struct ResourceInfo {
    ResourceType type = 0;
    std::uint16_t id = 0;
    std::uint32_t size = 0;
    std::uint16_t flags = 0;
    std::uint32_t position = 0;
};
// The n-th resource of a file (chain order for resource files, listing order for folders); 0 outside.
int ResourceFileResourceAt(ResourceFileRef ref, int n, ResourceInfo& info);

// Module switches. While deferred loading is on, a request for data not in memory allocates its block
// without reading it and marks the entry for the preloader. Each setter answers the previous value.
int SetResourceDeferredLoading(int on);
int SetResourcePreloadThrottle(int value);
int ResourcePreloadThrottle();
// Called when a request meets data the preloader has not read yet, so that it finishes first.
using ResourcePreloadFinishFn = void (*)();
void SetResourcePreloadFinish(ResourcePreloadFinishFn finish);
// The preloader's word that a resource's block now holds all its data; 1 when the mark was set.
int ClearResourceNotRead(MemHandle handle);

// 'MSK' mask lists: FileTag, u16, u16 count, count records {u16 width, u16 height, u32 offset of the mask
// from the start of the resource}. Counts and offsets are checked against the resource's size.
MemHandle GetMaskList(std::uint16_t id);
int ReleaseMaskList(MemHandle* list);
int MaskListCount(MemHandle list);
int MaskListWidth(MemHandle list, int index);
int MaskListHeight(MemHandle list, int index);
const std::uint8_t* MaskListData(MemHandle list, int index);
// The converter of mask lists written big-endian.
int MaskListConvert(void* data, std::uint32_t size);
