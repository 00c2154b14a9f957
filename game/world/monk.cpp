/*
 * Gives the computer-driven character its stream record, its timed idle and respawn states, its
 * state classes, and the settings, waypoints and drawn path that decide where it may go and what
 * it sees. InstallMonks must run before the character factory can make one. After a death Respawn
 * picks a cell and returns state 808, which AfterClockStep ends once the respawn delay has passed.
 * The Monk owns its waypoint and path sets through plain pointers that stay null until first
 * needed, so the functions that walk them test for null.
 */
#include "game/world/monk.h"

#include <cstdlib>
#include <new>

#include "engine/core/byte_stream.h"
#include "engine/core/random.h"
#include "game/world/character_rules.h"
#include "game/world/item.h"
#include "game/world/item_kinds.h"
#include "game/world/item_list.h"
#include "game/world/object_factory.h"
#include "game/world/player.h"
#include "game/world/sync_record_set.h"
#include "game/world/volume.h"
#include "game/world/world.h"

namespace {

constexpr std::uint16_t kSetCapacity = 4;
constexpr std::uint16_t kSetGrowth = 4;
constexpr std::uint16_t kWaypointItemKind = 2;
constexpr std::uint16_t kNoStandVolumeKind = 9;
constexpr std::uint32_t kVolumeLetsMonkThrough = 0x40;

bool In(std::uint32_t id, std::uint32_t first, std::uint32_t last) {
    return id >= first && id <= last;
}

// The widest gap, from -32768 to 32767, is 65535 and still fits the range type. A gap equal to the
// range counts as within.
bool Within(std::int16_t a, std::int16_t b, std::uint16_t range) {
    return std::abs(static_cast<int>(a) - static_cast<int>(b)) <= range;
}

bool WithinBox(const CellPoint& a, const CellPoint& b, const Axes3& range) {
    return Within(a.x, b.x, range.x) && Within(a.y, b.y, range.y) && Within(a.z, b.z, range.z);
}

void ReadAxes(Axes3& axes, ByteStream& stream) {
    axes.x = ByteStreamReadU16(stream);
    axes.y = ByteStreamReadU16(stream);
    axes.z = ByteStreamReadU16(stream);
}

void WriteAxes(const Axes3& axes, ByteStream& stream) {
    ByteStreamWriteU16(stream, axes.x);
    ByteStreamWriteU16(stream, axes.y);
    ByteStreamWriteU16(stream, axes.z);
}

void StartState(Monk& monk, std::uint32_t state, bool resetClock) {
    // Read before SetAnimation, so the old count can be put back whatever the switch does to the
    // clock.
    const std::uint16_t kept = monk.clock;
    monk.SetAnimation(state, 0, 1, 1);
    if (resetClock) {
        monk.ResetClock();
    } else {
        monk.SetClock(kept);
    }
}

GameObject* MakeMonk() {
    return NewMonk();
}

} // namespace

Monk::Monk() {
    kind = kCharacterMonk;
}

// Thinking fields not named here take their initial values. huntState is carried over, so a copy
// of a path-following Monk follows its own cloned path.
Monk::Monk(const Monk& other)
    : Character(other), MonkData(), home(other.home), moveBounded(other.moveBounded), moveRange(other.moveRange),
      canBreak(other.canBreak), viewMode(other.viewMode), viewRange(other.viewRange),
      waypoints(PointSetClone(other.waypoints)), path(PathCellSetClone(other.path)), respawnDelay(other.respawnDelay),
      huntState(other.huntState) {}

Monk::~Monk() {
    PointSetDestroy(waypoints);
    PathCellSetDestroy(path);
}

// The Monk's own fields go into locals and reach the object once all have been read, so a failed
// stream leaves them as they were, though the Character part has been read by then. The home cell
// is not in the record.
std::uint16_t Monk::Read(ByteStream& stream, std::uint8_t version) {
    const std::uint16_t base = Character::Read(stream, version);
    if (base != 1) {
        return base;
    }
    const std::uint16_t bounded = ByteStreamReadU16(stream);
    Axes3 move;
    ReadAxes(move, stream);
    // Each version test must match the one in Write, or the fields after it would be taken from
    // the wrong bytes.
    const std::uint16_t breakOut = version >= kMonkBreakOutFrom ? ByteStreamReadU16(stream) : 0;
    std::uint16_t mode = ByteStreamReadU16(stream);
    Axes3 view;
    ReadAxes(view, stream);
    const std::uint16_t delay = version >= kMonkRespawnDelayFrom ? ByteStreamReadU16(stream) : 5;
    if (ByteStreamFailed(stream)) {
        return 0;
    }
    PointSet* readWaypoints = nullptr;
    if (version >= kMonkWaypointsFrom) {
        readWaypoints = PointSetRead(stream, version);
    }
    PathCellSet* readPath = nullptr;
    if (!ByteStreamFailed(stream) && version >= kMonkPathFrom) {
        readPath = PathCellSetRead(stream, version);
    }
    if (ByteStreamFailed(stream)) {
        // Either set may exist although the stream failed. The Monk does not own them yet, so they
        // are freed here.
        PointSetDestroy(readWaypoints);
        PathCellSetDestroy(readPath);
        return 0;
    }
    if (version < kMonkViewModeFrom) {
        // Older files keep a single "sees" field where the mode is now.
        if (mode != 1) {
            mode = kMonkSeesAll;
        } else {
            // A stored 1 with view range 10, 10, 5 becomes kMonkSeesInRange, and with 0, 0, 0
            // kMonkSeesNothing; a stored 0 took the branch above.
            mode = view.x != 0 || view.y != 0 || view.z != 0 ? kMonkSeesInRange : kMonkSeesNothing;
        }
    }
    moveBounded = bounded;
    moveRange = move;
    canBreak = breakOut;
    viewMode = mode;
    viewRange = view;
    respawnDelay = delay;
    PointSetDestroy(waypoints);
    waypoints = readWaypoints;
    PathCellSetDestroy(path);
    path = readPath;
    // A Monk read with a path starts out on it; without one the hunting state stays what it was
    // before the read.
    if (path != nullptr) {
        huntState = kMonkFollowingPath;
    }
    return 1;
}

// Saving can change the Monk: waypoints whose item is gone are dropped from the set itself, not
// just left out of the stream. Without a World nothing can be checked and all are written.
std::uint16_t Monk::Write(ByteStream& stream, std::uint8_t version) {
    if (World* world = GetWorld()) {
        MonkPruneWaypoints(*this, *world);
    }
    const std::uint16_t base = Character::Write(stream, version);
    if (base != 1) {
        return base;
    }
    ByteStreamWriteU16(stream, moveBounded);
    WriteAxes(moveRange, stream);
    if (version >= kMonkBreakOutFrom) {
        ByteStreamWriteU16(stream, canBreak);
    }
    ByteStreamWriteU16(stream, viewMode);
    WriteAxes(viewRange, stream);
    if (version >= kMonkRespawnDelayFrom) {
        ByteStreamWriteU16(stream, respawnDelay);
    }
    if (version >= kMonkWaypointsFrom) {
        PointSetWrite(waypoints, stream, version);
    }
    if (version >= kMonkPathFrom) {
        PathCellSetWrite(path, stream, version);
    }
    return ByteStreamFailed(stream) ? 0 : 1;
}

std::uint16_t Monk::TypeId() const {
    return kTypeMonk;
}

void Monk::FillNetState(std::uint16_t, SyncRecord* record) {
    if (record == nullptr) {
        return;
    }
    CharacterFillNetStateHead(*this, *record);
    // Set after the shared head, so the Monk's kind stands whatever the head put in byte 1. Byte
    // 21 is the last of the kMonkNetStateSize bytes.
    record->bytes[1] = kNetStateKindMonk;
    record->bytes[21] = statusFlags;
}

// Each family has four ids in a row, one per facing, so facing 2 turns 1004 into 1006. State 1000
// leads into the long wait at 1004, whose clock starts at a random count so that Monks entering
// together need not act in step.
std::uint16_t Monk::AfterClockStep() {
    const std::uint32_t state = animationId;
    const std::uint16_t facing = CharacterGetFacing(*this, 0);
    if (In(state, 1000, 1003)) {
        StartState(*this, 1004 + facing, true);
        SetClock(static_cast<std::uint16_t>(RandomRange(0, 180)));
    } else if (In(state, 1004, 1007)) {
        // 540 is tested first because it is a multiple of 180 too: counts 180 and 360 start 1008 +
        // facing with the clock kept, 540 starts 1012 + facing. Count 0 is excluded, or the state
        // could leave as soon as it began.
        if (clock >= 540) {
            StartState(*this, 1012 + facing, true);
        } else if (clock > 0 && clock % 180 == 0) {
            StartState(*this, 1008 + facing, false);
        }
    } else if (In(state, 1204, 1207) && clock >= 150) {
        StartState(*this, 1000 + facing, true);
    } else if (state == 808 && clock >= kMonkRespawnStepsPerSecond * std::uint32_t{respawnDelay}) {
        // The default delay of 5 seconds makes 5 * 15 = 75 steps in state 808.
        StartState(*this, 805, true);
    }
    return 0;
}

std::uint32_t Monk::SequenceId(std::uint32_t animation) {
    return kMonkSequenceBase + animation;
}

std::uint16_t Monk::ImageTable() {
    return kMonkImageTable;
}

Character* Monk::Clone() const {
    return CloneCharacterStarted(*this);
}

// Ids 1508 to 1515 have no fixed class: the label of the frame now shown decides first, so one id
// can answer differently as the animation plays. The tests use the resolved id, while the base
// class gets the id as passed.
std::uint16_t Monk::StateClass(std::uint32_t id) {
    const std::uint32_t s = CharacterResolveState(*this, id, 1);
    if (In(s, 1500, 1507)) {
        return 10;
    }
    if (In(s, 1508, 1515)) {
        const std::uint16_t label = GameObjectFrameLabel(*this, 0);
        if (label == 20) {
            return 10;
        }
        if (label == 30) {
            return 11;
        }
        return In(s, 1508, 1511) ? kStateClassGround : kStateClassLadder;
    }
    return Character::StateClass(id);
}

// The class from StateClass selects a group of ids, and an id found there changes the class. 5404
// and 5406 show why the class must come first: from ground they answer bar, from bar they answer
// ground. An id outside its group keeps its class.
std::uint16_t Monk::RefinedStateClass(std::uint32_t id) {
    const std::uint16_t c = StateClass(id);
    const auto any = [id](std::initializer_list<std::uint32_t> ids) {
        for (std::uint32_t v : ids) {
            if (v == id) {
                return true;
            }
        }
        return false;
    };
    switch (c) {
    case kStateClassGround:
        if (In(id, 5204, 5207)) {
            return kStateClassFalling;
        }
        if (In(id, 5428, 5434) || any({5408, 5410, 5404, 5406})) {
            return kStateClassBar;
        }
        break;
    case kStateClassFalling:
        if (In(id, 5420, 5426)) {
            return kStateClassBar;
        }
        break;
    case kStateClassLadder:
        if (In(id, 5500, 5503)) {
            return kStateClassGround;
        }
        if (In(id, 5436, 5439)) {
            return kStateClassBar;
        }
        if (In(id, 5504, 5507)) {
            return kStateClassFalling;
        }
        break;
    case kStateClassBar:
        if (In(id, 5456, 5459) || any({5412, 5414, 5404, 5406})) {
            return kStateClassGround;
        }
        if (In(id, 5460, 5463) || any({5508, 5510})) {
            return kStateClassLadder;
        }
        break;
    default:
        break;
    }
    return c;
}

std::uint32_t Monk::TransitionTableId() {
    return kMonkTransitionTable;
}

bool Monk::CanStandOnVolume(const GameObject& volume, std::uint8_t directionBits, std::uint16_t reserved) {
    // The category must be tested first, as the cast to Volume is valid for that category alone.
    if (volume.Category() == kCategoryVolume && static_cast<const Volume&>(volume).kind == kNoStandVolumeKind) {
        return false;
    }
    return Character::CanStandOnVolume(volume, directionBits, reserved);
}

std::uint16_t Monk::ProbeNeighbour(const CellPoint& cell, CellProbe* probe) {
    // The tests below need the probe's kind and object even when the caller passes null.
    CellProbe scratch;
    CellProbe& out = probe != nullptr ? *probe : scratch;
    const std::uint16_t answer = Character::ProbeNeighbour(cell, &out);
    if (answer != 0 || out.kind != kProbeVolume || out.object == nullptr) {
        return answer;
    }
    // The callers count an answer of 1 only, so a volume a Monk may pass answers 1 rather than its flag.
    const CellQuery* query = GetCellQuery();
    // The masked flag would be 64, not 1. Without a cell query the volume answers 0, as the base
    // did.
    return query != nullptr && (query->VolumeFlags(*out.object) & kVolumeLetsMonkThrough) != 0 ? 1 : 0;
}

void Monk::MoveBy(std::int16_t dx, std::int16_t dy, std::int16_t dz) {
    CharacterMoveBy(*this, dx, dy, dz);
    MonkShiftRoute(*this, dx, dy, dz);
}

// Changes the cells in the sets' own storage instead of removing and inserting them. The offset
// must keep every coordinate within 16 bits, since a sum that wraps, such as 32767 + 1 to -32768,
// would break the order.
void MonkShiftRoute(Monk& monk, std::int16_t dx, std::int16_t dy, std::int16_t dz) {
    const auto shift = [dx, dy, dz](CellPoint& c) {
        c.x = static_cast<std::int16_t>(c.x + dx);
        c.y = static_cast<std::int16_t>(c.y + dy);
        c.z = static_cast<std::int16_t>(c.z + dz);
    };
    // One offset for every cell keeps the sets' order.
    for (int i = 0; monk.waypoints != nullptr && i < monk.waypoints->count; ++i) {
        shift(*const_cast<CellPoint*>(monk.waypoints->At(i)));
    }
    for (int i = 0; monk.path != nullptr && i < monk.path->count; ++i) {
        shift(const_cast<PathCell*>(monk.path->At(i))->cell);
    }
}

// A set start point wins; otherwise a random waypoint is drawn, afresh after each death because
// startPoint is not written. With neither, a net state is queued, the Monk is flagged for removal
// and 0 is returned in place of a state.
std::uint32_t Monk::Respawn() {
    CellPoint cell = startPoint;
    if (cell == kUnsetCell && !MonkRespawnCell(*this, cell)) {
        QueueNetState(1, 0);
        CharacterSetFlags(*this, kCharacterRemove);
        return 0;
    }
    CharacterSetPosition(*this, cell);
    return 808;
}

Monk* NewMonk() {
    return new (std::nothrow) Monk;
}

Monk* MonkOf(Character& character) {
    return CharacterIsMonk(character) ? dynamic_cast<Monk*>(&character) : nullptr;
}

void InstallMonks() {
    SetCharacterConstructor(kCharacterMonk, MakeMonk);
    // The current rules are fetched, changed in one entry and stored back, so hooks set earlier by
    // others survive.
    CharacterRules rules = GetCharacterRules();
    rules.monkLook = [](Character& c) {
        if (Monk* monk = MonkOf(c)) {
            MonkUpdateLook(*monk);
        }
    };
    SetCharacterRules(rules);
}

CellPoint MonkGetHome(const Monk& monk) {
    return monk.home;
}

void MonkSetHome(Monk& monk, const CellPoint& cell) {
    monk.home = cell;
}

Axes3 MonkGetMoveRange(const Monk& monk) {
    return monk.moveRange;
}

namespace {

void SetAxis(Axes3& axes, int axis, std::uint16_t value) {
    if (axis == 0) {
        axes.x = value;
    } else if (axis == 1) {
        axes.y = value;
    } else if (axis == 2) {
        axes.z = value;
    }
}

} // namespace

void MonkSetMoveRangeAxis(Monk& monk, int axis, std::uint16_t value) {
    SetAxis(monk.moveRange, axis, value);
}

Axes3 MonkGetViewRange(const Monk& monk) {
    return monk.viewRange;
}

void MonkSetViewRangeAxis(Monk& monk, int axis, std::uint16_t value) {
    SetAxis(monk.viewRange, axis, value);
}

std::uint16_t MonkGetMoveBounded(const Monk& monk) {
    return monk.moveBounded;
}

void MonkSetMoveBounded(Monk& monk, std::uint16_t bounded) {
    monk.moveBounded = bounded;
}

std::uint16_t MonkGetCanBreak(const Monk& monk) {
    return monk.canBreak;
}

void MonkSetCanBreak(Monk& monk, std::uint16_t canBreak) {
    monk.canBreak = canBreak;
}

std::uint16_t MonkGetViewMode(const Monk& monk) {
    return monk.viewMode;
}

void MonkSetViewMode(Monk& monk, std::uint16_t mode) {
    monk.viewMode = mode;
}

std::uint16_t MonkGetRespawnDelay(const Monk& monk) {
    return monk.respawnDelay;
}

void MonkSetRespawnDelay(Monk& monk, std::uint16_t seconds) {
    monk.respawnDelay = seconds;
}

std::uint16_t MonkGetHuntState(const Monk& monk) {
    return monk.huntState;
}

void MonkSetHuntState(Monk& monk, std::uint16_t state) {
    monk.huntState = state;
}

// Repeats the initial values in the class, so the two must be changed together. Home, hunting
// state and sprite variant are left alone; MonkUpdateLook brings the sprite in line with the mode.
void MonkResetSettings(Monk& monk) {
    monk.moveBounded = 0;
    monk.moveRange = Axes3{5, 5, 2};
    monk.canBreak = 0;
    monk.viewMode = kMonkSeesInRange;
    monk.viewRange = Axes3{10, 10, 5};
    monk.respawnDelay = 5;
    PointSetDestroy(monk.waypoints);
    MonkClearPath(monk);
}

// Home, waypoints, path and respawn delay stay the Monk's own. The sprite variant is copied as it
// stands, not derived from the mode.
void MonkCopySettings(Monk& monk, const Monk& other) {
    monk.moveBounded = other.moveBounded;
    monk.moveRange = other.moveRange;
    monk.canBreak = other.canBreak;
    monk.viewMode = other.viewMode;
    monk.viewRange = other.viewRange;
    SpriteVariantSet(monk, other.index);
}

// Variants are not numbered like the modes: mode 2 takes variant 1, mode 0 takes variant 2, and
// mode 1 or an unknown value takes 0.
void MonkUpdateLook(Monk& monk) {
    const std::int8_t variant = monk.viewMode == kMonkSeesAll ? 1 : (monk.viewMode == kMonkSeesNothing ? 2 : 0);
    SpriteVariantSet(monk, variant);
}

// The set is made on first use. An answer of 1 for a cell already held does not mean that anything
// was added.
int MonkAddWaypoint(Monk& monk, const CellPoint& cell) {
    if (monk.waypoints == nullptr) {
        monk.waypoints = PointSetCreate(kSetCapacity, kSetGrowth);
        if (monk.waypoints == nullptr) {
            return 0;
        }
    }
    return monk.waypoints->Contains(cell) ? 1 : monk.waypoints->InsertPoint(cell);
}

int MonkRemoveWaypoint(Monk& monk, const CellPoint& cell) {
    return monk.waypoints != nullptr ? monk.waypoints->Remove(cell) : 0;
}

void MonkPruneWaypoints(Monk& monk, World& world) {
    // Starting over after a removal repeats some tests but skips no cell, and each removal
    // shortens the set. With cells A, B, C and no item at B, the order of tests is A, B, A, C.
    for (int i = 0; monk.waypoints != nullptr && i < monk.waypoints->count;) {
        const CellPoint cell = *monk.waypoints->At(i);
        if (WorldFindItem(world, cell, kWaypointItemKind, kFindAnyValue) == nullptr) {
            monk.waypoints->Remove(cell);
            i = 0; // the set moved under the index
        } else {
            ++i;
        }
    }
}

const PointSet* MonkGetWaypoints(const Monk& monk) {
    return monk.waypoints;
}

bool MonkHasWaypoint(const Monk& monk, const CellPoint& cell) {
    return monk.waypoints != nullptr && monk.waypoints->Contains(cell);
}

// Drawing cells leaves huntState alone; it is Read that switches a Monk with a path to
// kMonkFollowingPath.
int MonkSetPathCell(Monk& monk, const CellPoint& cell, std::uint8_t directions) {
    if (monk.path == nullptr) {
        monk.path = PathCellSetCreate(kSetCapacity, kSetGrowth);
        if (monk.path == nullptr) {
            return 0;
        }
    }
    return monk.path->Put(cell, directions);
}

int MonkRemovePathCell(Monk& monk, const CellPoint& cell) {
    return monk.path != nullptr ? monk.path->Remove(cell) : 0;
}

void MonkClearPath(Monk& monk) {
    PathCellSetDestroy(monk.path);
}

PathCell* MonkFindPathCell(Monk& monk, const CellPoint& cell) {
    return monk.path != nullptr ? monk.path->Find(cell) : nullptr;
}

int MonkPathCount(const Monk& monk) {
    return monk.path != nullptr ? monk.path->count : 0;
}

// MonkHidePath finds the markers through the path's cells, so hide them before the path is
// shifted, cleared or loses a cell, or the markers at the old cells stay in the World.
void MonkShowPath(Monk& monk, World& world, std::uint16_t frame) {
    for (int i = 0; monk.path != nullptr && i < monk.path->count; ++i) {
        const PathCell& cell = *monk.path->At(i);
        auto* marker = static_cast<PathMarkItem*>(CreateItem(kItemKindPathMark, kItemNoArgument));
        if (marker == nullptr) {
            return;
        }
        marker->directions = cell.directions;
        ItemPlace(*marker, cell.cell, 0, 0);
        marker->imageFrame = static_cast<std::uint8_t>(frame);
        WorldAddItem(world, marker);
    }
}

void MonkHidePath(Monk& monk, World& world) {
    for (int i = 0; monk.path != nullptr && i < monk.path->count; ++i) {
        // Repeats until nothing is removed, so a cell that holds several markers, as after showing
        // the path twice, is cleared too.
        while (WorldRemoveItemAt(world, monk.path->At(i)->cell, kItemKindPathMark, kFindAnyValue, kFindAnyValue) != 0) {
        }
    }
}

// With range 10, 10, 5 and from at (20, 20, 3), a target at (30, 20, 8) is seen and one at (31,
// 20, 3) is not. A mode outside the known three sees nothing.
bool MonkCanSee(const Monk& monk, const CellPoint& target, const CellPoint& from) {
    switch (monk.viewMode) {
    case kMonkSeesInRange:
        return WithinBox(target, from, monk.viewRange);
    case kMonkSeesAll:
        return true;
    default:
        return false;
    }
}

// The bound needs both the flag and a home cell; without either every cell is allowed. Home (10,
// 10, 4) with range 5, 5, 2 allows x and y from 5 to 15 and z from 2 to 6.
bool MonkWithinMoveRange(const Monk& monk, const CellPoint& cell) {
    if (monk.moveBounded == 0 || monk.home == kUnsetCell) {
        return true;
    }
    return WithinBox(cell, monk.home, monk.moveRange);
}

// The count is tested first so that RandomBelow is not asked for a number below 0 entries. On
// false the caller's cell is unchanged.
bool MonkRespawnCell(const Monk& monk, CellPoint& cell) {
    if (monk.waypoints == nullptr || monk.waypoints->count < 1) {
        return false;
    }
    cell = *monk.waypoints->At(static_cast<int>(RandomBelow(static_cast<std::uint32_t>(monk.waypoints->count))));
    return true;
}
