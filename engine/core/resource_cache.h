#pragma once

// The local resource cache: resource files (and loose-file folders) found along the resource search list
// are copied in idle time into the user data directory's "Resource\" folder, so later runs open the local
// copy. The background copier moves one chunk at a time at a limited rate, and gives way to the preloader
// and to sound streaming from the source drive. A copy is written beside its destination and put in place
// only when complete, so a crash or a full disk never leaves a truncated cached file.
#include "engine/core/resource_manager.h"

#include <cstdint>

inline constexpr int kCacheQueueSize = 10;
// Longest name the queue takes (the record holds 256 characters with the NUL).
inline constexpr std::size_t kCacheNameMax = 255;
inline constexpr std::uint32_t kCopyChunkSize = 8192;
inline constexpr std::uint32_t kCopyRate = 115000;

// Start-up and test reset: the queue empty, no copy running (one left is abandoned).
void ResourceCacheReset();

// The cached copy when there is one, else the file along the search list; 0 when neither opens.
ResourceFileRef OpenCachedResourceFile(const char* name);
int IsResourceFileCached(const char* name);
// A "KVF" name queues its directory cache ("KVD") with it. 0 when the queue has no room or the name is too
// long (nothing is queued then).
int QueueResourceFileCopy(const char* name);
int IsQueuedForCopy(const char* name);
int IsCacheIdle();
// Holds the queue without cancelling it; answers the previous setting.
int SetCacheCopiesPaused(int paused);
// Starts the next queued copy when it may, then lets the copier copy one chunk; 0 when the queue is done.
int ServiceResourceCache();
void CancelCacheCopies();
// Copies everything queued now, chunk after chunk.
void FinishCacheCopies();
// 1 on failure.
int RemoveCachedResourceFile(const char* name);

// The background copier. Completion is called when a copy ends (also when it failed).
using CopyDoneFn = void (*)(int ok);
// 1 when the copy started.
int CopierStartFile(const char* source, const char* destination, CopyDoneFn done);
int CopierStartFolder(const char* source, const char* destination, CopyDoneFn done);
// One chunk when a copy runs, its interval has passed, no preload runs and the source drive streams no sound.
void CopierIdle();
int CopierIsIdle();
void CopierCancel();
