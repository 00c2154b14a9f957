/*
 * Manages a fixed table of resource file slots and feeds them one at a time through a preload
 * queue. A slot is named, opened, read ahead and finally marked loaded, and its on-open callback
 * runs when the reading is done. StartWorldResources and OpenWorldGraphics fill the queue, then
 * repeated WorldResourcesStep calls finish the running preload and start the next. The slots are
 * shared by the whole program while the queue belongs to one WorldResources and holds plain
 * pointers into the table.
 */
#include "game/world/world_resources.h"

#include "engine/core/program.h"
#include "engine/core/resource_cache.h"
#include "engine/core/resource_preloader.h"
#include "engine/ui/main_window.h"
#include "game/world/anim_transitions.h"
#include "game/world/image_info.h"

#include <cstdio>
#include <cstring>

namespace {

std::array<ResourceFileSlot, kWorldSlotCount> gSlots;

// Indexed by theme number, so the order matters: theme 4 is "JungleW", from which
// OpenWorldGraphics makes JungleWG.KVX and JungleWA.KVX.
constexpr const char* kStems[kWorldThemeCount] = {"MonaW",  "WackyW", "TubeW", "AlienW", "JungleW",
                                                  "BuildW", "GearW",  "MallW", "IntroW", "CreditW"};

// Each Open function here has a Close partner that must remove the same numbers it added.
void OpenGog() {
    ImageInfoRegistryAddFile(7000);
    ImageInfoRegistryAddFile(100);
}
void CloseGog() {
    ImageInfoRegistryRemoveFile(7000);
    ImageInfoRegistryRemoveFile(100);
}
void OpenGgps() {
    ImageInfoRegistryAddFile(20000);
    TransitionCacheAdd(20010);
}
void CloseGgps() {
    ImageInfoRegistryRemoveFile(20000);
    TransitionCacheRemove(20010);
}
void OpenGbg() {
    ImageInfoRegistryAddFile(40000);
    TransitionCacheAdd(40010);
}
void CloseGbg() {
    ImageInfoRegistryRemoveFile(40000);
    TransitionCacheRemove(40010);
}
void OpenWorldTable() {
    ImageInfoRegistryAddFile(1000);
}
void CloseWorldTable() {
    ImageInfoRegistryRemoveFile(1000);
}

void CopyName(ResourceFileSlot& slot, const char* name) {
    // A name longer than the slot's buffer is cut to 259 characters and still terminated; null
    // becomes an empty name.
    std::snprintf(slot.name, sizeof slot.name, "%s", name != nullptr ? name : "");
}

// On success the index is that of the returned slot, which lets the caller clear the entry; on
// null it equals the queue size and must not be used.
ResourceFileSlot* FirstQueued(WorldResources& resources, std::size_t& at) {
    for (at = 0; at < resources.queue.size(); ++at) {
        if (resources.queue[at] != nullptr) {
            return resources.queue[at];
        }
    }
    return nullptr;
}

// Starts the first queued slot that can start. A slot whose file is missing has had its message and is
// dropped, so the waits on the queue end.
int StartFirstQueued(WorldResources& resources) {
    std::size_t at = 0;
    while (ResourceFileSlot* slot = FirstQueued(resources, at)) {
        if (IsPreloading() != 0) {
            return 1; // someone else's list is still being read; ours waits
        }
        if (ResourceSlotPreload(*slot) != 0) {
            return 1;
        }
        // A 0 also comes from a file with nothing to read ahead. That slot has already run its
        // callback and is marked loaded, so it leaves the queue too.
        resources.queue[at] = nullptr;
    }
    return 0;
}

} // namespace

void ResourceFileSlotInit(ResourceFileSlot& slot, const char* name, SlotCallback onOpen, SlotCallback onClose) {
    // The reset forgets the file reference without closing it, so an open slot must be closed
    // first.
    slot = ResourceFileSlot{};
    ResourceFileSlotSetFile(slot, name, onOpen, onClose);
}

void ResourceFileSlotSetFile(ResourceFileSlot& slot, const char* name, SlotCallback onOpen, SlotCallback onClose) {
    slot.onOpen = onOpen;
    slot.onClose = onClose;
    if (slot.file != 0) {
        CloseResourceFileRef(slot.file);
        slot.file = 0;
    }
    // Clearing the loaded flag lets the slot be queued again for its new file, since
    // QueueResourcePreload refuses loaded slots.
    slot.loaded = 0;
    slot.preloading = 0;
    CopyName(slot, name);
    slot.named = 1;
}

void ResourceFileSlotClose(ResourceFileSlot& slot) {
    // The callback runs while the file is still open.
    if (slot.onClose != nullptr) {
        slot.onClose();
    }
    if (slot.file != 0) {
        CloseResourceFileRef(slot.file);
    }
    slot.file = 0;
    slot.named = 0;
    slot.loaded = 0;
    slot.preloading = 0;
}

int OpenResourceSlot(ResourceFileSlot& slot) {
    if (slot.file != 0) {
        return 1;
    }
    if (slot.named == 0) {
        return 0;
    }
    slot.file = IsResourceFileCached(slot.name) != 0 ? OpenCachedResourceFile(slot.name)
                                                     : OpenResourceFileOnPath(slot.name, 0x8000);
    if (slot.file == 0) {
        // The 18 characters before the name, a name of at most 259 and the terminator need 278
        // bytes; the buffer has 292.
        char text[kSlotNameSize + 32];
        std::snprintf(text, sizeof text, "Didn't Find File: %s", slot.name);
        ShowMessage(text);
        return 0;
    }
    return 1;
}

int ResourceSlotPreload(ResourceFileSlot& slot) {
    if (OpenResourceSlot(slot) == 0) {
        return 0;
    }
    if (PreloadResourceFile(slot.file, 1) == 0) {
        // Nothing in the file to read ahead: it is as read as it will ever be.
        if (slot.onOpen != nullptr) {
            slot.onOpen();
        }
        slot.loaded = 1;
        return 0;
    }
    slot.preloading = 1;
    return 1;
}

int ResourceSlotCheckLoaded(ResourceFileSlot& slot) {
    // A slot with no preload of its own also answers 1, so WorldResourcesStep tests the preloading
    // flag before asking. IsPreloading tells of any preload, not just this slot's.
    if (slot.preloading == 0 || IsPreloading() != 0) {
        return 1;
    }
    if (slot.onOpen != nullptr) {
        slot.onOpen();
    }
    slot.loaded = 1;
    slot.preloading = 0;
    return 0;
}

void WorldSlotsInit() {
    for (ResourceFileSlot& slot : gSlots) {
        slot = ResourceFileSlot{};
    }
    ResourceFileSlotInit(gSlots[kSlotEditor], "editor.KVX", nullptr, nullptr);
    ResourceFileSlotInit(gSlots[kSlotGog], "GOG.KVX", OpenGog, CloseGog);
    ResourceFileSlotInit(gSlots[kSlotGgps], "GGPS.KVX", OpenGgps, CloseGgps);
    ResourceFileSlotInit(gSlots[kSlotGmg], "GMG.KVX", nullptr, nullptr);
    ResourceFileSlotInit(gSlots[kSlotGfg], "GFG.KVX", nullptr, nullptr);
    ResourceFileSlotInit(gSlots[kSlotGbg], "GBG.KVX", OpenGbg, CloseGbg);
    ResourceFileSlotInit(gSlots[kSlotGoa], "GOA.KVX", nullptr, nullptr);
    ResourceFileSlotInit(gSlots[kSlotGma], "GMA.KVX", nullptr, nullptr);
    ResourceFileSlotInit(gSlots[kSlotGba], "GBA.KVX", nullptr, nullptr);
}

void WorldSlotsCloseAll() {
    for (ResourceFileSlot& slot : gSlots) {
        ResourceFileSlotClose(slot);
    }
}

ResourceFileSlot& GetWorldSlot(WorldSlot which) {
    return gSlots[static_cast<std::size_t>(which)];
}

const char* WorldThemeStem(int theme) {
    return theme >= 0 && theme < kWorldThemeCount ? kStems[theme] : nullptr;
}

int QueueResourcePreload(WorldResources& resources, ResourceFileSlot& slot) {
    if (slot.loaded != 0) {
        return 0;
    }
    // The lowest free entry is taken and FirstQueued also searches from the bottom, so a slot put
    // into freed entry 0 starts before older ones waiting higher up.
    for (ResourceFileSlot*& entry : resources.queue) {
        if (entry == nullptr) {
            entry = &slot;
            return 1;
        }
    }
    return 0;
}

int WorldResourcesStep(WorldResources& resources) {
    for (ResourceFileSlot*& entry : resources.queue) {
        if (entry != nullptr && entry->preloading != 0) {
            if (ResourceSlotCheckLoaded(*entry) != 0) {
                return 1;
            }
            // The entry is cleared before the next start, or FirstQueued would find the finished
            // slot and preload it again. The step answers 1 even if that was the last one; the
            // next call then answers 0.
            entry = nullptr;
            StartFirstQueued(resources);
            return 1;
        }
    }
    return StartFirstQueued(resources);
}

void StartWorldResources(WorldResources& resources, RosterHasKindFn hasKind) {
    // The name of one fixed slot stands for the whole table: WorldSlotsInit names them together,
    // and running it again would drop files already open.
    if (GetWorldSlot(kSlotGog).named == 0) {
        WorldSlotsInit();
    }
    ResourceFileSlot& backgrounds = GetWorldSlot(kSlotBackgrounds);
    if constexpr (program::kEditor) {
        OpenResourceSlot(GetWorldSlot(kSlotEditor));
        QueueResourcePreload(resources, GetWorldSlot(kSlotGog));
        QueueResourcePreload(resources, GetWorldSlot(kSlotGba));
        QueueResourcePreload(resources, GetWorldSlot(kSlotGbg));
    } else {
        QueueResourcePreload(resources, GetWorldSlot(kSlotGoa));
        QueueResourcePreload(resources, GetWorldSlot(kSlotGog));
        QueueResourcePreload(resources, GetWorldSlot(kSlotGma));
        QueueResourcePreload(resources, GetWorldSlot(kSlotGgps));
        // With no roster function both kind-dependent files are left out.
        if (hasKind != nullptr && hasKind(1)) {
            OpenResourceSlot(GetWorldSlot(kSlotGmg));
            QueueResourcePreload(resources, GetWorldSlot(kSlotGmg));
        }
        if (hasKind != nullptr && hasKind(2)) {
            QueueResourcePreload(resources, GetWorldSlot(kSlotGfg));
        }
        QueueResourcePreload(resources, GetWorldSlot(kSlotGba));
        QueueResourcePreload(resources, GetWorldSlot(kSlotGbg));
    }
    // WorldSlotsInit leaves this slot unnamed, so it is named here on each start; a file still
    // open in it is closed first.
    ResourceFileSlotSetFile(backgrounds, "BGrounds.KVX", nullptr, nullptr);
    OpenResourceSlot(backgrounds);
}

int OpenWorldGraphics(WorldResources& resources, int theme) {
    const char* stem = WorldThemeStem(theme);
    if (stem == nullptr) {
        return 0;
    }
    char name[kSlotNameSize];
    std::snprintf(name, sizeof name, "%sG.KVX", stem);
    ResourceFileSlot& graphics = GetWorldSlot(kSlotWorldGraphics);
    ResourceFileSlotSetFile(graphics, name, OpenWorldTable, CloseWorldTable);
    const int opened = OpenResourceSlot(graphics);
    // This slot is opened directly and not queued here, so its on-open callback does not run and
    // the table is registered by hand. CloseWorldFiles later removes it through CloseWorldTable.
    if (opened != 0) {
        ImageInfoRegistryAddFile(1000);
    }
    if constexpr (program::kGame) {
        std::snprintf(name, sizeof name, "%sA.KVX", stem);
        ResourceFileSlot& second = GetWorldSlot(kSlotWorldSecond);
        ResourceFileSlotSetFile(second, name, nullptr, nullptr);
        // Only queued: reading begins in a later WorldResourcesStep, and the return value speaks
        // for the graphics file alone.
        QueueResourcePreload(resources, second);
    }
    return opened;
}

void CloseWorldFiles() {
    ResourceFileSlotClose(GetWorldSlot(kSlotWorldGraphics));
    ResourceFileSlotClose(GetWorldSlot(kSlotWorldSecond));
}

void WorldResourcesApplyKindMarks(std::uint8_t* characterMarks, std::size_t characterCount, std::uint8_t* moreMarks,
                                  std::size_t moreCount) {
    // Marks 1, 2, 3, 2 become 1, 2, 0, 2 after the first pass and 1, 0, 0, 0 after the second. A
    // null table is skipped by the loop condition.
    for (std::uint8_t mark : {std::uint8_t{3}, std::uint8_t{2}}) {
        for (std::size_t i = 0; characterMarks != nullptr && i < characterCount; ++i) {
            characterMarks[i] = characterMarks[i] == mark ? 0 : characterMarks[i];
        }
        for (std::size_t i = 0; moreMarks != nullptr && i < moreCount; ++i) {
            moreMarks[i] = moreMarks[i] == mark ? 0 : moreMarks[i];
        }
    }
}

void CloseWorldResources(WorldResources& resources) {
    // Emptied first, so no later step starts a preload on a slot that has been closed.
    resources.queue.fill(nullptr);
    WorldSlotsCloseAll();
    // The fixed files are named for the whole program; the next World opens them again.
    WorldSlotsInit();
}
