// The rules by which a character may leave its cell, enter a neighbour, stand, fall, hang and climb, asked
// of the current level through the cell probes; and the step resolver that turns a movement class and a
// direction into the kind of step and the cell it ends in.
#include "game/world/character_move.h"

#include "game/world/item.h"
#include "game/world/volume.h"

namespace {

// The open bit is read from the volume under a neighbour cell, the standable bit from the volume
// that refused a step.
constexpr std::uint32_t kFlagOpen = 0x40;
constexpr std::uint32_t kFlagStandable = 0x2000;
constexpr std::uint16_t kVolumeKindDropThrough = 9;
constexpr std::uint8_t kMarkerFrameBottom = 12;
// A fall passes one layer per step; no level is deeper than the grid's 16-bit layers.
constexpr int kMarkerSearchSteps = 0x7FFF;

bool In(std::uint32_t id, std::uint32_t first, std::uint32_t last) {
    return id >= first && id <= last;
}

// A null volume has no bits, so the result of a lookup that may find nothing can be passed in
// directly.
bool HasFlags(const CellQuery& query, const GameObject* volume, std::uint32_t bits) {
    return volume != nullptr && (query.VolumeFlags(*volume) & bits) != 0;
}

// The level's volumes are Volume objects; the kind word and the extra word are theirs.
const Volume* AsVolume(const GameObject* object) {
    // The category is checked before the cast, so null and objects of other categories both give
    // null.
    return object != nullptr && object->Category() == kCategoryVolume ? static_cast<const Volume*>(object) : nullptr;
}

// Looks one cell along and one down. A missing query or an empty cell there counts as not open.
bool OpenBelowNeighbour(const CellPoint& cell, std::uint8_t bits) {
    const CellQuery* query = GetCellQuery();
    return query != nullptr && HasFlags(*query, NeighbourVolume(CellStepped(cell, bits), kDirDown), kFlagOpen);
}

// Tests the step in a fixed order: the probe box, the volume in the own cell, then the target. The
// result is cleared first because callers read its flags and object after a refusal too. With
// holdInKind4 false, a kind-4 volume in the own cell is not asked whether it lets the character
// out. A null probe is allowed and is replaced by a scratch.
bool Probe(Character& character, const CellPoint& from, std::uint8_t bits, CellProbe* probe, bool holdInKind4) {
    CellProbe scratch;
    CellProbe& out = probe != nullptr ? *probe : scratch;
    out = CellProbe{};
    const CellQuery* query = GetCellQuery();
    const CellPoint target = CellStepped(from, bits);
    if (query == nullptr || !CellInProbeBox(*query, target)) {
        out.kind = kProbeOutside;
        return false;
    }
    if (GameObject* here = query->VolumeAt(from);
        here != nullptr && (holdInKind4 || !query->IsKind4(*here)) && !character.CanPassVolume(*here, bits, 0)) {
        // A refusal by the own cell reports that cell's volume, not the target's, and leaves the
        // flags cleared, so a caller must not take probe.object for something that lies ahead.
        out.kind = kProbeVolume;
        out.object = here;
        return false;
    }
    GameObject* there = query->VolumeAt(target);
    if (there == nullptr) {
        out.kind = kProbeEmpty;
        return true;
    }
    // The details are filled in before the permission is asked, so the flags can be set on a
    // refused step as well. GroundStep relies on this for flagB and DownStep for flagA.
    ProbeFillVolume(*query, *there, bits, out);
    return character.CanStandOnVolume(*there, bits, 0);
}

struct Step {
    std::uint16_t kind = 0;
    CellPoint to;
};

// While the kind is 0 no rule has answered and the later tests still run; a refused step gets 256
// at once, which shuts them out. The order is therefore the priority: kind-4 volume, edge ahead,
// support or an edge beside the target, the own cell's edge, and last a fall.
Step GroundStep(Character& c, const CellPoint& from, std::uint16_t movementClass, std::uint8_t bits) {
    CellProbe probe;
    const bool allowed = c.ProbeMove(from, bits, &probe);
    const bool sideways = bits == kDirPlusX || bits == kDirMinusY;
    const bool edgeWise = bits == kDirPlusY || bits == kDirMinusX;
    const bool ground = (movementClass & kMoveGround) != 0;
    const CellPoint target = CellStepped(from, bits);
    Step step{0, from};
    bool moving = false;
    bool overTargetEdge = false;
    if (probe.flagA != 0 && allowed) {
        step.kind = 8;
        moving = true;
    } else if (sideways && ground && probe.flagB != 0) {
        // The character takes hold from where it stands: moving stays false, so the step ends in
        // `from` although its kind is 1 or 2.
        step.kind = bits == kDirPlusX ? 1 : 2;
    } else if (allowed) {
        // With nothing to stand on, an edge of the target across the direction of travel can still
        // catch the character: -y for a move along x, +x for a move along y. Without one the kind
        // stays 0 for the tests below.
        if (c.ProbeNeighbour(target, nullptr) != 1) {
            const std::uint8_t edge = (bits == kDirPlusX || bits == kDirMinusX) ? kDirMinusY : kDirPlusX;
            if (ProbeSkinEdge(target, edge)) {
                step.kind = edge == kDirPlusX ? 1 : 2;
                moving = true;
                overTargetEdge = true;
            }
        } else {
            step.kind = 4;
            moving = true;
        }
    } else {
        step.kind = 256;
    }
    // Going out over the own cell's edge leaves the character hanging on its far side and facing
    // back, so a move toward -x gives kind 1 (+x) and one toward +y gives kind 2 (-y).
    if (step.kind == 0 && edgeWise && ProbeSkinEdge(from, bits)) {
        step.kind = bits == kDirMinusX ? 1 : 2;
        moving = true;
    }
    if (step.kind == 0 && ground && c.CanClimb(from, bits)) {
        step.kind = 16;
        moving = true;
    }
    if (step.kind == 0) {
        step.kind = 256;
    }
    if (moving && step.kind < 256) {
        step.to = target;
        // Hanging from the own cell's edge ends one layer deeper than the target: from x 5, y 5, z
        // 2 toward +y the step ends in x 5, y 6, z 3. An edge found beside the target lies in the
        // target's own layer, which is what overTargetEdge remembers.
        if (edgeWise && !overTargetEdge && (step.kind == 1 || step.kind == 2)) {
            ++step.to.z;
        }
    }
    return step;
}

// The ladder's way down and a fall differ only in what a refused step below means.
Step DownStep(Character& c, const CellPoint& from, bool fall) {
    CellProbe probe;
    const bool allowed = c.ProbeMove(from, kDirDown, &probe);
    const CellPoint below = CellStepped(from, kDirDown);
    Step step{0, from};
    // flagA is looked at before the permission, so a kind-4 volume below is entered even when the
    // plain step down is refused.
    if (probe.flagA != 0) {
        step = {8, below};
    } else if (allowed) {
        step = {static_cast<std::uint16_t>(c.ProbeNeighbour(below, nullptr) == 1 ? 4 : 16), below};
    } else if (probe.object != nullptr) {
        // A volume refused the step: a fall has then landed where it is, kind 4 with `to` left at
        // `from`, while on a ladder the way is blocked.
        step.kind = fall ? 4 : 256;
    } else {
        // Refused with no object, as at the limit of the probe box. 288 is 256 for refused plus
        // 32, the bit by which UpdateLandingMarker recognises the bottom.
        step.kind = 288;
    }
    return step;
}

// The side on which a hanging character's edge lies: +x for a bar along y, -y for a bar along x.
std::uint8_t BarAxis(std::uint16_t movementClass) {
    return movementClass == kMoveBarAlongY ? kDirPlusX : kDirMinusY;
}

std::uint16_t BarEdgeKind(std::uint16_t movementClass) {
    return movementClass == kMoveBarAlongY ? 1 : 2;
}

Step BarAlongStep(Character& c, const CellPoint& from, std::uint16_t movementClass, std::uint8_t bits) {
    CellProbe probe;
    if (!c.ProbeMove(from, bits, &probe)) {
        return {256, from};
    }
    const CellPoint to = CellStepped(from, bits);
    // The edge is tested before the kind-4 volume and the floor, so where the bar goes on the
    // character keeps hanging even if it could stand there.
    if (ProbeSkinEdge(to, BarAxis(movementClass))) {
        return {BarEdgeKind(movementClass), to};
    }
    if (probe.flagA != 0) {
        return {8, to};
    }
    return {static_cast<std::uint16_t>(c.ProbeNeighbour(to, nullptr) == 1 ? 4 : 16), to};
}

Step BarDownStep(Character& c, const CellPoint& from, std::uint16_t movementClass) {
    CellProbe probe;
    // Something to stand on right below ends the climb without a change of cell. The same call
    // fills the probe whose flagA is read further down.
    if (c.ProbeNeighbour(from, &probe) == 1) {
        return {4, from};
    }
    const CellPoint below = CellStepped(from, kDirDown);
    if (ProbeSkinEdge(below, BarAxis(movementClass))) {
        return {BarEdgeKind(movementClass), below};
    }
    if (probe.flagA != 0) {
        return {8, below};
    }
    return {static_cast<std::uint16_t>(c.ProbeNeighbour(below, nullptr) != 1 ? 16 : 4), below};
}

// Looks from the cell above toward the edge. If that way is open, the character climbs over, into
// a kind-4 volume or onto the volume beside its present cell; if a volume closes it, the character
// hangs one layer higher and the kind is the unchanged movement class.
Step BarUpStep(Character& c, const CellPoint& from, std::uint16_t movementClass) {
    const std::uint8_t m = BarAxis(movementClass);
    if (!c.ProbeMove(from, kDirUp, nullptr)) {
        return {256, from};
    }
    const CellQuery* query = GetCellQuery();
    const CellPoint above = CellStepped(from, kDirUp);
    CellProbe probe;
    if (c.ProbeMove(above, m, &probe)) {
        if (probe.object != nullptr && query != nullptr && query->IsKind4(*probe.object)) {
            return {8, CellStepped(above, m)};
        }
        const GameObject* side = NeighbourVolume(from, m);
        // The volume beside must refuse a step down into it, or it would not carry the character.
        // On a bar along y at x 5, z 2 the step ends in x 6, z 1.
        if (side != nullptr && query != nullptr && !VolumePassable(*query, *side, kDirDown)) {
            return {4, CellStepped(CellStepped(from, m), kDirUp)};
        }
        return {256, from};
    }
    if (probe.object != nullptr && probe.kind == kProbeVolume) {
        return {movementClass, above};
    }
    return {256, from};
}

// The same index means different things to different classes: 5 is down on a ladder, a fall
// ignores the index, and on a bar two of the four mean up and down, 0 and 3 along y, 1 and 2 along
// x. Kind 0 says that the class has no step for the index.
Step StepTarget(Character& c, const CellPoint& from, std::uint16_t movementClass, int index) {
    const auto bits = static_cast<std::uint8_t>(DirectionFromFacingIndex(index));
    switch (movementClass) {
    case kMoveGround:
    case kMoveLadder:
        if (index >= 0 && index <= 3) {
            return GroundStep(c, from, movementClass, bits);
        }
        if (index == 5 && movementClass == kMoveLadder) {
            return DownStep(c, from, false);
        }
        return {0, from};
    case kMoveInHole: {
        if (index > 3) {
            return {256, from};
        }
        // Judged as a step on the ground, except that an edge cannot be taken from inside a hole:
        // kinds 1 and 2 become a refusal.
        Step step = GroundStep(c, from, kMoveGround, bits);
        if (step.kind == 1 || step.kind == 2) {
            step = {256, from};
        }
        return step;
    }
    case kMoveFalling:
        return DownStep(c, from, true);
    case kMoveBarAlongY:
    case kMoveBarAlongX: {
        const bool alongY = movementClass == kMoveBarAlongY;
        if (index == (alongY ? 0 : 1)) {
            return BarUpStep(c, from, movementClass);
        }
        if (index == (alongY ? 3 : 2)) {
            return BarDownStep(c, from, movementClass);
        }
        if (alongY ? (index == 1 || index == 2) : (index == 0 || index == 3)) {
            return BarAlongStep(c, from, movementClass, bits);
        }
        return {0, from};
    }
    default:
        return {0, from};
    }
}

} // namespace

bool Character::ProbeMove(const CellPoint& from, std::uint8_t directionBits, CellProbe* probe) {
    return Probe(*this, from, directionBits, probe, true);
}

bool Character::ProbeMoveAlt(const CellPoint& from, std::uint8_t directionBits, CellProbe* probe) {
    return Probe(*this, from, directionBits, probe, false);
}

// Asked of the volume being left, while CanStandOnVolume is asked of the one being entered.
// Without a query both refuse.
bool Character::CanPassVolume(const GameObject& volume, std::uint8_t directionBits, std::uint16_t) {
    const CellQuery* query = GetCellQuery();
    return query != nullptr && VolumePassableFrom(*query, volume, directionBits);
}

bool Character::CanStandOnVolume(const GameObject& volume, std::uint8_t directionBits, std::uint16_t) {
    const CellQuery* query = GetCellQuery();
    return query != nullptr && VolumePassable(*query, volume, directionBits);
}

std::uint16_t Character::ProbeNeighbour(const CellPoint& cell, CellProbe* probe) {
    CellProbe scratch;
    CellProbe& out = probe != nullptr ? *probe : scratch;
    const std::uint16_t r = ProbeBelow(cell, &out);
    // A 1 without an object becomes 0, so a 1 from here means there is something to stand on.
    // Callers compare with 1 for that reason.
    return r == 1 && out.object == nullptr ? 0 : r;
}

// The bits decide first: kClimbAlways skips the cells, and without kClimbByCells the answer is no.
// For a player an open volume below the neighbour is enough; otherwise one of the two directions
// across the move must pass CanMoveTo.
bool Character::CanClimb(const CellPoint& cell, std::uint8_t directionBits) {
    if ((climbBits & kClimbAlways) != 0) {
        return true;
    }
    if ((climbBits & kClimbByCells) == 0) {
        return false;
    }
    if (CharacterIsPlayer(*this) && OpenBelowNeighbour(cell, directionBits)) {
        return true;
    }
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    CrossDirections(directionBits, first, second);
    return CanMoveTo(cell, first) == 1 || CanMoveTo(cell, second) == 1;
}

bool Character::ProbeBelowStep(const CellPoint& cell, std::uint8_t directionBits) {
    if (directionBits != kDirMinusY && directionBits != kDirPlusX) {
        return false;
    }
    return ProbeSkinEdge(CellStepped(CellStepped(cell, directionBits), kDirDown), directionBits);
}

// Answers 1 when the character can enter the neighbour and also go on down from there, so a 1
// stands for a way down beyond the step, not for a floor.
std::uint16_t Character::CanMoveTo(const CellPoint& cell, std::uint8_t directionBits) {
    const CellQuery* query = GetCellQuery();
    if (query == nullptr) {
        return 0;
    }
    CellProbe probe;
    std::uint16_t r = ProbeMove(cell, directionBits, &probe) ? 1 : 0;
    // A volume that refuses the step still counts as enterable when it has the standable bit.
    if (r == 0 && probe.kind == kProbeVolume && HasFlags(*query, probe.object, kFlagStandable)) {
        r = 1;
    }
    if (r != 1) {
        return r;
    }
    if (HasKind4Neighbour(cell, directionBits)) {
        return 0;
    }
    CellProbe below;
    std::uint16_t r2 = ProbeMove(CellStepped(cell, directionBits), kDirDown, &below) ? 1 : 0;
    const Volume* volume = AsVolume(below.object);
    // A drop-through volume counts as open downward although the probe refuses it. The test of
    // flagD below works the other way and closes a way the probe allows.
    if (r2 == 0 && volume != nullptr && volume->kind == kVolumeKindDropThrough) {
        r2 = 1;
    }
    if (r2 == 0 || below.flagD == 1) {
        return 0;
    }
    return r2;
}

// The ranges are tested on the resolved state, except 1504 to 1507, which are looked for in the id
// as given. In the bar ranges a facing other than 0 or 2 counts as ground. A resolved id in no
// range, such as 610, is a fall, so a new state needs a range here.
std::uint16_t Character::MovementClass(std::uint32_t state) {
    const std::uint32_t current = state == 0 ? animationId : state;
    const std::uint32_t s = CharacterResolveState(*this, current, 1);
    if (In(s, 500, 599) || In(s, 604, 608) || In(s, 616, 638)) {
        const std::uint16_t facing = StateFacing(s);
        return facing == 0 ? kMoveBarAlongY : (facing == 2 ? kMoveBarAlongX : kMoveGround);
    }
    if (In(current, 1504, 1507)) {
        return kMoveInHole;
    }
    if (In(s, 1000, 1099) || In(s, 100, 199) || In(s, 5000, 5004) || In(s, 200, 299) || In(s, 600, 603) ||
        In(s, 612, 615)) {
        return kMoveGround;
    }
    if (In(s, 400, 499) || In(s, 640, 647)) {
        return kMoveLadder;
    }
    if (In(s, 700, 799)) {
        return kMoveDying;
    }
    return kMoveFalling;
}

std::uint16_t CharacterStepTarget(Character& character, const CellPoint& from, std::uint16_t movementClass,
                                  int directionIndex, CellPoint& to) {
    const Step step = StepTarget(character, from, movementClass, directionIndex);
    // The step is complete before `to` is written, so `to` may be the same object as `from`.
    to = step.kind < 256 ? step.to : from;
    return step.kind;
}

bool CharacterEdgeTest(Character& character, const CellPoint& cell, std::uint8_t directionBits) {
    // The open volume counts here whatever the character is and whatever its climb bits say;
    // CanClimb grants it to players with kClimbByCells.
    return OpenBelowNeighbour(cell, directionBits) || character.CanClimb(cell, directionBits);
}

bool UpdateLandingMarker(Character& character) {
    Item* marker = character.marker;
    if (marker == nullptr) {
        return false;
    }
    bool hidden = true;
    CellPoint cell = character.position;
    std::uint8_t frame = 0;
    if (character.markerEnabled != 0) {
        std::uint16_t c = character.MovementClass(0);
        CellPoint last = character.position;
        bool search = (c & (kMoveBarAlongY | kMoveBarAlongX | kMoveLadder | kMoveFalling)) != 0;
        // On the ground the search runs only if the next step ahead is a fall, and it starts from
        // that step's cell. A step kind can be compared with a movement class because the kind
        // serves as the class of the step after it.
        if (c == kMoveGround) {
            CellPoint ahead;
            const std::uint16_t k =
                CharacterStepTarget(character, last, c, MoveDirectionIndex(c, CharacterFacingBit(character)), ahead);
            if (k == kMoveFalling) {
                c = k;
                last = ahead;
                search = true;
            }
        }
        if (search) {
            std::uint16_t firstKind = 0;
            std::uint16_t k = 0;
            // A fall from z 2 with a floor under z 5 gives 16 at z 3, 16 at z 4 and 4 at z 5,
            // where the loop ends. A refused step returns the cell it began in, so `last` stays
            // the deepest cell reached.
            for (int i = 0; i < kMarkerSearchSteps; ++i) {
                CellPoint next;
                k = CharacterStepTarget(character, last, c, MoveDirectionIndex(c, kDirDown), next);
                if (i == 0) {
                    firstKind = k;
                }
                last = next;
                c = k;
                if ((k & kMoveFalling) == 0) {
                    break;
                }
            }
            // A first step of kind 1 or 2 catches an edge instead of falling, and an end no deeper
            // than the character is no landing; both leave the marker hidden.
            if (firstKind != 1 && firstKind != 2 && last.z > character.position.z) {
                cell = last;
                if ((k & 32) != 0) {
                    hidden = false;
                    frame = kMarkerFrameBottom;
                } else if ((k & 8) != 0) {
                    const CellQuery* query = GetCellQuery();
                    const GameObject* volume = query != nullptr ? query->VolumeAt(last) : nullptr;
                    const Volume* v = AsVolume(volume);
                    // A non-null v was found through the query, so the query needs no test of its
                    // own here.
                    if (v != nullptr && query->IsKind4(*volume)) {
                        hidden = false;
                        frame = static_cast<std::uint8_t>(v->GetExtraWord());
                        --cell.z;
                    }
                } else {
                    hidden = false;
                }
            }
        }
    }
    if (hidden) {
        // A hidden marker goes along with the character, so a move of the character counts as a
        // change even while nothing is shown.
        cell = character.position;
        frame = 0;
    }
    const bool wasHidden = (marker->flags & kImageHidden) != 0;
    if (wasHidden == hidden && marker->cell == cell) {
        return false;
    }
    marker->SetHidden(hidden ? 1 : 0, 0);
    marker->SetCell(cell);
    marker->spriteFrame = frame;
    marker->QueueNetState(3, 1);
    return true;
}
