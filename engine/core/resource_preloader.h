#pragma once

// The preloader reads a list of resources of one resource file into memory ahead of use, in file order and
// one chunk at a time from the idle loop, so that a later request finds the data waiting. At most one
// chunk per interval is read while the throttle is on (the resource manager's switch, the only one). A
// request that meets a resource still being read makes the preloader finish it first, so nobody sees
// half-read data.
#include "engine/core/resource_manager.h"

#include <cstdint>

inline constexpr std::uint32_t kPreloadChunkSize = 8192;
// Bytes per second; with 8192-byte chunks one chunk every 71 ms.
inline constexpr std::uint32_t kPreloadRate = 115000;

struct PreloadEntry {
    ResourceType type = 0;
    std::uint16_t id = 0;
};

// Start-up and test reset: nothing pending, no stream (one left is destroyed).
void PreloaderReset();

// Answers the previous setting; callers switch it off around heavy work and restore it.
int SetPreloadThrottle(int on);

// Every resource of the file (or, with all 0, those with the keep bit) in the order they lie in the file.
int PreloadResourceFile(ResourceFileRef ref, int all);
// 0 while a list is pending or for an empty list; mark sets the keep bit of each resource.
int PreloadResourceList(int count, const PreloadEntry* list, int mark);
// Finishes the resource being read at once and forgets the rest of the list.
void PreloadCancel();
// 1 while a resource is being read or the list has more to read.
int IsPreloading();
// One step when the throttle is off or the interval has passed since the last chunk.
void PreloadIdle();

// Whether sound is streaming from a drive (1 = A, 0 = the current drive); the sound layer installs its
// answer, and without one nothing streams. Both the preloader and the copier give way to it.
using DriveStreamingQuery = int (*)(int drive);
void SetDriveStreamingQuery(DriveStreamingQuery query);
int DriveIsStreamingSound(int drive);
