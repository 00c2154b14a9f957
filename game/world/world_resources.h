#pragma once

// The world's resource files: common files for objects and characters, one graphics file per world theme
// (and in the game a second file per theme), the background pictures and the editor's own file. Each is
// named in a slot that opens it when needed (the local cached copy first, else along the search list),
// registers its image-info and transition tables when it has been read, and is preloaded in the background
// through a queue the World steps while it waits.
#include "engine/core/resource_manager.h"
#include "game/world/volume_map.h"

#include <array>
#include <cstdint>

inline constexpr std::size_t kSlotNameSize = 260;
inline constexpr int kPreloadQueueSize = 25;

using SlotCallback = void (*)();

struct ResourceFileSlot {
    std::uint16_t named = 0;
    std::uint16_t loaded = 0;
    std::uint16_t preloading = 0;
    ResourceFileRef file = 0;
    char name[kSlotNameSize] = {};
    SlotCallback onOpen = nullptr;
    SlotCallback onClose = nullptr;
};

// The slots, in the order they are closed.
enum WorldSlot : int {
    kSlotEditor,
    kSlotGog,
    kSlotGgps,
    kSlotGmg,
    kSlotGfg,
    kSlotGbg,
    kSlotGoa,
    kSlotGma,
    kSlotGba,
    kSlotWorldGraphics,
    kSlotBackgrounds,
    kSlotWorldSecond,
    kWorldSlotCount
};

// Clears the slot and names its file.
void ResourceFileSlotInit(ResourceFileSlot& slot, const char* name, SlotCallback onOpen, SlotCallback onClose);
// Closes an open file without its on-close callback, then names the new one.
void ResourceFileSlotSetFile(ResourceFileSlot& slot, const char* name, SlotCallback onOpen, SlotCallback onClose);
// Runs the on-close callback, closes the file, clears everything.
void ResourceFileSlotClose(ResourceFileSlot& slot);
// 1 when the file is open. A file found nowhere gives its message once and leaves the slot closed.
int OpenResourceSlot(ResourceFileSlot& slot);
// Opens the slot when needed and starts the preload of its whole file; 1 when it runs.
int ResourceSlotPreload(ResourceFileSlot& slot);
// 1 while the slot's preload still runs; once it is done runs the on-open callback and answers 0.
int ResourceSlotCheckLoaded(ResourceFileSlot& slot);

// The program-wide slots: named when the program starts, closed in table order when it ends.
void WorldSlotsInit();
void WorldSlotsCloseAll();
ResourceFileSlot& GetWorldSlot(WorldSlot which);

// "MonaW" .. "CreditW"; null outside 0-9.
const char* WorldThemeStem(int theme);

// What the game asks of the roster when choosing the players' files.
using RosterHasKindFn = bool (*)(int characterKind);

// The catalogue state one World holds.
struct WorldResources {
    std::array<ResourceFileSlot*, kPreloadQueueSize> queue{};
};

// Unless the slot is loaded, into the first free entry (nothing when the queue is full); 1 when queued.
int QueueResourcePreload(WorldResources& resources, ResourceFileSlot& slot);
// One preload step: 1 while there is work.
int WorldResourcesStep(WorldResources& resources);
// The start-up set of the program; hasKind may be null (no players yet).
void StartWorldResources(WorldResources& resources, RosterHasKindFn hasKind);
// 0 for a theme outside the ten stems (nothing changes then).
int OpenWorldGraphics(WorldResources& resources, int theme);
void CloseWorldFiles();
// The character-kind marks and the third table lose their 3s and then their 2s; item marks are untouched.
void WorldResourcesApplyKindMarks(std::uint8_t* characterMarks, std::size_t characterCount, std::uint8_t* moreMarks,
                                  std::size_t moreCount);
// At World teardown: the queue is emptied and every slot closed, in table order.
void CloseWorldResources(WorldResources& resources);
