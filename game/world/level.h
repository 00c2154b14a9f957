#pragma once

// The level in play: the grid with the gold counters, the numbered start positions, the background, the
// view lock stored in the file, the kind marks that decide which object pictures are loaded, and the gold
// check that reveals the hidden portals when the last gold is taken. The World owns the current level.
#include <array>
#include <cstdint>
#include <vector>

#include "game/world/cell_point.h"
#include "game/world/level_set.h"
#include "game/world/volume_map.h"

struct ByteStream;

inline constexpr std::uint16_t kStartPositionKind2 = 2;
inline constexpr std::uint16_t kStartPositionKind3 = 3;

// LevelGetStartPosition modes.
inline constexpr std::uint16_t kStartByNumber = 0;
inline constexpr std::uint16_t kStartByIndex = 1;
inline constexpr std::uint16_t kStartRandom = 2;

struct StartPosition {
    CellPoint cell;
    std::uint16_t number = 0;
};
// What a missing entry is left as: every byte 0xFF.
inline constexpr StartPosition kNoStartPosition{kUnsetCell, 0xFFFF};

// Kind-mark values.
inline constexpr std::uint8_t kMarkNotNeeded = 0;
inline constexpr std::uint8_t kMarkNeededLoaded = 1;
inline constexpr std::uint8_t kMarkNeeded = 2;
inline constexpr std::uint8_t kMarkLoadedUnneeded = 3;
inline constexpr int kItemKindMarks = 21;
inline constexpr int kCharacterKindMarks = 3;

// The world whose portals to completed sets stay hidden when the gold is taken.
inline constexpr std::uint16_t kHubTheme = 8;
inline constexpr int kHubTargetCount = 10;
// Level-set ids by hub target index; 0 names none.
inline constexpr std::array<std::uint32_t, kHubTargetCount> kHubTargetSets = {18004, 18001, 18002, 0,     18000,
                                                                              0,     18003, 0,     18008, 0};
// The set of a hub target, 0 for an index outside the table or naming none.
std::uint32_t HubTargetSet(int index);

// The state record a level queues: kind 6, total and remaining gold.
inline constexpr std::uint8_t kSyncKindLevelState = 6;

class Level : public VolumeMap {
public:
    using VolumeMap::VolumeMap;
    ~Level() override;
    int ReadMapHeader(ByteStream& stream) override;
    int WriteMapHeader(ByteStream& stream) override;

    std::uint16_t totalGold = 0;
    std::uint16_t remainingGold = 0;
    std::vector<StartPosition> startsKind2;
    std::vector<StartPosition> startsKind3;
    std::uint16_t rulesFlag = 0; // set by the character rules, cleared by the play commands; not stored
    std::uint16_t viewLocked = 0;
    std::int16_t viewLockX = 0;
    std::int16_t viewLockY = 0;
    std::uint16_t made = 1;
};

// What the level asks of the parts above it: the tiled backdrop, the status bar and the level music.
// No-ops (and no backdrop) until those parts install theirs.
struct LevelHooks {
    bool (*backdropEnabled)() = [] { return false; };
    // Loads the picture, and when it loads, replaces the backdrop by one tiled with it; false when it
    // does not load (the backdrop is then as it was).
    bool (*buildBackdrop)(std::uint32_t pictureId) = [](std::uint32_t) { return false; };
    void (*releaseBackdrop)() = [] {};
    void (*invalidateGold)() = [] {};
    void (*startMusic)(std::uint16_t theme) = [](std::uint16_t) {};
    void (*stopMusic)() = [] {};
};
const LevelHooks& GetLevelHooks();
void SetLevelHooks(const LevelHooks& hooks);
void ResetLevelHooks();

// sized 0 makes an empty level; otherwise the layer table and grid of the box. Null when memory runs out.
Level* CreateLevel(int sized, const CellPoint& a, const CellPoint& b, std::int16_t lowestZ, std::int16_t highestZ,
                   std::uint16_t capacity, std::uint16_t growth);
void DeleteLevel(Level*& level);
// Reads a level file from the stream: the new level, or null (reported, nothing left behind) when the
// file is foreign or damaged.
Level* ReadLevel(ByteStream& stream);

void LevelSetGold(Level& level, std::uint16_t total, std::uint16_t remaining);
// Taking more than remains stops at 0; the gold check runs whenever 0 is reached.
void LevelTakeGold(Level& level, std::int16_t delta);
void LevelAddGold(Level& level, std::int16_t delta);

void LevelAddStartPosition(Level& level, std::uint16_t kind, const StartPosition& entry);
void LevelGetStartPosition(const Level& level, std::uint16_t kind, std::uint16_t mode, std::uint16_t argument,
                           StartPosition& entry);
void LevelGetStartPositionByNumber(const Level& level, std::uint16_t kind, std::uint16_t number, StartPosition& entry);

bool LevelIsScrollFieldLocked(const Level& level);
void LevelGetScrollFieldPoint(const Level& level, std::int16_t& x, std::int16_t& y);
void LevelSetScrollFieldLocked(Level& level, std::uint16_t locked);
void LevelSetScrollFieldPoint(Level& level, std::int16_t x, std::int16_t y);

// While the tiled backdrop is on: the picture, or picture 11000 when it does not load; 1 when one loaded.
int LevelSetBackground(Level& level, std::uint32_t id);
void LevelQueueState(const Level& level, std::uint16_t list, std::uint8_t value);
void LevelReleaseObjectLists(Level& level);

// Reveals the kind-5 volumes once no gold remains, on the side that simulates; 1 when it ran.
int LevelRevealHidden(Level& level);

// Marks by item kind (count entries) and by character kind (entry kind - 1).
void LevelMarkItemKinds(const Level& level, std::uint8_t* marks, int count);
void LevelMarkCharacterKinds(const Level& level, std::uint8_t* marks, int count);

void LevelStartMusic(const Level& level);
void LevelStopMusic(const Level& level);
