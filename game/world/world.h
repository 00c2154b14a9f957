#pragma once

// The World is the one running game: the level being played or edited with the set it came from, the
// players, the characters and items living on the level, the world resources of the current theme, the
// mask tables, the fonts, the chat entry and the three message lines, and the one-character PlayCommand
// the game's dispatcher carries out in the next pass of the main loop. Exactly one exists while a game
// or the editor's level is open; everything else reaches it through GetWorld().
#include <array>
#include <cstdint>

#include "engine/core/memory_handles.h"
#include "engine/display/bitmap_font.h"
#include "engine/display/geometry.h"
#include "game/world/cell_point.h"
#include "game/world/character_list.h"
#include "game/world/item_list.h"
#include "game/world/item_world.h"
#include "game/world/level.h"
#include "game/world/level_set.h"
#include "game/world/volume_map.h"
#include "game/world/world_resources.h"

class Character;
class CharacterList;
class GameObject;
struct ByteStream;

inline constexpr int kWorldMaxPlayers = 8;
inline constexpr int kWorldFontCount = 9;
inline constexpr std::uint16_t kWorldFontBase = 760;
inline constexpr std::size_t kWorldPathSize = 260;
inline constexpr std::size_t kWorldLineSize = 72;
inline constexpr int kWorldMessageLines = 3;
inline constexpr std::uint16_t kMessageLineLife = 145;
inline constexpr std::uint16_t kChatCursorLimit = 70;
inline constexpr std::uint16_t kDefaultStartLives = 5;
inline constexpr std::uint16_t kWorldMaskList = 1000;
inline constexpr std::uint16_t kWorldMaskList2 = 1010;

// The World's per-player entry, pointing back into the roster by its slot.
class WorldPlayer {
public:
    virtual ~WorldPlayer() = default;
    virtual int Valid() const { return 1; }

    std::uint16_t reserved = 0;
    std::uint8_t lives = kDefaultStartLives;
    std::uint16_t number = 0; // the character id of the player's character
    std::uint16_t slot = 0;
    std::uint32_t dpid = 0;
};

// One 12-byte entry of the overlay-mask table.
struct WorldMaskEntry {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    const std::uint8_t* data = nullptr;
};

struct WorldChatEntry {
    std::uint16_t open = 0;
    std::uint16_t font = 0;
    char text[kWorldLineSize] = {};
    std::uint16_t preset = 0;
    std::uint16_t cursor = 0;
    Rect16 rect;
};

struct WorldMessageLines {
    std::uint16_t active = 0;
    std::array<std::uint16_t, kWorldMessageLines> life{};
    std::array<std::uint16_t, kWorldMessageLines> font{};
    char text[kWorldMessageLines][kWorldLineSize] = {};
    std::array<Rect16, kWorldMessageLines> rect{};
};

struct World {
    LevelSet* levelSet = nullptr; // borrowed from the roster
    Level* level = nullptr;
    Level* ownedLevel = nullptr;
    std::uint32_t levelId = 0;
    char path[kWorldPathSize] = {};
    std::uint16_t playCommand = 0;
    std::uint16_t commandArgument = 0;
    std::uint16_t playerCount = 0;
    std::array<WorldPlayer*, kWorldMaxPlayers> players{};
    WorldResources resources;
    std::int16_t theme = -1;
    CharacterList* actors = nullptr;       // characters of the simulating side
    CharacterList* syncedActors = nullptr; // characters built from network state on a side that does not
    ItemList* items = nullptr;
    ItemList* syncedItems = nullptr; // the same list in both programs
    StreamedObjectList* animatedVolumes = nullptr;
    ObjectList* activeSkins = nullptr;
    std::array<std::uint8_t, kCharacterKindMarks> characterMarks{};
    std::array<std::uint8_t, kItemKindMarks> itemMarks{};
    std::array<std::uint8_t, 3> moreMarks{};
    MemHandle maskList = 0;
    const void* maskData = nullptr;
    WorldMaskEntry* maskTable = nullptr;
    std::uint16_t maskCount = 0;
    MemHandle maskList2 = 0;
    const void* maskData2 = nullptr;
    std::int16_t hubTarget = -1;
    std::array<BitmapFontHandle, kWorldFontCount> fonts{};
    WorldChatEntry chat;
    WorldMessageLines lines;
};

// What the World asks of the parts above it: the session roster, the game view and status bar, the
// network, the characters. Each stands in with "nothing" until its part installs it.
struct WorldRosterHooks {
    bool (*slotPresent)(int slot) = [](int slot) { return slot == 0; };
    // 0 when the player table has no entry for the slot.
    std::uint32_t (*slotDpid)(int slot) = [](int) { return std::uint32_t{0}; };
    std::uint32_t (*localDpid)() = [] { return std::uint32_t{0}; };
    std::uint16_t (*localPlayerNumber)() = [] { return std::uint16_t{0}; };
    int (*pendingLives)() = [] { return -1; };
    void (*setPendingLives)(int lives) = [](int) {};
    bool (*networkGame)() = [] { return false; };
    bool (*versusGame)() = [] { return false; };
    bool (*hasCharacterKind)(int kind) = [](int) { return false; };
    // The level choice: a level file path (null or empty for none) or a set.
    const char* (*levelFile)() = [] { return static_cast<const char*>(nullptr); };
    LevelSet* (*levelSet)() = [] { return static_cast<LevelSet*>(nullptr); };
    // The roster takes the set (and deletes the one it had); without a roster the World's stand-in does.
    void (*adoptLevelSet)(LevelSet* set) = nullptr;
    const char* (*playerName)(int slot) = [](int) { return static_cast<const char*>(nullptr); };
    std::uint16_t (*chatStyle)() = [] { return std::uint16_t{0}; };
};
struct WorldViewHooks {
    void (*invalidateView)() = [] {};
    Rect16 (*viewRect)() = [] { return Rect16{0, 0, 640, 480}; };
    void (*markDirty)(const Rect16& rect) = [](const Rect16&) {};
    void (*pumpBackground)() = [] {};
    void (*closeChatTyping)() = [] {};
    void (*flushNetQueues)() = [] {};
    void (*sendLevelLoaded)() = [] {};
    void (*clearPositionalSounds)() = [] {};
    void (*placePlayers)(World& world) = [](World&) {};
    // The Monks of the level's character list come to life in the World.
    void (*spawnMonks)(World& world) = [](World&) {};
    // On every side once the level is placed: the view and the status bar take up the level.
    void (*levelStarted)(World& world) = [](World&) {};
    // Before the level and its object lists go, so that what refers to their objects can let go.
    void (*objectListsFreed)() = [] {};
};
const WorldRosterHooks& GetWorldRosterHooks();
void SetWorldRosterHooks(const WorldRosterHooks& hooks);
const WorldViewHooks& GetWorldViewHooks();
void SetWorldViewHooks(const WorldViewHooks& hooks);
void ResetWorldPartHooks();

World* GetWorld();
// Makes the World and installs it as the current one; null when memory runs out.
World* NewWorld();
void DeleteWorld(World*& world);

void WorldLoadBaseResources(World& world);
void WorldCreatePlayers(World& world);
std::uint16_t WorldGetPlayerCount(const World& world);
WorldPlayer* WorldFindPlayerByDpid(const World& world, std::uint32_t dpid);
std::uint8_t WorldStartLives(const World& world);

void WorldSelectLevelFromRoster(World& world);
LevelSet* WorldGetLevelSet(const World& world);
void WorldSetLevelSet(World& world, LevelSet* set);
// 0 (nothing changes) for a path over 259 characters.
int WorldSetLevelPath(World& world, const char* path);
void WorldSetLevelId(World& world, std::uint32_t id);
void WorldFormatLevelName(const World& world, char* buffer, std::size_t size);

int WorldNewLevel(World& world);
int WorldReadLevel(World& world, ByteStream& stream);
int WorldLoadLevelFile(World& world, const char* path);
int WorldLoadLevelFromSet(World& world, std::uint32_t levelId);
int WorldReloadLevel(World& world);
int WorldChangeLevel(World& world, int delta);
int WorldLoadTheme(World& world, int theme);
int WorldSetTheme(World& world, int theme);
int WorldStartLevel(World& world);
int WorldResourcesPending(World& world);
void WorldFreeObjectLists(World& world);
int WorldCreateObjectLists(World& world);
void WorldSetHubTarget(World& world, int index);

// The start cell of a player: its numbered kind-3 start, else the one before it a layer higher, never
// an unset cell while the level has any free cell.
CellPoint WorldPlayerStartCell(const World& world, int player);

void WorldDraw(World& world, const Rect16& rect);
// The same with only the layers, rows and volumes inside the box (corner a the near one, b the far one).
void WorldDrawLayers(World& world, const Rect16& rect, const CellPoint& a, const CellPoint& b);

// The level calls on the current World (0 or null without a World or a level).
std::uint16_t WorldTouchCell(const CellPoint& cell, std::uint32_t argument);
std::uint16_t WorldSignalCell(const CellPoint& cell, std::uint32_t argument);
StreamedObjectList* WorldCollectLevelVolumes(const CellPoint* boxCorners, VolumeFilter filter);

Character* WorldFindCharacter(World& world, std::uint16_t id);
Character* GetLocalCharacter();

int WorldAddItem(World& world, Item* item);
Item* WorldCreateItem(World& world, const CellPoint& cell, std::uint16_t kind, std::uint16_t argument,
                      std::uint16_t tag, std::uint32_t animation, std::uint16_t frame);
int WorldAddItemCopy(World& world, const Item& item, int synced);
int WorldRemoveItemAt(World& world, const CellPoint& cell, std::uint16_t kind, std::uint16_t argument,
                      std::uint16_t tag);
void WorldRemoveItemFromWorld(World& world, Item* item);
void WorldRefreshItemInWorld(World& world, Item& item, const CellPoint& cell, std::uint16_t resort);
Item* WorldFindItem(World& world, const CellPoint& cell, std::uint16_t kind, std::uint16_t argument);
int WorldCountItemsOfKind(World& world, std::uint16_t kind);
// Every item inside the box (either corner order) of the kind (kFindAnyKind any), in list order, until the
// callback answers 0; items marked for removal are taken out and deleted on the way.
using WorldItemVisitor = int (*)(Item& item, void* context);
void WorldForEachItemInBox(World& world, const CellPoint& a, const CellPoint& b, std::uint16_t kind,
                           WorldItemVisitor visit, void* context);

int WorldAddVolume(World& world, Volume* volume);
int WorldRemoveVolume(World& world, const CellPoint& cell);

int WorldLoadMaskTable1000(World& world);
int WorldLoadMaskTable1010(World& world);
const WorldMaskEntry* WorldMaskEntryAt(const World& world, int index);
int WorldLoadFont(World& world, int n);

void WorldSetChatEntryOpen(World& world, int open);
void WorldChatEntryTypeChar(World& world, int character);
void WorldInvalidateChatLine(World& world);
void WorldAddMessageLine(World& world, std::uint16_t font, const char* text);
void WorldMessageLineTick(World& world);
