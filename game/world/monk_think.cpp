/*
 * Works out one action mask per Monk for a play step and hands it to the installed storeMask hook.
 * MonkThink first settles what needs no search (an animation playing out, a decision still held, a
 * caught or falling Monk), then tries hunting, the drawn path and wandering, in that order. The
 * stages talk through the Monk's fields: FindTargets must fill the targets before FindRoute reads
 * them, the chosen move ends up in chosenAction, and Decide turns that into the mask. barMemory
 * and lastMovementClass carry the heading from one think to the next.
 */
#include "game/world/monk_think.h"

#include <bit>

#include "game/world/anim_sequence.h"
#include "game/world/character_list.h"
#include "game/world/character_move.h"
#include "game/world/level.h"
#include "game/world/monk.h"
#include "game/world/monk_path.h"
#include "game/world/player.h"
#include "game/world/world.h"
#include "game/world/world_characters.h"

namespace {

MonkHooks gHooks;

constexpr std::uint16_t kFirstSpawnId = 100;
// An order in its own right: it sets the no-action bit, unlike a mask of 0, which names no action.
constexpr std::uint32_t kStandStill = 1u << kMonkActionNone;

bool In(std::uint32_t id, std::uint32_t first, std::uint32_t last) {
    return id >= first && id <= last;
}

// The current keyframe lets no action through (an animation that must play out).
bool FrameTakesNoAction(const Monk& monk) {
    const AnimSequence* sequence = monk.sequence;
    if (sequence == nullptr || sequence->keyframeCount == 0) {
        return false;
    }
    // The index is read as signed and clamped: with 4 keyframes, 0xFFFF becomes -1 and uses
    // keyframe 0, while 7 uses keyframe 3.
    const int count = sequence->keyframeCount;
    const int at = static_cast<std::int16_t>(monk.frameIndex);
    return sequence->keyframes[at < 0 ? 0 : (at >= count ? count - 1 : at)].actions == 0;
}

bool Hanging(std::uint16_t movementClass) {
    return movementClass == kMoveBarAlongY || movementClass == kMoveBarAlongX;
}

void FindTargets(Monk& monk) {
    monk.targetCount = monk.sameLayerCount = monk.otherLayerCount = 0;
    World* world = GetWorld();
    if (world == nullptr || world->actors == nullptr) {
        return;
    }
    for (int i = 0; i < world->actors->count; ++i) {
        Character* c = world->actors->Get(i);
        if (c == nullptr || !CharacterIsPlayer(*c)) {
            continue;
        }
        if (PlayerIsMonkTarget(*c) && MonkCanSee(monk, c->position, monk.searchCell) &&
            monk.targetCount < kMonkMaxTargets) {
            MonkTarget& t = monk.targets[monk.targetCount++];
            t.character = c->id;
            t.cell = c->position;
            t.flags = c->position.z == monk.searchCell.z ? kMonkTargetSameLayer : 0;
            ++(t.flags != 0 ? monk.sameLayerCount : monk.otherLayerCount);
            if (monk.canBreak != 0) {
                monk.moveBounded = 0;
            }
        }
        // Done for each player, seen or not, so a search starts without a route. With no players
        // both counts stay 0 and FindRoute never reads bestCost.
        monk.chosenAction = kMonkActionNone;
        monk.bestCost = kMonkNoRoute;
        monk.bestTarget = monk.searchCell;
    }
}

bool FindRoute(Monk& monk) {
    if (monk.sameLayerCount > 0) {
        MonkLayerSearch(monk);
        if (monk.bestCost < kMonkNoRoute) {
            return true;
        }
        // A player on this layer may be reachable only by a climb or drop, so its record is handed
        // to the other search. One unreachable player here raises otherLayerCount from 0 to 1,
        // which lets that search run.
        for (int t = 0; t < monk.targetCount; ++t) {
            if ((monk.targets[t].flags & kMonkTargetSameLayer) != 0) {
                monk.targets[t].flags = kMonkTargetOtherLayer;
                ++monk.otherLayerCount;
            }
        }
    }
    if (monk.otherLayerCount > 0) {
        MonkLevelChangeSearch(monk);
        return monk.bestCost < kMonkNoRoute;
    }
    return false;
}

std::uint8_t BarMemoryOfStep(std::uint16_t kind, std::uint8_t w) {
    if ((kind == kStepEdgePlusX && w == kDirPlusX) || (kind == kStepEdgeMinusY && w == kDirMinusY)) {
        return kDirUp;
    }
    if ((kind == kStepEdgePlusX && w == kDirMinusX) || (kind == kStepEdgeMinusY && w == kDirPlusY)) {
        return kDirDown;
    }
    return w;
}

// 1 when the drawn path decides this think.
bool PathRule(Monk& monk) {
    const PathCell* cell = MonkFindPathCell(monk, monk.searchCell);
    // A Monk already following keeps its heading across cells without a path mark; one that is not
    // can start only on a marked cell.
    if (cell == nullptr && monk.huntState != kMonkFollowingPath) {
        return false;
    }
    monk.huntState = kMonkFollowingPath;
    const std::uint16_t movementClass = monk.MovementClass(0);
    const bool hanging = Hanging(movementClass);
    const std::uint8_t r = hanging ? monk.barMemory : CharacterFacingBit(monk);
    std::uint8_t w = r;
    if (cell != nullptr) {
        if (cell->directions == 0) {
            monk.chosenAction = kMonkActionNone;
            return true;
        }
        w = cell->directions;
        if (!hanging) {
            w = static_cast<std::uint8_t>(w & ~(kDirUp | kDirDown));
            if (w == 0) {
                w = r;
            }
        }
        // Turning back is the last resort. Facing +x, marks of +x and -x leave +x; a lone -x
        // leaves nothing, so the cell's own marks are restored and the Monk turns round. If
        // several directions remain, it keeps its heading.
        w = static_cast<std::uint8_t>(w & ~OppositeDirection(r));
        if (w == 0) {
            w = cell->directions;
        } else if (std::popcount(static_cast<unsigned>(w)) > 1) {
            w = r;
        }
        if (hanging) {
            monk.barMemory = w;
        }
    }
    // Happens to a hanging Monk with empty bar memory, which has no heading to fall back on.
    if (w == 0) {
        monk.chosenAction = kMonkActionNone;
        return true;
    }
    const int index = MoveDirectionIndex(movementClass, w);
    CellPoint destination;
    if (hanging) {
        destination = CellStepped(monk.searchCell, w);
    } else {
        const std::uint16_t kind = CharacterStepTarget(monk, monk.position, movementClass, index, destination);
        if (kind == kStepEdgePlusX || kind == kStepEdgeMinusY) {
            // Once the Monk hangs, its heading is read from barMemory and not from its facing, so
            // it has to be set as it goes over the edge.
            monk.barMemory = BarMemoryOfStep(kind, w);
        }
    }
    if (!MonkWithinMoveRange(monk, destination)) {
        return false;
    }
    monk.chosenAction = static_cast<std::uint16_t>(index);
    return true;
}

// Facings: 0 +x, 1 +y, 2 -y, 3 -x.
constexpr std::uint16_t kTurnFirst[4] = {2, 0, 3, 1};
// Together with kTurnFirst this tries one side, ahead, the other side, then back. Facing +x (0),
// the order is 2, 0, 1, 3: -y, +x, +y, -x.
constexpr std::uint16_t kTurnNext[4] = {1, 3, 0, 2};

void Wander(Monk& monk) {
    const std::uint16_t c = monk.MovementClass(0);
    const bool hanging = Hanging(c);
    std::uint16_t f = CharacterGetFacing(monk, 0) & 3;
    if (!hanging) {
        // Coming down off a bar, the Monk takes its facing from the kind of bar it last wandered
        // on.
        if (monk.barMemory == kDirDown) {
            if ((monk.lastMovementClass & kMoveBarAlongY) != 0) {
                f = 3;
            } else if ((monk.lastMovementClass & kMoveBarAlongX) != 0) {
                f = 1;
            }
        }
    } else if (monk.barMemory == 0) {
        monk.barMemory = kDirUp;
    }
    if (monk.stuckCounter != 0) {
        // Opposite facings add up to 3, so this swaps 0 with 3 and 1 with 2.
        f = static_cast<std::uint16_t>(3 - f);
        monk.barMemory = OppositeDirection(monk.barMemory);
    }
    const std::uint8_t facingBit = FacingToDirectionBit(f);
    int index[4];
    std::uint16_t kind[4];
    bool anyStopped = false;
    for (std::uint16_t d = 0; d < 4; ++d) {
        std::uint8_t wanted = FacingToDirectionBit(d);
        // On a bar, ahead and behind mean along the bar. With facing +x and bar memory up, slot 0
        // asks for up and slot 3 for down, while slots 1 and 2 keep +y and -y.
        if (hanging && wanted == facingBit) {
            wanted = monk.barMemory;
        } else if (hanging && wanted == OppositeDirection(facingBit)) {
            wanted = OppositeDirection(monk.barMemory);
        }
        index[d] = MoveDirectionIndex(c, wanted);
        CellPoint to;
        kind[d] = CharacterStepTarget(monk, monk.searchCell, c, index[d], to);
        // The edge of the allowed range counts as a wall, so the turn choice below steers along
        // it.
        if (kind[d] < kStepBlocked && !MonkWithinMoveRange(monk, to)) {
            kind[d] = kStepBlocked;
        }
        anyStopped = anyStopped || kind[d] == kStepBlocked || kind[d] == kStepUnsupported;
    }
    monk.lastMovementClass = c;
    // In the open the Monk goes straight on; the turn order matters only beside something that
    // stops it.
    if (!anyStopped) {
        monk.chosenAction = static_cast<std::uint16_t>(index[f]);
        return;
    }
    // On foot the side is tried before straight ahead, which keeps the Monk following a wall; on a
    // bar it tries ahead first.
    if (!hanging) {
        f = kTurnFirst[f];
    }
    std::uint16_t d = f;
    do {
        if (kind[d] != kStepBlocked && kind[d] != kStepUnsupported) {
            monk.chosenAction = static_cast<std::uint16_t>(index[d]);
            // The same pairing as BarMemoryOfStep, by action index, and only when the Monk is not
            // already on that kind of bar.
            if (kind[d] == kStepEdgePlusX && (c & kMoveBarAlongY) == 0) {
                monk.barMemory = index[d] == 0 ? kDirUp : (index[d] == 3 ? kDirDown : monk.barMemory);
            } else if (kind[d] == kStepEdgeMinusY && (c & kMoveBarAlongX) == 0) {
                monk.barMemory = index[d] == 1 ? kDirDown : (index[d] == 2 ? kDirUp : monk.barMemory);
            }
            return;
        }
        d = kTurnNext[d];
    } while (d != f);
}

std::uint32_t Decide(Monk& monk) {
    const std::uint32_t mask = 1u << monk.chosenAction;
    monk.lastMask = mask;
    monk.lastDecidedCell = monk.position;
    monk.waitCounter = 0;
    monk.stuckCounter = 0;
    return mask;
}

} // namespace

const MonkHooks& GetMonkHooks() {
    return gHooks;
}

void SetMonkHooks(const MonkHooks& hooks) {
    gHooks = hooks;
}

void ResetMonkHooks() {
    gHooks = MonkHooks{};
}

std::uint32_t MonkThink(Monk& monk) {
    const std::uint32_t state = CharacterResolveState(monk, 0, 1);
    const bool falling = In(state, 300, 399);
    // Home is where the Monk first stands after its spawn fall, not where it was placed. Until
    // then firstThink keeps it standing still below.
    if (monk.firstThink != 0 && !falling && state != 805) {
        monk.firstThink = 0;
        monk.home = monk.position;
    }
    monk.searchCell = monk.position;
    if (FrameTakesNoAction(monk)) {
        // A full counter means the first think after the animation opens up decides afresh and
        // does not repeat the old mask.
        monk.waitCounter = kMonkHoldDecision;
        return 0;
    }
    const bool inHole = In(monk.animationId, 1504, 1507);
    // On an unchanged cell the last mask is repeated until the counter reaches kMonkHoldDecision;
    // a new cell ends the hold at once. In a hole a last mask of 0 skips the hold, so the hole
    // clock is checked on each think.
    if (monk.lastDecidedCell == monk.position && (!inHole || monk.lastMask != 0)) {
        ++monk.waitCounter;
        if (monk.waitCounter < kMonkHoldDecision) {
            return monk.lastMask;
        }
    }
    const bool caught = In(state, 1100, 1199) || In(state, 1200, 1207) || In(state, 700, 799);
    if (caught || monk.firstThink != 0 || falling) {
        monk.chosenAction = kMonkActionNone;
        return Decide(monk);
    }
    if (In(monk.animationId, 1500, 1515)) {
        // In a hole only the waiting states think, and only once the hole has held the Monk long enough.
        if (!inHole || monk.clock <= AiGetHoleWait()) {
            monk.lastMask = 0;
            return 0;
        }
        // Routes start from the cell above the hole, while Decide still records the real position
        // for the hold.
        monk.searchCell = CellStepped(monk.position, kDirUp);
    }
    monk.climbBits = AiGetClimbBits();
    FindTargets(monk);
    if (FindRoute(monk)) {
        // Clears what wandering remembered, so a later Wander does not turn by a bar left before
        // the hunt.
        monk.barMemory = kDirUp;
        monk.lastMovementClass = 0;
        monk.huntState = kMonkHunting;
    } else if (!PathRule(monk)) {
        monk.huntState = kMonkWandering;
        Wander(monk);
    }
    return Decide(monk);
}

void DriveMonks(AiSettings& settings, PlayerControlMap* controlMap) {
    World* world = GetWorld();
    const bool thinking = settings.thinkSwitch == 1;
    const bool justStopped = !thinking && settings.previousSwitch == 1;
    // Stored before the early return, so the switch-off is noticed once: going from 1 to 0, the
    // first call orders standing still and the second does nothing.
    settings.previousSwitch = settings.thinkSwitch;
    if (world == nullptr || world->actors == nullptr || (!thinking && !justStopped)) {
        return;
    }
    const std::uint16_t inspected = gHooks.inspectedMonk();
    for (int i = 0; i < world->actors->count; ++i) {
        Character* c = world->actors->Get(i);
        Monk* monk = c != nullptr ? MonkOf(*c) : nullptr;
        if (monk == nullptr || monk->id == inspected) {
            continue;
        }
        gHooks.storeMask(controlMap, *monk, thinking ? MonkThink(*monk) : kStandStill);
    }
}

void WorldSpawnMonks(World& world) {
    if (world.level == nullptr || world.level->characters == nullptr) {
        return;
    }
    CharacterList& stored = *world.level->characters;
    CellPoint cell = kUnsetCell;
    std::uint32_t animation = 100;
    std::uint16_t id = kFirstSpawnId;
    std::uint16_t nextId = kFirstSpawnId;
    for (int i = 0; i < stored.count; ++i) {
        Character* source = stored.Get(i);
        if (source == nullptr) {
            continue;
        }
        // The editor keeps only Monks here; anything else takes the last Monk's place and id.
        if (CharacterIsMonk(*source)) {
            cell = source->position;
            animation = source->startAnimation;
            // The id is used up before cloning, so a failed clone leaves a gap and later Monks
            // keep their ids.
            id = nextId++;
        }
        Character* copy = source->Clone();
        if (copy == nullptr) {
            continue;
        }
        if (Monk* monk = MonkOf(*copy)) {
            MonkUpdateLook(*monk);
        }
        CharacterPlace(*copy, cell, animation, id);
        WorldAddCharacter(world, copy);
    }
}

void InstallMonkThinking() {
    InstallMonks();
    // Starts from the hooks already installed, so the other view hooks survive.
    WorldViewHooks view = GetWorldViewHooks();
    view.spawnMonks = [](World& world) { WorldSpawnMonks(world); };
    SetWorldViewHooks(view);
}
