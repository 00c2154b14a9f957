/*
 * Finds the first action that brings a Monk nearer to one of its targets. MonkLayerSearch spreads
 * over the cells of the start layer, while MonkLevelChangeSearch spreads the same way and also
 * walks up and down from each cell it takes out. Both leave their result in chosenAction,
 * bestTarget and bestCost, where a lower cost wins, so the caller must fill searchCell and the
 * targets and set bestCost beforehand. They share one node pool and one grid of visited columns,
 * so one search must end before the next starts.
 */
#include "game/world/monk_path.h"

#include <cstdlib>

#include "game/world/character_move.h"
#include "game/world/level.h"
#include "game/world/monk.h"
#include "game/world/path_search.h"
#include "game/world/world.h"

namespace {

// A column belongs to the first node that reaches it, so this order can decide which of several
// equal routes is kept.
constexpr int kExpandOrder[4] = {3, 1, 0, 2};
constexpr std::uint16_t kIntentUp = kDirUp;
constexpr std::uint16_t kIntentDown = kDirDown;

bool Passes(std::uint16_t kind) {
    return kind != kStepBlocked && kind != kStepUnsupported;
}

// A walk takes no more steps than the level has layers.
int WalkLimit() {
    int layers = 64;
    if (const CellQuery* query = GetCellQuery()) {
        CellPoint a;
        CellPoint b;
        query->LevelBounds(a, b);
        // The bounds are inclusive and may come in either order: z 0 and 9 make 10 layers.
        layers = std::abs(a.z - b.z) + 1;
    }
    return layers;
}

std::uint16_t StepWithinRange(Monk& monk, const CellPoint& from, std::uint16_t movementClass, int index,
                              CellPoint& to) {
    const std::uint16_t kind = CharacterStepTarget(monk, from, movementClass, index, to);
    // A landing cell outside the movement range is reported as blocked and to is put back, so both
    // tests the walks use, the kind and an unmoved cell, end them there.
    if (kind < kStepBlocked && !MonkWithinMoveRange(monk, to)) {
        to = from;
        return kStepBlocked;
    }
    return kind;
}

bool StartSearch(Monk& monk) {
    PathNodePoolClear();
    if (!PathSearchGridReset()) {
        return false;
    }
    PathNode start;
    start.cell = monk.searchCell;
    start.movementClass = monk.MovementClass(0);
    PathNodePush(start);
    PathColumnMark(start.cell);
    return true;
}

// Pushes the neighbours the node can step to; false when the ring is full and the search must stop.
bool Expand(Monk& monk, const PathNode& node, bool isStart, bool mayFall) {
    for (int i : kExpandOrder) {
        const CellPoint neighbour = CellStepped(node.cell, static_cast<std::uint8_t>(DirectionFromFacingIndex(i)));
        if (PathColumnVisited(neighbour)) {
            continue;
        }
        CellPoint to = node.cell;
        const std::uint16_t kind = MonkWithinMoveRange(monk, neighbour)
                                       ? CharacterStepTarget(monk, node.cell, node.movementClass, i, to)
                                       : kStepBlocked;
        const bool usable = mayFall ? kind != kStepBlocked : Passes(kind);
        // A step that lands anywhere but on the neighbour itself changes layer and is left to the
        // walks. The column is then not marked, so another node may still enter it.
        if (!usable || !(to == neighbour)) {
            continue;
        }
        PathNode next;
        next.cell = neighbour;
        next.movementClass = kind;
        next.length = static_cast<std::uint16_t>(node.length + 1);
        // The start's neighbours record their own direction and later nodes inherit it: after
        // steps 3 and then 1 the node still carries 3, the action to take now.
        next.firstDirection = isStart ? static_cast<std::uint16_t>(i) : node.firstDirection;
        if (!PathNodePush(next)) {
            return false;
        }
        PathColumnMark(neighbour);
    }
    return true;
}

bool SidewaysPossible(Monk& monk, const CellPoint& cell, std::uint16_t kind) {
    const auto open = [&](int index) {
        CellPoint to;
        return Passes(StepWithinRange(monk, cell, kind, index, to));
    };
    switch (kind) {
    case kStepEdgeMinusY:
        return open(0) || open(3);
    case kMoveLadder:
        return open(0) || open(3) || open(1) || open(2);
    case kStepEdgePlusX:
        return open(1) || open(2);
    case kStepSupported:
        return true;
    default:
        return false;
    }
}

// Climbs along an edge in one fixed direction and costs each cell that can be left sideways,
// stopping once no target lies higher. If the climb ends by itself on another layer, its last cell
// is costed with targets on both sides allowed.
void ClimbWalk(Monk& monk, const CellPoint& from, std::uint16_t movementClass) {
    const int index = MoveDirectionIndex(movementClass, kDirUp);
    std::uint16_t kind = movementClass;
    CellPoint walk = from;
    bool moved = false;
    for (int steps = WalkLimit(); steps > 0 && (kind == kStepEdgePlusX || kind == kStepEdgeMinusY); --steps) {
        CellPoint to;
        kind = StepWithinRange(monk, walk, kind, index, to);
        if (kind >= kStepBlocked || to == walk) {
            break;
        }
        walk = to;
        moved = true;
        if ((kind == kStepEdgePlusX || kind == kStepEdgeMinusY) && SidewaysPossible(monk, walk, kind) &&
            !MonkCostNearest(monk, walk, true, false)) {
            return;
        }
    }
    if (moved && walk.z != monk.searchCell.z) {
        MonkCostNearest(monk, walk, true, true);
    }
}

void DropWalk(Monk& monk, const CellPoint& from, std::uint16_t movementClass, bool endOnStartLayer) {
    std::uint16_t kind = movementClass;
    std::uint16_t last = movementClass;
    CellPoint walk = from;
    bool moved = false;
    for (int steps = WalkLimit(); steps > 0; --steps) {
        CellPoint to;
        // The direction is worked out again for each step, since the kind can change on the way
        // down. A step that reports support ends the walk at the cell before it.
        last = StepWithinRange(monk, walk, kind, MoveDirectionIndex(kind, kDirDown), to);
        if (last == kStepSupported || last == kStepBlocked || to == walk) {
            break;
        }
        walk = to;
        kind = last;
        moved = true;
        // Cells without support are passed without a cost, as the Monk cannot choose to stop
        // there.
        const bool costed =
            last != kStepSupported && last != kStepUnsupported && last != kMoveDying && last < kStepBlocked;
        if (costed && !MonkCostNearest(monk, walk, false, false)) {
            return;
        }
    }
    if (!moved || (walk.z == monk.searchCell.z && !endOnStartLayer) || (last & kMoveDying) != 0) {
        return;
    }
    MonkCostNearest(monk, walk, false, true);
}

// Must run before its walk: MonkCostNearest copies firstDirection into chosenAction when the walk
// wins. Other nodes already carry the direction of their route.
void StartWalk(Monk& monk, bool isStart, std::uint16_t direction, std::uint16_t intent) {
    if (isStart) {
        monk.firstDirection = direction;
        monk.verticalIntent = intent;
    }
}

void VerticalWalks(Monk& monk, const PathNode& node, bool isStart) {
    const CellPoint& cell = node.cell;
    switch (node.movementClass) {
    case kMoveGround: {
        if (ProbeSkinEdge(cell, kDirMinusY)) {
            StartWalk(monk, isStart, 1, kIntentUp);
            ClimbWalk(monk, cell, kMoveBarAlongX);
        }
        if (ProbeSkinEdge(cell, kDirPlusX)) {
            StartWalk(monk, isStart, 0, kIntentUp);
            ClimbWalk(monk, cell, kMoveBarAlongY);
        }
        bool slot2 = false;
        bool slot1 = false;
        ProbeSkinEdgesBelow(cell, slot2, slot1);
        if (slot2) {
            StartWalk(monk, isStart, 2, kIntentDown);
            // The drop starts over the edge, one cell to the side and one layer down.
            DropWalk(monk, CellStepped(cell, kDirPlusY | kDirDown), kMoveBarAlongX, true);
        }
        if (slot1) {
            StartWalk(monk, isStart, 3, kIntentDown);
            DropWalk(monk, CellStepped(cell, kDirMinusX | kDirDown), kMoveBarAlongY, true);
        }
        break;
    }
    case kMoveBarAlongY:
        StartWalk(monk, isStart, 0, kIntentUp);
        ClimbWalk(monk, cell, kMoveBarAlongY);
        StartWalk(monk, isStart, 3, kIntentDown);
        DropWalk(monk, cell, kMoveBarAlongY, true);
        break;
    case kMoveBarAlongX:
        StartWalk(monk, isStart, 1, kIntentUp);
        ClimbWalk(monk, cell, kMoveBarAlongX);
        StartWalk(monk, isStart, 2, kIntentDown);
        DropWalk(monk, cell, kMoveBarAlongX, true);
        break;
    case kMoveLadder:
        StartWalk(monk, isStart, kMonkActionLadderDrop, kIntentDown);
        DropWalk(monk, cell, kMoveLadder, false);
        break;
    case kMoveFalling:
        // No StartWalk is needed, because a falling Monk does not get as far as a start node.
        DropWalk(monk, cell, kMoveFalling, false);
        break;
    default:
        break;
    }
}

} // namespace

// z grows downwards. Ending above the target, from z 3 to z 5, costs 1502; ending below it, from 5
// to 3, costs 3002; on the same layer the route length counts. Routes that still need a fall thus
// beat those that need a climb.
std::uint16_t MonkRouteCost(const CellPoint& from, const CellPoint& to, std::uint16_t length) {
    if (to.z > from.z) {
        return static_cast<std::uint16_t>(to.z - from.z + 1500);
    }
    if (to.z < from.z) {
        return static_cast<std::uint16_t>(from.z - to.z + 3000);
    }
    return length;
}

void MonkLayerSearch(Monk& monk) {
    for (int t = 0; t < monk.targetCount; ++t) {
        if ((monk.targets[t].flags & kMonkTargetSameLayer) != 0 && monk.targets[t].cell == monk.searchCell) {
            return;
        }
    }
    if (!StartSearch(monk)) {
        return;
    }
    bool isStart = true;
    for (PathNode node; PathNodePop(node); isStart = false) {
        monk.firstDirection = node.firstDirection;
        monk.routeLength = node.length;
        // Longer routes are dropped but equal ones go on, so a target found later at the same
        // length replaces the earlier one.
        if (node.length > monk.bestCost) {
            continue;
        }
        int reached = 0;
        CellPoint target = node.cell;
        for (int t = 0; t < monk.targetCount; ++t) {
            if ((monk.targets[t].flags & kMonkTargetSameLayer) != 0 && monk.targets[t].cell == node.cell) {
                ++reached;
                target = monk.targets[t].cell;
            }
        }
        if (reached > 0) {
            // Several targets can share a cell and all are counted off together; the test keeps
            // the unsigned count from wrapping below 0.
            monk.sameLayerCount =
                static_cast<std::uint16_t>(monk.sameLayerCount > reached ? monk.sameLayerCount - reached : 0);
            monk.chosenAction = node.firstDirection;
            monk.bestTarget = node.cell;
            monk.bestCost = MonkRouteCost(node.cell, target, node.length);
            if (monk.sameLayerCount == 0) {
                return;
            }
            continue;
        }
        if (!Expand(monk, node, isStart, false)) {
            return; // the ring is full: the best route so far stands
        }
    }
}

void MonkLevelChangeSearch(Monk& monk) {
    if (monk.MovementClass(0) == kMoveFalling || !StartSearch(monk)) {
        return;
    }
    bool isStart = true;
    for (PathNode node; PathNodePop(node); isStart = false) {
        // A walk is charged with the length of the node it starts from; its own steps are not
        // added.
        monk.routeLength = node.length;
        if (!isStart) {
            monk.firstDirection = node.firstDirection;
        }
        VerticalWalks(monk, node, isStart);
        // Cells without support are let in by Expand, get their vertical walks, and are not spread
        // from.
        if (Passes(node.movementClass) && !Expand(monk, node, isStart, true)) {
            return;
        }
    }
}

// Takes the target nearest in z on the preferred side, the later one on a tie, and with fallback
// tries the other side if that is empty. Climbing at z 4 with targets at z 2, 4 and 6 picks 4 and
// returns true, because the one at 2 is still higher. bestTarget becomes the walk cell, not the
// target's.
bool MonkCostNearest(Monk& monk, const CellPoint& walkCell, bool climbing, bool fallback) {
    // Climbing, the preferred side is at or below the walk cell (z not smaller); dropping, at or above.
    const auto preferred = [&](const CellPoint& c) { return climbing ? c.z >= walkCell.z : c.z <= walkCell.z; };
    const auto beyond = [&](const CellPoint& c) { return climbing ? c.z < walkCell.z : c.z > walkCell.z; };
    const MonkTarget* best = nullptr;
    for (int pass = 0; pass < (fallback ? 2 : 1) && best == nullptr; ++pass) {
        int bestDistance = 0;
        for (int t = 0; t < monk.targetCount; ++t) {
            const CellPoint& c = monk.targets[t].cell;
            if (preferred(c) != (pass == 0)) {
                continue;
            }
            const int distance = std::abs(c.z - walkCell.z);
            if (best == nullptr || distance <= bestDistance) {
                best = &monk.targets[t];
                bestDistance = distance;
            }
        }
    }
    if (best != nullptr) {
        const std::uint16_t cost = MonkRouteCost(walkCell, best->cell, monk.routeLength);
        if (cost < monk.bestCost) {
            monk.chosenAction = monk.firstDirection;
            monk.bestTarget = walkCell;
            monk.bestCost = cost;
        }
    }
    for (int t = 0; t < monk.targetCount; ++t) {
        if (beyond(monk.targets[t].cell)) {
            return true;
        }
    }
    return false;
}
