#pragma once

// The Monk: the computer-driven character. Around the character it keeps a home cell with a movement
// range, a view range and mode, a break-out flag, a respawn delay, waypoints (where it may come back
// after a death) and an optional path drawn in the editor, plus the working state of its thinking
// (monk_think.cpp) and its route search (monk_path.cpp).
#include <array>
#include <cstdint>

#include "game/world/character.h"
#include "game/world/character_roles.h"
#include "game/world/path_search.h"
#include "game/world/point_set.h"

struct World;

inline constexpr int kMonkMaxTargets = 8;
// Target record flags.
inline constexpr std::uint16_t kMonkTargetSameLayer = 0x1;
inline constexpr std::uint16_t kMonkTargetOtherLayer = 0x6;

// Hunting states.
inline constexpr std::uint16_t kMonkHunting = 1;
inline constexpr std::uint16_t kMonkWandering = 2;
inline constexpr std::uint16_t kMonkFollowingPath = 3;

// Chosen actions besides the direction indices 0-3.
inline constexpr std::uint16_t kMonkActionNone = 4;
inline constexpr std::uint16_t kMonkActionLadderDrop = 5;

inline constexpr std::uint16_t kMonkNoRoute = 32767;
inline constexpr std::uint16_t kMonkHoldDecision = 30;

// View modes.
inline constexpr std::uint16_t kMonkSeesNothing = 0;
inline constexpr std::uint16_t kMonkSeesInRange = 1;
inline constexpr std::uint16_t kMonkSeesAll = 2;

inline constexpr std::uint32_t kMonkSequenceBase = 40000;
inline constexpr std::uint32_t kMonkTransitionTable = 40010;
inline constexpr std::uint16_t kMonkImageTable = 3;
inline constexpr std::uint32_t kMonkSpriteBase = 48000;
// State 808 waits this many clock steps per second of respawn delay before the Monk shows up again.
inline constexpr std::uint32_t kMonkRespawnStepsPerSecond = 15;

// Stream versions that changed the Monk's record.
inline constexpr std::uint8_t kMonkWaypointsFrom = 13;
inline constexpr std::uint8_t kMonkBreakOutFrom = 15;
inline constexpr std::uint8_t kMonkPathFrom = 16;
inline constexpr std::uint8_t kMonkViewModeFrom = 19;
inline constexpr std::uint8_t kMonkRespawnDelayFrom = 21;

// Network state record kind and size.
inline constexpr std::uint8_t kNetStateKindMonk = 2;
inline constexpr std::uint32_t kMonkNetStateSize = 22;

struct MonkTarget {
    std::uint32_t character = 0;
    CellPoint cell = kUnsetCell;
    std::uint16_t flags = 0;
};

struct Axes3 {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t z = 0;
    friend bool operator==(const Axes3&, const Axes3&) = default;
};

class Monk : public Character, public MonkData {
public:
    Monk();
    // A deep copy: the settings, waypoints and path are the copy's own; the thinking starts afresh.
    Monk(const Monk& other);
    ~Monk() override;

    std::uint16_t Read(ByteStream& stream, std::uint8_t version) override;
    std::uint16_t Write(ByteStream& stream, std::uint8_t version) override;
    std::uint16_t TypeId() const override;
    void FillNetState(std::uint16_t list, SyncRecord* record) override;
    std::uint16_t AfterClockStep() override;
    std::uint32_t SequenceId(std::uint32_t animation) override;
    std::uint16_t ImageTable() override;
    Character* Clone() const override;
    std::uint16_t StateClass(std::uint32_t id) override;
    std::uint16_t RefinedStateClass(std::uint32_t id) override;
    std::uint32_t TransitionTableId() override;
    bool CanStandOnVolume(const GameObject& volume, std::uint8_t directionBits, std::uint16_t reserved) override;
    std::uint16_t ProbeNeighbour(const CellPoint& cell, CellProbe* probe) override;
    std::uint32_t SpriteVariantBaseId() const override { return kMonkSpriteBase; }
    // The editor: moves the Monk with its waypoints and path cells.
    virtual void MoveBy(std::int16_t dx, std::int16_t dy, std::int16_t dz);

    // What the behaviour rules ask.
    void AddStuck() override { ++stuckCounter; }
    std::uint16_t HuntState() override { return huntState; }
    void SetHuntState(std::uint16_t state) override { huntState = state; }
    void SetWaitCounter(std::uint16_t thinks) override { waitCounter = thinks; }
    std::uint32_t Respawn() override;

    // Settings.
    CellPoint home = kUnsetCell;
    std::uint16_t moveBounded = 0;
    Axes3 moveRange{5, 5, 2};
    std::uint16_t canBreak = 0;
    std::uint16_t viewMode = kMonkSeesInRange;
    Axes3 viewRange{10, 10, 5};
    PointSet* waypoints = nullptr;
    PathCellSet* path = nullptr;
    std::uint16_t respawnDelay = 5;

    // Thinking.
    std::array<MonkTarget, kMonkMaxTargets> targets{};
    std::uint16_t targetCount = 0;
    std::uint16_t sameLayerCount = 0;
    std::uint16_t otherLayerCount = 0;
    std::uint16_t chosenAction = kMonkActionNone;
    CellPoint bestTarget = kUnsetCell;
    std::uint16_t bestCost = kMonkNoRoute;
    CellPoint searchCell = kUnsetCell;
    std::uint16_t firstDirection = 0;
    std::uint16_t verticalIntent = 0;
    std::uint16_t routeLength = 0;
    std::uint8_t barMemory = 0;
    std::uint16_t lastMovementClass = 0;
    CellPoint lastDecidedCell = kUnsetCell;
    std::uint16_t waitCounter = 0;
    std::uint32_t lastMask = 1u << kMonkActionNone;
    std::uint16_t huntState = kMonkWandering;
    std::uint16_t firstThink = 1;
    std::uint16_t stuckCounter = 0;
};

// Null when memory runs out; the factory's maker for character kind 3.
Monk* NewMonk();
// Null for a character that is not a Monk of this class.
Monk* MonkOf(Character& character);
// Puts the Monk's maker in the character factory and its look into the rules.
void InstallMonks();

// Settings.
CellPoint MonkGetHome(const Monk& monk);
void MonkSetHome(Monk& monk, const CellPoint& cell);
Axes3 MonkGetMoveRange(const Monk& monk);
// Axis 0 x, 1 y, 2 z; another axis changes nothing.
void MonkSetMoveRangeAxis(Monk& monk, int axis, std::uint16_t value);
Axes3 MonkGetViewRange(const Monk& monk);
void MonkSetViewRangeAxis(Monk& monk, int axis, std::uint16_t value);
std::uint16_t MonkGetMoveBounded(const Monk& monk);
void MonkSetMoveBounded(Monk& monk, std::uint16_t bounded);
std::uint16_t MonkGetCanBreak(const Monk& monk);
void MonkSetCanBreak(Monk& monk, std::uint16_t canBreak);
std::uint16_t MonkGetViewMode(const Monk& monk);
void MonkSetViewMode(Monk& monk, std::uint16_t mode);
std::uint16_t MonkGetRespawnDelay(const Monk& monk);
void MonkSetRespawnDelay(Monk& monk, std::uint16_t seconds);
std::uint16_t MonkGetHuntState(const Monk& monk);
void MonkSetHuntState(Monk& monk, std::uint16_t state);
void MonkResetSettings(Monk& monk);
// The bound, the ranges, the break-out flag, the view mode and the sprite variant.
void MonkCopySettings(Monk& monk, const Monk& other);
// The sprite variant of the view mode.
void MonkUpdateLook(Monk& monk);

// Waypoints.
// 0 when the set cannot be made or grow; a cell already held is not added twice.
int MonkAddWaypoint(Monk& monk, const CellPoint& cell);
int MonkRemoveWaypoint(Monk& monk, const CellPoint& cell);
// Removes every waypoint at whose cell the World holds no kind-2 item.
void MonkPruneWaypoints(Monk& monk, World& world);
const PointSet* MonkGetWaypoints(const Monk& monk);
bool MonkHasWaypoint(const Monk& monk, const CellPoint& cell);

// The drawn path.
int MonkSetPathCell(Monk& monk, const CellPoint& cell, std::uint8_t directions);
int MonkRemovePathCell(Monk& monk, const CellPoint& cell);
void MonkClearPath(Monk& monk);
PathCell* MonkFindPathCell(Monk& monk, const CellPoint& cell);
int MonkPathCount(const Monk& monk);
// The waypoints and path cells by an offset, the Monk itself staying where it is.
void MonkShiftRoute(Monk& monk, std::int16_t dx, std::int16_t dy, std::int16_t dz);
// A kind-13 marker item on every path cell, its argument the cell's direction byte, in the image frame.
void MonkShowPath(Monk& monk, World& world, std::uint16_t frame);
void MonkHidePath(Monk& monk, World& world);

bool MonkCanSee(const Monk& monk, const CellPoint& target, const CellPoint& from);
bool MonkWithinMoveRange(const Monk& monk, const CellPoint& cell);
// A random waypoint; false without any (the Monk is then removed after its death).
bool MonkRespawnCell(const Monk& monk, CellPoint& cell);
