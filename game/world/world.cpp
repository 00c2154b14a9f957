/*
 * Keeps the one current World and runs its life from creation through level loading, theme changes
 * and drawing to teardown. NewWorld builds the object lists and installs the hooks that let items,
 * volumes and characters reach the current World, and DeleteWorld undoes both. A load frees the
 * old lists and level and reads the new level; WorldStartLevel must follow, to wait for the
 * resources the level needs and copy its items into the World. Item and volume changes during play
 * go through the calls here, which also queue their net states. The roster and view hooks supply
 * players, settings and screen areas.
 */
#include "game/world/world.h"

#include "engine/core/byte_stream.h"
#include "engine/core/file_layer.h"
#include "engine/core/paths.h"
#include "engine/core/program.h"
#include "engine/core/resource_preloader.h"
#include "engine/display/primitives.h"
#include "engine/display/tile_layer.h"
#include "engine/ui/app_startup.h"
#include "game/world/character_list.h"
#include "game/world/item.h"
#include "game/world/item_kinds.h"
#include "game/world/item_list.h"
#include "game/world/level_cell_query.h"
#include "game/world/object_factory.h"
#include "game/world/path_search.h"
#include "game/world/volume.h"
#include "game/world/volume_skin.h"
#include "game/world/world_hooks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Apart from adoptLevelSet, the hooks of these two tables are called below without a null check,
// so a table handed to the setters must have them filled in.
WorldRosterHooks gRoster;
WorldViewHooks gView;
// Set by NewWorld and cleared by DeleteWorld. The hooks look it up at each call and do not capture
// a World, so they answer with null, 0 or nothing while none exists.
World* gWorld = nullptr;

constexpr std::uint16_t kWorldActorCapacity = 10;
constexpr std::uint16_t kWorldActorGrowth = 5;

// The probes of the characters read the current World's level and actors.
LevelCellQuery
    gLevelQuery([] { return GetWorld() != nullptr ? static_cast<const VolumeMap*>(GetWorld()->level) : nullptr; },
                [] { return GetWorld() != nullptr ? GetWorld()->actors : nullptr; });
// Holds the set while no roster does.
LevelSet* gStandInSet = nullptr;

// Caps the waits on the catalogue, so a catalogue that never settles cannot hang a load.
constexpr int kPendingCap = 100000;

// Hands a newly loaded set to its owner: the roster if it has a hook for that, else gStandInSet.
// The set adopted before may be deleted here, so callers must not use a pointer to it afterwards.
void AdoptSet(LevelSet* set) {
    if (gRoster.adoptLevelSet != nullptr) {
        gRoster.adoptLevelSet(set);
        return;
    }
    // Adopting the set already held must change nothing, or it would be deleted while still in
    // use.
    if (gStandInSet != set) {
        DeleteLevelSet(gStandInSet);
        gStandInSet = set;
    }
}

// The World's answer to the item calls of the items and the cell markers.
class WorldItems : public ItemWorld {
public:
    // With no current World the item is left untouched and the answer is 0; WorldAddItem, in
    // contrast, deletes an item it cannot insert.
    int AddItem(Item* item) override { return GetWorld() != nullptr ? WorldAddItem(*GetWorld(), item) : 0; }
    void RemoveItem(Item* item) override {
        if (GetWorld() != nullptr) {
            WorldRemoveItemFromWorld(*GetWorld(), item);
        }
    }
    void RefreshItem(Item& item, const CellPoint& cell, std::uint16_t resort) override {
        if (GetWorld() != nullptr) {
            WorldRefreshItemInWorld(*GetWorld(), item, cell, resort);
        }
    }
    void SortItems() override {
        if (GetWorld() != nullptr && GetWorld()->items != nullptr) {
            ItemListSort(*GetWorld()->items);
        }
    }
};
WorldItems gItemWorld;

// Blocks until the resource catalogue has nothing pending or kPendingCap passes are used up. The
// caller is not told which of the two ended the wait.
void WaitForCatalogue(World& world) {
    // Nothing else runs while this waits, so the throttle would only stretch the wait; and with it on the
    // cap on passes would run out before a large file is read on a fast machine.
    const int throttle = SetPreloadThrottle(0);
    // The test itself does work: WorldResourcesPending takes one step of the catalogue before it
    // reports what is left.
    for (int i = 0; i < kPendingCap && WorldResourcesPending(world) != 0; ++i) {
        gView.pumpBackground();
        PreloadIdle();
    }
    // Puts back the value found on entry, not a fixed one, so a caller that has already turned the
    // throttle off keeps it off after this returns.
    SetPreloadThrottle(throttle);
}

// Creates the font on first use. An index out of range or a font that cannot be made gives 0,
// which the text helpers below take as no font: zero width, zero height, nothing drawn.
BitmapFontHandle FontOf(World& world, std::uint16_t index) {
    WorldLoadFont(world, index);
    return index < kWorldFontCount ? world.fonts[index] : 0;
}

std::int16_t TextWidth(BitmapFontHandle font, const char* text) {
    if (font == 0) {
        return 0;
    }
    // The text calls work on the font last pushed, so each push needs its pop before returning, or
    // later text would be measured and drawn in this font.
    FontPush(font);
    const std::int16_t width = FontTextWidth(text);
    FontPop();
    return width;
}

std::int16_t LineHeight(BitmapFontHandle font) {
    return font != 0 ? FontLineHeight(font) : 0;
}

// The right and bottom edges lie outside a rect, so rects that merely touch do not meet: with
// a.right 20 and b.left 20 the test 20 < 20 fails.
bool Meets(const Rect16& a, const Rect16& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void DrawText(BitmapFontHandle font, std::int16_t x, std::int16_t y, const char* text) {
    if (font == 0) {
        return;
    }
    FontPush(font);
    FontDrawText(x, y, text);
    FontPop();
}

// The two corners may come in any order and both belong to the box: with x corners 5 and 2, the x
// values 2 to 5 are inside.
bool InBox(const CellPoint& c, const CellPoint& a, const CellPoint& b) {
    return c.x >= std::min(a.x, b.x) && c.x <= std::max(a.x, b.x) && c.y >= std::min(a.y, b.y) &&
           c.y <= std::max(a.y, b.y) && c.z >= std::min(a.z, b.z) && c.z <= std::max(a.z, b.z);
}

// Turns the level's stored object lists into live objects. The World gets copies of the items, so
// the level's own lists can be released at the end; nothing may read them after that.
void PlaceLevelObjects(World& world) {
    Level& level = *world.level;
    LevelSetBackground(level, VolumeMapGetBackground(level));
    LevelStartMusic(level);
    std::uint16_t gold = 0;
    std::uint16_t numbers[2] = {0, 0};
    const bool simulating = GetWorldHooks().simulating() != 0;
    if (level.items != nullptr) {
        for (int i = 0; i < level.items->count; ++i) {
            const Item* item = static_cast<const Item*>(PtrArrayGet(*level.items, i));
            // These two kinds stay in the level's list and get no copy in the World.
            if (item == nullptr || item->kind == 4 || item->kind == 13) {
                continue;
            }
            if constexpr (program::kGame) {
                // In the game these kinds are start positions, not items. Each kind is numbered
                // from 0 in list order, so kinds 3, 2, 3 give number 0 of kind 3, number 0 of kind
                // 2 and number 1 of kind 3. WorldPlayerStartCell looks up kind 3 by these numbers.
                // A side that does not simulate just skips them.
                if (item->kind == 2 || item->kind == 3) {
                    if (simulating) {
                        std::uint16_t& number = numbers[item->kind - 2];
                        LevelAddStartPosition(level, item->kind, StartPosition{item->cell, number++});
                    }
                    continue;
                }
                // Counts the kind 1 items, which become both values passed to LevelSetGold below.
                // The editor leaves the count at 0.
                gold = static_cast<std::uint16_t>(gold + (item->kind == 1 ? 1 : 0));
            }
            WorldAddItemCopy(world, *item, 0);
        }
    }
    if constexpr (program::kEditor) {
        LevelSetGold(level, 0, 0);
    } else {
        LevelSetGold(level, gold, gold);
    }
    if (simulating) {
        gView.spawnMonks(world);
        LevelQueueState(level, 2, 0);
    }
    VolumeMapResetVolumes(level, world.activeSkins);
    // Where the world is not simulated the list goes once the volumes are reset. From then on the
    // activeSkins hook returns null, and WorldAddVolume must check for null before inserting.
    if (!simulating) {
        delete world.activeSkins;
        world.activeSkins = nullptr;
    }
    LevelReleaseObjectLists(level);
    if constexpr (program::kGame) {
        CellPoint a;
        CellPoint b;
        // The path search grid is made to the bounds of the level just placed;
        // WorldFreeObjectLists destroys it together with the level.
        VolumeMapGetBounds(level, a, b);
        PathSearchGridCreate(a, b);
    }
}

// Not owning lists: the entry goes, the element stays.
void RemovePointer(PtrArray* list, const void* element) {
    if (list == nullptr || element == nullptr) {
        return;
    }
    // Compares addresses, not keys, and stops at the first match, so an equal element elsewhere in
    // the list is left alone.
    for (int i = 0; i < list->count; ++i) {
        if (list->slots[i] == element) {
            // Closes the gap and keeps the order. With 5 entries and a match at index 2, the 2
            // pointers behind it move down and slot 4 is then cleared; for the last entry nothing
            // moves.
            std::memmove(&list->slots[i], &list->slots[i + 1],
                         static_cast<std::size_t>(list->count - i - 1) * sizeof(void*));
            --list->count;
            list->slots[list->count] = nullptr;
            return;
        }
    }
}

// Runs through the volume-leaves hook when a volume leaves the level. The animated and active
// lists hold bare pointers, so without this they would go on pointing at the volume and its skins
// after those are gone.
void VolumeLeaves(Volume& volume) {
    World* world = GetWorld();
    if (world == nullptr) {
        return;
    }
    RemovePointer(world->animatedVolumes, &volume);
    for (const auto& slot : volume.skins) {
        for (const VolumeSkin* skin : slot) {
            RemovePointer(world->activeSkins, skin);
        }
    }
}

WorldHooks gHooksBefore;

void InstallWorldHooks() {
    // Kept so that DeleteWorld can put the former hooks back. The new set starts as a copy, so
    // hooks not assigned here, such as simulating, go on working as before.
    gHooksBefore = GetWorldHooks();
    WorldHooks hooks = gHooksBefore;
    hooks.touchCell = [](const CellPoint& cell, std::uint16_t command) { WorldTouchCell(cell, command); };
    hooks.signalCell = [](const CellPoint& cell, std::uint16_t command) { WorldSignalCell(cell, command); };
    hooks.animatedVolumes = [] {
        return GetWorld() != nullptr ? static_cast<VolumeList*>(GetWorld()->animatedVolumes) : nullptr;
    };
    hooks.activeSkins = [] {
        return GetWorld() != nullptr ? static_cast<SkinList*>(GetWorld()->activeSkins) : nullptr;
    };
    hooks.overlayMask = [](std::uint8_t overlay, std::uint16_t& width, std::uint16_t& height,
                           const std::uint8_t*& bytes) {
        // An unknown overlay number, or an entry without data, answers false and leaves the three
        // outputs as they were.
        const WorldMaskEntry* entry = GetWorld() != nullptr ? WorldMaskEntryAt(*GetWorld(), overlay) : nullptr;
        if (entry == nullptr || entry->data == nullptr) {
            return false;
        }
        width = entry->width;
        height = entry->height;
        bytes = entry->data;
        return true;
    };
    hooks.findItem = [](const CellPoint& cell, std::int16_t kind) {
        World* world = GetWorld();
        return world != nullptr && world->items != nullptr
                   ? static_cast<GameObject*>(ItemListFind(*world->items, cell, static_cast<std::uint16_t>(kind),
                                                           kFindAnyValue, kFindAnyValue))
                   : nullptr;
    };
    hooks.stateClass = [](GameObject& object) {
        return object.Category() == kCategoryCharacter ? static_cast<Character&>(object).StateClass(0)
                                                       : kStateClassNone;
    };
    hooks.isMonk = [](GameObject& object) {
        return object.Category() == kCategoryCharacter && CharacterIsMonk(static_cast<Character&>(object));
    };
    hooks.resetCharacterStepCounter = ResetCharacterStepCounter;
    // The World's items step with the world: updated where it runs, shown elsewhere (a bomb there waits for
    // its records).
    hooks.itemListTick = [] {
        if (World* world = GetWorld(); world != nullptr && world->items != nullptr) {
            ItemListTick(*world->items);
        }
    };
    hooks.itemListTickDisplay = [] {
        if (World* world = GetWorld(); world != nullptr && world->items != nullptr) {
            ItemListTickDisplay(*world->items);
        }
    };
    hooks.resetItemPassCounter = ItemListResetPassCounter;
    hooks.notifyBombs = [](const CellPoint& cell, std::uint16_t mode) {
        if (World* world = GetWorld(); world != nullptr && world->items != nullptr) {
            ItemListNotifyBombs(*world->items, cell, mode);
        }
    };
    SetWorldHooks(hooks);
    SetVolumeLeavesHook(VolumeLeaves);
    SetCellQuery(&gLevelQuery);
}

} // namespace

// Touching reaches the level, the items and the characters at the cell, while WorldSignalCell
// below passes no characters on. Both return 0 without a World or a level, as happens between
// levels.
std::uint16_t WorldTouchCell(const CellPoint& cell, std::uint32_t argument) {
    World* world = GetWorld();
    return world != nullptr && world->level != nullptr
               ? TouchCell(*world->level, world->items, world->actors, cell, argument)
               : 0;
}

std::uint16_t WorldSignalCell(const CellPoint& cell, std::uint32_t argument) {
    World* world = GetWorld();
    return world != nullptr && world->level != nullptr ? SignalCell(*world->level, world->items, cell, argument) : 0;
}

StreamedObjectList* WorldCollectLevelVolumes(const CellPoint* boxCorners, VolumeFilter filter) {
    World* world = GetWorld();
    return world != nullptr && world->level != nullptr ? CollectLevelVolumes(*world->level, boxCorners, filter)
                                                       : nullptr;
}

const WorldRosterHooks& GetWorldRosterHooks() {
    return gRoster;
}
void SetWorldRosterHooks(const WorldRosterHooks& hooks) {
    gRoster = hooks;
}
const WorldViewHooks& GetWorldViewHooks() {
    return gView;
}
void SetWorldViewHooks(const WorldViewHooks& hooks) {
    gView = hooks;
}
// Goes back to the default hooks and deletes the set that AdoptSet kept for want of a roster, so
// no World may still be using that set.
void ResetWorldPartHooks() {
    gRoster = WorldRosterHooks{};
    gView = WorldViewHooks{};
    DeleteLevelSet(gStandInSet);
}

World* GetWorld() {
    return gWorld;
}

World* NewWorld() {
    World* world = new (std::nothrow) World;
    if (world == nullptr) {
        return nullptr;
    }
    // Some lists may have been made before one failed, so the free call has to cope with a
    // half-built World. The hooks are not installed yet at this point and need no undoing.
    if (WorldCreateObjectLists(*world) == 0) {
        WorldFreeObjectLists(*world);
        delete world;
        return nullptr;
    }
    // The World becomes current only once its lists exist, so code that comes in through the hooks
    // finds them in place.
    gWorld = world;
    SetItemWorld(&gItemWorld);
    InstallWorldHooks();
    return world;
}

// Takes the pointer by reference and leaves it null; a null pointer is accepted. The World must
// still be current while its lists are freed, because volumes that leave look it up through
// GetWorld.
void DeleteWorld(World*& world) {
    if (world == nullptr) {
        return;
    }
    for (BitmapFontHandle& font : world->fonts) {
        if (font != 0) {
            FontDestroy(&font);
        }
    }
    // The table's data pointers lead into the locked mask list, so the table goes before the list
    // is unlocked and released.
    delete[] world->maskTable;
    world->maskTable = nullptr;
    if (world->maskList != 0) {
        MemHandleUnlock(world->maskList);
        ReleaseMaskList(&world->maskList);
    }
    if (world->maskList2 != 0) {
        MemHandleUnlock(world->maskList2);
        ReleaseMaskList(&world->maskList2);
    }
    WorldFreeObjectLists(*world);
    for (WorldPlayer*& player : world->players) {
        delete player;
        player = nullptr;
    }
    CloseWorldResources(world->resources);
    // Only the current World takes the hooks down with it; deleting another one must not cut off
    // the World in use.
    if (gWorld == world) {
        gWorld = nullptr;
        SetItemWorld(nullptr);
        SetWorldHooks(gHooksBefore);
        SetVolumeLeavesHook(nullptr);
        SetCellQuery(nullptr);
    }
    delete world;
    world = nullptr;
}

void WorldLoadBaseResources(World& world) {
    StartWorldResources(world.resources, gRoster.hasCharacterKind);
    // The mask lists and the font are fetched only after the catalogue has been given time to
    // settle.
    WaitForCatalogue(world);
    WorldLoadMaskTable1000(world);
    WorldLoadMaskTable1010(world);
    if (program::kGame && gRoster.networkGame()) {
        WorldLoadFont(world, 0);
    }
}

// Picks the lives in order of precedence: a pending number from the roster, then the level set's
// flags, then 1 for a network versus game, else the default. The set's flags override the versus
// rule, so a ten-lives set gives 10 there too, and the one-life flag wins if both are set.
std::uint8_t WorldStartLives(const World& world) {
    const int pending = gRoster.pendingLives();
    if (pending >= 1) {
        // The result is one byte, so a pending 300 becomes 255 instead of wrapping to 44.
        return static_cast<std::uint8_t>(std::min(pending, 255));
    }
    std::uint8_t lives = gRoster.networkGame() && gRoster.versusGame() ? 1 : kDefaultStartLives;
    if (world.levelSet != nullptr) {
        if (LevelSetTestFlags(*world.levelSet, kLevelSetOneLife)) {
            lives = 1;
        } else if (LevelSetTestFlags(*world.levelSet, kLevelSetTenLives)) {
            lives = 10;
        }
    }
    return lives;
}

void WorldCreatePlayers(World& world) {
    // Must be read before the pending number is cleared below. Clearing it makes it count for this
    // one creation only.
    const std::uint8_t lives = WorldStartLives(world);
    if (gRoster.pendingLives() >= 1) {
        gRoster.setPendingLives(-1);
    }
    for (WorldPlayer*& player : world.players) {
        delete player;
        player = nullptr;
    }
    world.playerCount = 0;
    for (int slot = 0; slot < kWorldMaxPlayers; ++slot) {
        if (!gRoster.slotPresent(slot)) {
            continue;
        }
        WorldPlayer* player = new (std::nothrow) WorldPlayer;
        if (player == nullptr) {
            break;
        }
        const std::uint32_t dpid = gRoster.slotDpid(slot);
        // Numbers run without gaps while slots may not: with slots 0 and 2 present, the player in
        // slot 2 gets number 1. A slot with no dpid of its own takes the local one.
        player->number = world.playerCount;
        player->slot = static_cast<std::uint16_t>(slot);
        player->dpid = dpid != 0 ? dpid : gRoster.localDpid();
        player->lives = lives;
        world.players[world.playerCount++] = player;
    }
}

std::uint16_t WorldGetPlayerCount(const World& world) {
    return world.playerCount;
}

WorldPlayer* WorldFindPlayerByDpid(const World& world, std::uint32_t dpid) {
    for (WorldPlayer* player : world.players) {
        if (player != nullptr && player->dpid == dpid) {
            return player;
        }
    }
    return nullptr;
}

// A level file named by the roster wins over its level set. With neither, the level chosen earlier
// stays, and only the play command is set.
void WorldSelectLevelFromRoster(World& world) {
    const char* file = gRoster.levelFile();
    if (file != nullptr && file[0] != '\0') {
        WorldSetLevelPath(world, file);
        // Without a set, and with the id that WorldSetLevelPath clears, WorldReloadLevel goes by
        // the path.
        world.levelSet = nullptr;
    } else if (LevelSet* set = gRoster.levelSet(); set != nullptr) {
        world.levelSet = set;
        world.levelId = LevelSetGetCurrentLevelId(*set);
    }
    world.playCommand = '2';
    world.commandArgument = 0;
}

LevelSet* WorldGetLevelSet(const World& world) {
    return world.levelSet;
}

void WorldSetLevelSet(World& world, LevelSet* set) {
    world.levelSet = set;
}

// A path that does not fit with its terminator is refused, and the old path and id stay. On
// success the id becomes 0, which marks the level as one that comes from a file.
int WorldSetLevelPath(World& world, const char* path) {
    if (path == nullptr || std::strlen(path) >= kWorldPathSize) {
        return 0;
    }
    std::snprintf(world.path, sizeof world.path, "%s", path);
    world.levelId = 0;
    return 1;
}

void WorldSetLevelId(World& world, std::uint32_t id) {
    world.levelId = id;
}

// The name comes from the level set if there is one, else it is the file name part of the path.
// The buffer always ends up terminated, with a name that is too long cut off.
void WorldFormatLevelName(const World& world, char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    buffer[0] = '\0';
    const char* name = world.levelSet != nullptr ? LevelSetGetCurrentName(*world.levelSet)
                                                 : world.path + PathFileNameOffset(world.path);
    std::snprintf(buffer, size, "%s", name != nullptr ? name : "");
}

int WorldCreateObjectLists(World& world) {
    if constexpr (program::kGame) {
        gView.clearPositionalSounds();
    }
    world.items = NewItemList(9, 3, 1);
    // A second name for the same list, not a second list: WorldFreeObjectLists deletes it once
    // through items and only clears this pointer.
    world.syncedItems = world.items;
    // The side that runs the world steps its own characters; the others build theirs from state records.
    CharacterList*& characters = GetWorldHooks().simulating() != 0 ? world.actors : world.syncedActors;
    characters = NewCharacterList(1, 0, kWorldActorCapacity, kWorldActorGrowth);
    world.animatedVolumes = NewStreamedObjectList(1, 9, 3);
    world.activeSkins = new (std::nothrow) ObjectList(8, 4);
    if (world.activeSkins != nullptr) {
        // The skins belong to their volumes, so deleting this list must not delete them.
        world.activeSkins->notOwner = 1;
    }
    // A failed list does not stop the others from being tried; the caller learns of it only here
    // and is left to free what was made.
    return world.items != nullptr && world.animatedVolumes != nullptr && world.activeSkins != nullptr &&
                   characters != nullptr
               ? 1
               : 0;
}

// Also releases the level, so a load calls it first and then makes new lists. It can run again on
// a World that is already empty.
void WorldFreeObjectLists(World& world) {
    gView.objectListsFreed();
    if (world.chat.open != 0) {
        WorldSetChatEntryOpen(world, 0);
    }
    gView.closeChatTyping();
    // Goes before the level, whose volumes own the skins in it. The pointer is then null, so
    // VolumeLeaves passes over the list while the volumes are being deleted.
    delete world.activeSkins;
    world.activeSkins = nullptr;
    DeleteStreamedObjectList(world.animatedVolumes);
    DeleteCharacterList(world.actors);
    DeleteItemList(world.items);
    world.syncedItems = nullptr;
    DeleteCharacterList(world.syncedActors);
    gView.flushNetQueues();
    // Cleared before the deletion, so lookups made through GetWorld meanwhile find no level
    // instead of one that is half gone.
    world.level = nullptr;
    DeleteLevel(world.ownedLevel);
    if constexpr (program::kGame) {
        gView.clearPositionalSounds();
        PathSearchGridDestroy();
        PathNodePoolClear();
    }
}

int WorldNewLevel(World& world) {
    const int throttle = SetPreloadThrottle(0);
    WorldFreeObjectLists(world);
    WorldCreateObjectLists(world);
    // A negative theme means none has been loaded yet. If loading theme 5 fails as well, the value
    // stays negative, and the level below is given theme 0.
    if (world.theme < 0) {
        WorldLoadTheme(world, 5);
    }
    Level* level = CreateLevel(1, CellPoint{150, 50, 130}, CellPoint{50, 150, 70}, 10, 210, 10, 3);
    if (level != nullptr) {
        world.level = world.ownedLevel = level;
        VolumeMapSetTheme(*level, static_cast<std::uint16_t>(std::max<std::int16_t>(world.theme, 0)));
    }
    SetPreloadThrottle(throttle);
    return level != nullptr ? 1 : 0;
}

// The old level is gone as soon as this starts. If reading fails, the World is left with fresh
// lists and no level, and the partly read level is deleted.
int WorldReadLevel(World& world, ByteStream& stream) {
    const int throttle = SetPreloadThrottle(0);
    WorldFreeObjectLists(world);
    WorldCreateObjectLists(world);
    Level* level = CreateLevel(0, kUnsetCell, kUnsetCell, 0, -1, kNewLayerCapacity, kNewLayerGrowth);
    int result = level != nullptr ? level->ReadMapHeader(stream) : 0;
    // The order is fixed: the header names the theme, and that theme's files are opened before the
    // body is read. The World gets the level only after both parts succeed, so nothing sees it
    // half read.
    if (result == 1) {
        WorldLoadTheme(world, VolumeMapGetTheme(*level));
        result = level->ReadMapBody(stream);
    }
    if (result == 1) {
        world.level = world.ownedLevel = level;
    } else {
        DeleteLevel(level);
    }
    SetPreloadThrottle(throttle);
    return result;
}

int WorldLoadLevelFile(World& world, const char* path) {
    if (path == nullptr || std::strlen(path) >= kWorldPathSize) {
        return 0;
    }
    const FileId file = FileOpen(path, kFileRead);
    if (file == 0) {
        return 0;
    }
    ByteStream stream;
    ByteStreamOpenFile(stream, file);
    const int result = WorldReadLevel(world, stream);
    ByteStreamClose(stream);
    FileClose(file);
    if (result == 1) {
        // WorldReloadLevel passes the World's own path buffer, and printing a buffer onto itself
        // is undefined, so the copy is made only for another pointer.
        if (world.path != path) {
            WorldSetLevelPath(world, path);
        }
        // Only a successful load drops the level set. After a failure the World still names the
        // set and id it had.
        world.levelId = 0;
        world.levelSet = nullptr;
    }
    return result;
}

int WorldLoadLevelFromSet(World& world, std::uint32_t levelId) {
    // Resource ids have 16 bits; without this check id 65537 would be cut to 1 and load a
    // different level. The set's file has to be open before the resource is fetched.
    if (world.levelSet == nullptr || levelId > 0xFFFF || LevelSetOpenFile(*world.levelSet) == 0) {
        return 0;
    }
    int result = 0;
    MemHandle resource = GetResource(ResourceTypeTag("lvl"), static_cast<std::uint16_t>(levelId));
    if (resource != 0) {
        ByteStream stream;
        if (ByteStreamOpenHandle(stream, resource) != 0) {
            result = WorldReadLevel(world, stream);
        }
        // Closes in reverse order of opening: the stream reads from the resource, and the resource
        // comes from the set's file.
        ByteStreamClose(stream);
        ReleaseResource(&resource);
    }
    LevelSetCloseFile(*world.levelSet);
    if (result == 1) {
        world.levelId = levelId;
    }
    return result;
}

int WorldReloadLevel(World& world) {
    // Id 0 stands for a level loaded by path, any other id for a level of the current set.
    return world.levelId == 0 ? WorldLoadLevelFile(world, world.path) : WorldLoadLevelFromSet(world, world.levelId);
}

void WorldSetHubTarget(World& world, int index) {
    world.hubTarget = index >= 0 && index < kHubTargetCount ? static_cast<std::int16_t>(index) : -1;
}

// Moves by delta levels and loads the result. Where no move is possible, the current level is
// loaded again; that covers delta 0, going back from the hub set, going forward from it without a
// target, and the ends of a set in a network game or a set without a hub.
int WorldChangeLevel(World& world, int delta) {
    LevelSet* set = world.levelSet;
    if (set == nullptr) {
        return WorldReloadLevel(world);
    }
    const bool single = !gRoster.networkGame();
    const bool noHub = LevelSetTestFlags(*set, kLevelSetNoHub);
    std::uint32_t nextSet = 0;
    if (delta < 0 && set->id != kHubSetId) {
        // At index 2 a delta of -1 passes, as 2 >= 1, and the set steps to 1. At index 0 the test
        // 0 >= 1 fails, and a single player goes to the hub instead.
        if (LevelSetGetCurrent(*set) >= -delta) {
            LevelSetStepClamped(*set, delta);
        } else if (single && !noHub) {
            nextSet = kHubSetId;
        }
    } else if (delta > 0) {
        if (set->id == kHubSetId) {
            if (world.hubTarget >= 0) {
                nextSet = HubTargetSet(world.hubTarget);
                if (nextSet != 0) {
                    LevelSetProgressSetEntered(nextSet, 1);
                }
                // A target is good for one departure; the next visit to the hub has to choose
                // again.
                world.hubTarget = -1;
            }
        } else if (LevelSetGetCurrent(*set) + delta < LevelSetGetCount(*set)) {
            // Reached while the new index is still below the count: in a set of 10, index 8 steps
            // to 9, but from 9 the sum 10 fails and a single player goes to the hub.
            LevelSetStepClamped(*set, delta);
        } else if (single && !noHub) {
            nextSet = kHubSetId;
        }
    }
    if (nextSet != 0) {
        if (LevelSet* loaded = LoadLevelSet(nextSet); loaded != nullptr) {
            AdoptSet(loaded);
            // AdoptSet may have deleted the former set, so the World's pointer must be replaced
            // right away and the local one not used again; the line after this block therefore
            // reads world.levelSet. If loading the set fails, the old one stays in use.
            world.levelSet = loaded;
        }
    }
    world.levelId = LevelSetGetCurrentLevelId(*world.levelSet);
    return WorldReloadLevel(world);
}

int WorldResourcesPending(World& world) {
    return WorldResourcesStep(world.resources);
}

// Returns 1 at once if the theme is already loaded, and 0 with nothing changed for an unknown one.
// Otherwise the files of the old theme are closed before the new ones open, and the call waits for
// the catalogue.
int WorldLoadTheme(World& world, int theme) {
    if (theme == world.theme) {
        return 1;
    }
    if (WorldThemeStem(theme) == nullptr) {
        return 0;
    }
    CloseWorldFiles();
    OpenWorldGraphics(world.resources, theme);
    world.theme = static_cast<std::int16_t>(theme);
    WaitForCatalogue(world);
    return 1;
}

namespace {

// The characters' pictures and colourings come from the theme's files as well; each takes them anew from
// the files now open, keeping its colouring's index.
void ReloadCharacterPictures(CharacterList* characters) {
    for (int i = 0; characters != nullptr && i < characters->count; ++i) {
        Character& character = *characters->Get(i);
        // The old picture has to go first, then the colouring is fetched again under its own
        // index, and only then is the picture looked up anew. Characters without a pack skip the
        // colouring.
        ImageElementReleaseImage(character);
        if (character.SpriteVariant::pack != 0) {
            SpriteVariantSet(character, character.SpriteVariant::index);
        }
        character.RefreshImage();
    }
}

} // namespace

int WorldSetTheme(World& world, int theme) {
    if (theme == world.theme) {
        return 1;
    }
    // Checked before anything is released, so an unknown theme leaves the level with its graphics
    // and music.
    if (WorldThemeStem(theme) == nullptr) {
        return 0;
    }
    const int throttle = SetPreloadThrottle(0);
    if (world.level != nullptr) {
        LevelStopMusic(*world.level);
        // Graphics and music of the old theme are let go while its files are still open, because
        // WorldLoadTheme closes them. They are taken up again only after the new files are in
        // place.
        VolumeMapReleaseGraphics(*world.level, world.items);
        VolumeMapSetTheme(*world.level, static_cast<std::uint16_t>(theme));
    }
    const int result = WorldLoadTheme(world, theme);
    if (result == 1 && world.level != nullptr) {
        LevelStartMusic(*world.level);
        VolumeMapReloadGraphics(*world.level, world.items);
        ReloadCharacterPictures(world.actors);
        ReloadCharacterPictures(world.syncedActors);
        gView.invalidateView();
    }
    SetPreloadThrottle(throttle);
    return result;
}

// Run after a successful load; without a level it returns 0 and does nothing. The marks must be
// complete before they are applied, and the wait must come before the objects are placed, since
// those need their pictures.
int WorldStartLevel(World& world) {
    if (world.level == nullptr) {
        return 0;
    }
    const int throttle = SetPreloadThrottle(0);
    // The level brings the item and character marks up to date for the program; the editor needs the
    // third table's kinds as well.
    LevelMarkItemKinds(*world.level, world.itemMarks.data(), kItemKindMarks);
    LevelMarkCharacterKinds(*world.level, world.characterMarks.data(), kCharacterKindMarks);
    if constexpr (program::kEditor) {
        for (std::uint8_t& mark : world.moreMarks) {
            // Only marks that say not needed are raised; other states are kept.
            mark = mark == kMarkNotNeeded ? kMarkNeeded : mark;
        }
    }
    WorldResourcesApplyKindMarks(world.characterMarks.data(), world.characterMarks.size(), world.moreMarks.data(),
                                 world.moreMarks.size());
    WaitForCatalogue(world);
    PlaceLevelObjects(world);
    if constexpr (program::kGame) {
        if (GetWorldHooks().simulating() != 0) {
            gView.placePlayers(world);
        }
        gView.levelStarted(world);
    }
    gView.invalidateView();
    SetPreloadThrottle(throttle);
    // In a network game, a side that does not simulate reports that its level is ready, after its
    // objects have been placed.
    if (gRoster.networkGame() && GetWorldHooks().simulating() == 0) {
        gView.sendLevelLoaded();
    }
    world.playCommand = 'F';
    world.commandArgument = 0;
    return 1;
}

// Finds the cell for a player number, going up through the numbers so that missing start positions
// can build on the last one found. With positions 0 and 1 only, player 2 gets the cell one above
// position 1, z being one less, and player 3 the cell two above it.
CellPoint WorldPlayerStartCell(const World& world, int player) {
    if (world.level == nullptr || player < 0) {
        return kUnsetCell;
    }
    const Level& level = *world.level;
    CellPoint cell = kUnsetCell;
    for (int i = 0; i <= player; ++i) {
        StartPosition entry;
        LevelGetStartPositionByNumber(level, kStartPositionKind3, static_cast<std::uint16_t>(i), entry);
        if (entry.number != kNoStartPosition.number) {
            cell = entry.cell;
        } else if (cell.z != kUnsetCell.z || cell.x != kUnsetCell.x) {
            cell.z = static_cast<std::int16_t>(cell.z - 1);
        }
    }
    if (cell.x == kUnsetCell.x && cell.y == kUnsetCell.y && cell.z == kUnsetCell.z) {
        // No start position at all: the first free cell above a volume of the level.
        for (VolumeWalker walk(level, true); Volume* volume = walk.Next();) {
            const CellPoint above{volume->cell.x, volume->cell.y, static_cast<std::int16_t>(volume->cell.z - 1)};
            if (FindVolumeAt(level, above) == nullptr) {
                return above;
            }
        }
    }
    return cell;
}

namespace {

// The corners come as a pair: both null draws the whole level, both set draws a window of it. Text
// is drawn last so that it lies over the level.
void DrawWorldIn(World& world, const Rect16& rect, const CellPoint* a, const CellPoint* b) {
    // Without a background picture in the backdrop, what lies behind the level is colour 0.
    if (TileBackdropIsEnabled() == 0 || TileLayerRect(0) == Rect16{}) {
        FillRectIndex(rect, 0);
    }
    TileBackdropFill(rect);
    if (world.level != nullptr) {
        const WorldHooks& hooks = GetWorldHooks();
        hooks.beginObjectDraw();
        if (a != nullptr) {
            VolumeMapDrawWindow(*world.level, rect, *a, *b);
        } else {
            VolumeMapDraw(*world.level, rect);
        }
        hooks.endObjectDraw(rect);
    }
    // Text outside the rect being drawn is skipped. The test relies on rects that
    // WorldInvalidateChatLine and WorldMessageLineTick compute, so those must run before new text
    // shows in its place.
    if (world.chat.open != 0 && Meets(world.chat.rect, rect)) {
        DrawText(FontOf(world, world.chat.font), world.chat.rect.left, world.chat.rect.top, world.chat.text);
    }
    for (int i = 0; i < kWorldMessageLines; ++i) {
        if (world.lines.life[i] > 0 && Meets(world.lines.rect[i], rect)) {
            DrawText(FontOf(world, world.lines.font[i]), world.lines.rect[i].left, world.lines.rect[i].top,
                     world.lines.text[i]);
        }
    }
}

} // namespace

void WorldDraw(World& world, const Rect16& rect) {
    DrawWorldIn(world, rect, nullptr, nullptr);
}

void WorldDrawLayers(World& world, const Rect16& rect, const CellPoint& a, const CellPoint& b) {
    DrawWorldIn(world, rect, &a, &b);
}

// Searches only the characters stepped on this side. Those built from state records are in
// syncedActors and are not found.
Character* WorldFindCharacter(World& world, std::uint16_t id) {
    return world.actors != nullptr ? CharacterListFindById(*world.actors, id) : nullptr;
}

Character* GetLocalCharacter() {
    World* world = GetWorld();
    if (world == nullptr || GetWorldHooks().simulating() == 0) {
        return nullptr;
    }
    return WorldFindCharacter(*world, gRoster.localPlayerNumber());
}

// Takes over the item in any case: it goes into the list or, when that fails, is deleted. After a
// 0 the caller must not touch it again.
int WorldAddItem(World& world, Item* item) {
    if (item == nullptr) {
        return 0;
    }
    if (world.items == nullptr || world.items->Insert(item) == 0) {
        delete item;
        return 0;
    }
    item->SetPlaced(1);
    // In the calls here 0 as first argument goes with an object that is added, 1 with one removed
    // and 2 with one that is refreshed.
    item->QueueNetState(0, 0);
    return 1;
}

Item* WorldCreateItem(World& world, const CellPoint& cell, std::uint16_t kind, std::uint16_t argument,
                      std::uint16_t tag, std::uint32_t animation, std::uint16_t frame) {
    Item* item = CreateItem(static_cast<std::int16_t>(kind), argument);
    if (item == nullptr) {
        return nullptr;
    }
    // Cell and tag are set before the item enters the list and its net state is queued. If the
    // insert fails, WorldAddItem has already deleted the item, so null is returned.
    ItemPlace(*item, cell, animation, frame);
    ItemSetTag(*item, tag);
    return WorldAddItem(world, item) != 0 ? item : nullptr;
}

// Puts a clone in the list and leaves the source untouched. Unlike WorldAddItem it queues no net
// state, and a synced copy is also marked as not networked.
int WorldAddItemCopy(World& world, const Item& item, int synced) {
    if (world.items == nullptr) {
        return 0;
    }
    Item* copy = item.Clone();
    if (copy == nullptr) {
        return 0;
    }
    if (synced != 0) {
        GameObjectSetNoNetwork(*copy, 1);
    }
    ItemPlace(*copy, copy->cell, 0, 0);
    copy->SetPlaced(1);
    // Adds the bit to the flags the clone brought along instead of replacing them.
    ItemSetFlags(*copy, static_cast<std::uint8_t>(copy->itemFlags | kItemComesBack));
    if (copy->IsMovable() != 0) {
        // A movable item remembers where it was placed, as its cell can change during play.
        static_cast<MovableItem*>(copy)->startCell = copy->cell;
    }
    if (world.items->Insert(copy) == 0) {
        delete copy;
        return 0;
    }
    return 1;
}

int WorldRemoveItemAt(World& world, const CellPoint& cell, std::uint16_t kind, std::uint16_t argument,
                      std::uint16_t tag) {
    if (world.items == nullptr) {
        return 0;
    }
    Item* item = ItemListFind(*world.items, cell, kind, argument, tag);
    if (item == nullptr) {
        return 0;
    }
    if (GetWorldHooks().simulating() != 0) {
        // Must come before the removal, while the item still exists.
        item->QueueNetState(1, 0);
    }
    return ItemListRemoveItem(*world.items, item) ? 1 : 0;
}

// The caller gives the item up: it leaves the list or, if the list does not hold it, is deleted
// here. Its pointer must not be used afterwards. With no item list nothing happens and the item
// stays.
void WorldRemoveItemFromWorld(World& world, Item* item) {
    if (item == nullptr || world.items == nullptr) {
        return;
    }
    item->QueueNetState(1, 0);
    // By identity: another item with the same key must not go in its place.
    if (!ItemListRemoveItem(*world.items, item)) {
        delete item;
    }
}

void WorldRefreshItemInWorld(World& world, Item& item, const CellPoint& cell, std::uint16_t resort) {
    item.SetCell(cell);
    // A new cell can put the item out of order in the list. Only the value 1 asks for the sort, so
    // a caller that passes another value has to sort later itself.
    if (resort == 1 && world.items != nullptr) {
        ItemListSort(*world.items);
    }
    item.QueueNetState(2, program::kGame ? 1 : 0);
}

Item* WorldFindItem(World& world, const CellPoint& cell, std::uint16_t kind, std::uint16_t argument) {
    return world.items != nullptr ? ItemListFind(*world.items, cell, kind, argument, kFindAnyValue) : nullptr;
}

int WorldCountItemsOfKind(World& world, std::uint16_t kind) {
    if (world.items == nullptr) {
        return 0;
    }
    int n = 0;
    for (int i = 0; i < world.items->count; ++i) {
        const Item* item = static_cast<const Item*>(PtrArrayGet(*world.items, i));
        n += item != nullptr && (kind == kFindAnyKind || item->kind == kind) ? 1 : 0;
    }
    return n;
}

// Calls visit for the matching items until it returns 0; a null visit matches items without a
// call. Items flagged kItemRemove are taken out on the way, even if they lie outside the box or
// are of another kind.
void WorldForEachItemInBox(World& world, const CellPoint& a, const CellPoint& b, std::uint16_t kind,
                           WorldItemVisitor visit, void* context) {
    if (world.items == nullptr) {
        return;
    }
    ItemList& list = *world.items;
    bool going = true;
    for (int i = 0; i < list.count;) {
        Item* item = static_cast<Item*>(PtrArrayGet(list, i));
        if (item != nullptr && going && InBox(item->cell, a, b) && (kind == kFindAnyKind || item->kind == kind)) {
            // A 0 from the callback does not end the loop at once: the item it was called for is
            // still taken out below if flagged.
            going = visit == nullptr || visit(*item, context) != 0;
        }
        // The callback may have moved the list: find the item again by identity before taking it out.
        const int at = ItemListIndexOf(list, item);
        if (at >= 0 && (item->itemFlags & kItemRemove) != 0) {
            ItemListRemoveAt(list, at);
            // The next item has moved into this index, so it must not be skipped. The same holds
            // when the callback itself removed the item: i stays, and the removed item is not read
            // again.
            i = at;
        } else {
            i = at >= 0 ? at + 1 : i;
        }
        if (!going) {
            break;
        }
    }
}

int WorldAddVolume(World& world, Volume* volume) {
    if (world.level == nullptr || volume == nullptr || VolumeMapAddVolume(*world.level, volume) == 0) {
        return 0;
    }
    const bool simulating = GetWorldHooks().simulating() != 0;
    VolumeSetPlaced(*volume, 1);
    for (const auto& slot : volume->skins) {
        for (VolumeSkin* skin : slot) {
            skin->SetPlaced(1);
            // Skins that animate on their own run their start frame's events at once in the game.
            const bool active = program::kGame && (skin->skinFlags & 0x04) != 0;
            // The skin is set to the start of its base animation before its net state is queued
            // and before it joins the active list.
            skin->SetAnimation(skin->baseAnimation, 0, kAnimForward, active ? 1 : 0);
            if (simulating) {
                skin->QueueNetState(0, 0);
            }
            // The list exists only where the world is simulated once a level has started, see
            // PlaceLevelObjects.
            if (active && world.activeSkins != nullptr) {
                world.activeSkins->Insert(skin);
            }
        }
    }
    // Every program here has a screen, so the display side's invalidation always runs.
    VolumeInvalidate(*volume);
    if (simulating) {
        volume->QueueNetState(0, 0);
    }
    return 1;
}

int WorldRemoveVolume(World& world, const CellPoint& cell) {
    if (world.level == nullptr) {
        return 0;
    }
    Volume* volume = FindVolumeAt(*world.level, cell);
    if (volume == nullptr) {
        return 0;
    }
    // Both calls need the volume, so they come before it is taken off the level.
    VolumeInvalidate(*volume);
    if (GetWorldHooks().simulating() != 0) {
        volume->QueueNetState(1, 0);
    }
    // Leaving the level also takes it and its skins out of the animated and active lists.
    return VolumeMapRemoveVolumeAt(*world.level, cell);
}

// Does its work once; later calls return 1 straight away. The list stays locked until DeleteWorld,
// because the table entries point into its data.
int WorldLoadMaskTable1000(World& world) {
    if (world.maskList != 0) {
        return 1;
    }
    world.maskList = GetMaskList(kWorldMaskList);
    if (world.maskList == 0) {
        return 0;
    }
    world.maskData = MemHandleLock(world.maskList);
    const int count = MaskListCount(world.maskList);
    // A negative count is taken as 0. One entry is still allocated then, but WorldMaskEntryAt
    // checks against the count and does not hand it out.
    world.maskCount = static_cast<std::uint16_t>(std::max(count, 0));
    world.maskTable = new (std::nothrow) WorldMaskEntry[world.maskCount > 0 ? world.maskCount : 1]();
    // If the table could not be allocated the call still returns 1, and WorldMaskEntryAt answers
    // null for any index.
    for (int i = 0; world.maskTable != nullptr && i < world.maskCount; ++i) {
        world.maskTable[i].width = static_cast<std::uint16_t>(MaskListWidth(world.maskList, i));
        world.maskTable[i].height = static_cast<std::uint16_t>(MaskListHeight(world.maskList, i));
        world.maskTable[i].data = MaskListData(world.maskList, i);
    }
    return 1;
}

int WorldLoadMaskTable1010(World& world) {
    if (world.maskList2 != 0) {
        return 1;
    }
    world.maskList2 = GetMaskList(kWorldMaskList2);
    if (world.maskList2 == 0) {
        return 0;
    }
    world.maskData2 = MemHandleLock(world.maskList2);
    return 1;
}

const WorldMaskEntry* WorldMaskEntryAt(const World& world, int index) {
    return world.maskTable != nullptr && index >= 0 && index < world.maskCount ? &world.maskTable[index] : nullptr;
}

int WorldLoadFont(World& world, int n) {
    if (n < 0 || n >= kWorldFontCount) {
        return 0;
    }
    // A handle of 0 means not made yet, so a font that failed before is tried again on the next
    // call.
    if (world.fonts[static_cast<std::size_t>(n)] == 0) {
        world.fonts[static_cast<std::size_t>(n)] = FontCreate(static_cast<std::uint16_t>(kWorldFontBase + n));
    }
    return world.fonts[static_cast<std::size_t>(n)] != 0 ? 1 : 0;
}

// Opening starts the line with the player's name. Closing keeps the text, name included, without
// the cursor mark, or empties it if nothing was typed.
void WorldSetChatEntryOpen(World& world, int open) {
    WorldChatEntry& chat = world.chat;
    if (open != 0) {
        chat.open = 1;
        chat.font = static_cast<std::uint16_t>(std::min<int>(gRoster.chatStyle() + 1, kWorldFontCount - 1));
        WorldLoadFont(world, chat.font);
        const char* name = gRoster.playerName(gRoster.localPlayerNumber());
        // The name is cut two characters short of the limit to leave room for the colon and the
        // space, so the cursor starts at kChatCursorLimit at the most.
        std::snprintf(chat.text, sizeof chat.text, "%.*s: |", static_cast<int>(kChatCursorLimit - 2),
                      name != nullptr ? name : "");
        // For the name Ann the text is "Ann: |" and both values become 5. The preset marks where
        // typed text begins, and backspace does not go below it.
        chat.preset = chat.cursor = static_cast<std::uint16_t>(std::strchr(chat.text, '|') - chat.text);
        chat.rect = Rect16{};
        return;
    }
    if (chat.open == 0) {
        return;
    }
    chat.open = 0;
    if (chat.text[chat.cursor] == '|') {
        chat.text[chat.cursor] = '\0';
    }
    if (chat.cursor <= chat.preset) {
        chat.text[0] = '\0';
    }
}

// Takes one character: 8 deletes backwards, 32 to 126 is appended, and others are ignored. With
// the text "Ann: h|" and the cursor at 6, an 8 moves it to 5 and the text becomes "Ann: |".
void WorldChatEntryTypeChar(World& world, int character) {
    WorldChatEntry& chat = world.chat;
    if (chat.open == 0) {
        return;
    }
    const std::uint16_t before = chat.cursor;
    if (character == 8) {
        if (chat.cursor > chat.preset) {
            --chat.cursor;
        }
    } else if (character >= 32 && character < 127 && chat.cursor < kChatCursorLimit) {
        const BitmapFontHandle font = FontOf(world, chat.font);
        const char typed[2] = {static_cast<char>(character), '\0'};
        const Rect16 view = gView.viewRect();
        // The 40 pixels are the margin of 20 on either side of the view. The measured text already
        // includes the cursor mark. A character that does not fit is dropped.
        if (TextWidth(font, chat.text) + TextWidth(font, typed) < view.right - view.left - 40) {
            chat.text[chat.cursor++] = static_cast<char>(character);
        }
    }
    if (chat.cursor != before) {
        // The mark and the terminator take two bytes from the cursor on, so the buffer must hold
        // kChatCursorLimit + 2 characters.
        chat.text[chat.cursor] = '|';
        chat.text[chat.cursor + 1] = '\0';
    }
}

void WorldInvalidateChatLine(World& world) {
    WorldChatEntry& chat = world.chat;
    const BitmapFontHandle font = FontOf(world, chat.font);
    const Rect16 view = gView.viewRect();
    const std::int16_t height = LineHeight(font);
    chat.rect.left = static_cast<std::int16_t>(view.left + 20);
    chat.rect.top = static_cast<std::int16_t>(view.bottom - height - 20);
    chat.rect.right = static_cast<std::int16_t>(chat.rect.left + TextWidth(font, chat.text) + 1);
    chat.rect.bottom = static_cast<std::int16_t>(chat.rect.top + height);
    gView.markDirty(chat.rect);
}

void WorldAddMessageLine(World& world, std::uint16_t font, const char* text) {
    WorldMessageLines& lines = world.lines;
    int use = -1;
    for (int i = 0; i < kWorldMessageLines && use < 0; ++i) {
        // Takes the first line whose life has run out; the loop ends as soon as one is found.
        use = lines.life[i] == 0 ? i : -1;
    }
    if (use < 0) {
        // With no free line the others move up one place and the first, which is the oldest, is
        // lost. The new text then goes in last.
        for (int i = 0; i + 1 < kWorldMessageLines; ++i) {
            lines.life[i] = lines.life[i + 1];
            lines.font[i] = lines.font[i + 1];
            lines.rect[i] = lines.rect[i + 1];
            std::memcpy(lines.text[i], lines.text[i + 1], kWorldLineSize);
        }
        use = kWorldMessageLines - 1;
    }
    const std::uint16_t fontIndex = font < kWorldFontCount ? font : 0;
    // The line gets its rect from the next WorldMessageLineTick, so the one in this slot is not
    // yet that of the new text.
    lines.life[use] = kMessageLineLife;
    lines.font[use] = fontIndex;
    std::snprintf(lines.text[use], kWorldLineSize, "%.*s", static_cast<int>(kWorldLineSize - 1),
                  text != nullptr ? text : "");
    WorldLoadFont(world, fontIndex);
    lines.active = 1;
}

void WorldMessageLineTick(World& world) {
    WorldMessageLines& lines = world.lines;
    if (lines.active == 0) {
        return;
    }
    for (std::uint16_t& life : lines.life) {
        // Stops at 0, which marks a free line, so the unsigned count cannot wrap round.
        life = life > 0 ? static_cast<std::uint16_t>(life - 1) : 0;
    }
    // The live lines close up at the front, keeping their order.
    int to = 0;
    for (int from = 0; from < kWorldMessageLines; ++from) {
        if (lines.life[from] == 0) {
            continue;
        }
        // Lives of 0, 4 and 2 become 4, 2 and 0: each live line moves to the first free place and
        // its old one is marked free. The rects are not moved, since they are computed anew below.
        if (from != to) {
            lines.life[to] = lines.life[from];
            lines.font[to] = lines.font[from];
            std::memcpy(lines.text[to], lines.text[from], kWorldLineSize);
            lines.life[from] = 0;
        }
        ++to;
    }
    const Rect16 view = gView.viewRect();
    std::int16_t top = static_cast<std::int16_t>(view.top + 20);
    for (int i = 0; i < to; ++i) {
        const BitmapFontHandle font = FontOf(world, lines.font[i]);
        const std::int16_t height = LineHeight(font);
        // Lines are stacked from 20 pixels below the top of the view, each starting where the one
        // before ends: with a view top of 0 and a height of 16, at 20, 36 and 52.
        lines.rect[i] = Rect16{static_cast<std::int16_t>(view.left + 20), top,
                               static_cast<std::int16_t>(view.left + 20 + TextWidth(font, lines.text[i]) + 1),
                               static_cast<std::int16_t>(top + height)};
        gView.markDirty(lines.rect[i]);
        top = static_cast<std::int16_t>(top + height);
    }
    // Once no line is left, later ticks return at once until WorldAddMessageLine sets this again.
    lines.active = to > 0 ? 1 : 0;
}
