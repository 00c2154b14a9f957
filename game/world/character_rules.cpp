/*
 * Chooses the animation state a character enters next, from its actions, from the cell a move
 * leads to, or from its surroundings while it stands still; 0 means no change.
 * InstallCharacterBehaviour hooks these three entries into the character rules. Many states are a
 * base number plus the facing 0 to 3, so 100 + f runs and 1000 + f stands. Rules are asked in a
 * fixed order, and mostly the first non-zero answer wins. Some also act while answering: they
 * announce deaths, set a Monk's counters or lift a pause, so asking twice is not the same as
 * asking once.
 */
#include "game/world/character_rules.h"

#include <cstdio>

#include "game/world/area_effects.h"
#include "game/world/character.h"
#include "game/world/character_fates.h"
#include "game/world/character_move.h"
#include "game/world/character_roles.h"
#include "game/world/character_states.h"
#include "game/world/image_element.h"
#include "game/world/item.h"
#include "game/world/volume.h"
#include "game/world/world.h"
#include "game/world/world_hooks.h"

namespace {

// Bits of the character's ruleLatch, which keep a held button from acting again. An empty action
// mask clears both.
constexpr std::uint8_t kLatchVolume = 1;
constexpr std::uint8_t kLatchReset = 2;
constexpr std::uint16_t kMonkHuntPath = 3;
constexpr std::uint16_t kMonkWander = 2;
constexpr std::uint16_t kMonkBarWait = 30;

// Direction actions in the order they are tested: bits 0-3 give d 0, 2, 1, 3.
constexpr std::uint16_t kDirectionOfBit[4] = {0, 2, 1, 3};

std::uint16_t Facing(const Character& c) {
    return CharacterGetFacing(c, 0);
}

std::uint8_t Bit(std::uint16_t d) {
    return FacingToDirectionBit(d);
}

bool IsMonk(const Character& c) {
    return CharacterIsMonk(c);
}

// d against f: 1 against 2, 3 against 0, and the other way round.
bool Opposite(std::uint16_t d, std::uint16_t f) {
    return (d == 1 && f == 2) || (d == 2 && f == 1) || (d == 3 && f == 0) || (d == 0 && f == 3);
}

// A non-zero answer counts with or without an object, so the limit of the grid also passes as
// something below. Callers that must tell the two apart look at the probe.
bool Below(const CellPoint& cell, CellProbe* probe = nullptr) {
    return ProbeBelow(cell, probe) != 0;
}

void MonkStopsFollowingPath(Character& c) {
    // Other hunt states, and characters without Monk data, stay as they are.
    if (MonkData* monk = MonkDataOf(c); monk != nullptr && monk->HuntState() == kMonkHuntPath) {
        monk->SetHuntState(kMonkWander);
    }
}

void LiftPause(Character& c) {
    if (ImageElementIsPaused(c) != 0) {
        c.flags = static_cast<std::uint16_t>(c.flags & ~kImagePaused);
    }
}

// The special cases of running on toward d: 0 means none applies, which CharacterDirectionAction
// turns into the plain run 100 + d and CharacterStateForMove into a question to its next rules.
std::uint32_t RunRule(Character& c, const CellPoint& position, std::uint16_t d) {
    const std::uint8_t m = Bit(d);
    CellProbe probe;
    const bool allowed = c.ProbeMove(position, m, &probe);
    // Comes before the permission, because a bar ahead can be taken even when the step itself is
    // refused.
    if (probe.flagB != 0) {
        return 500 + d;
    }
    if (probe.flagA != 0 || !allowed) {
        return 0;
    }
    const CellPoint target = CellStepped(position, m);
    // Over a drop, a character leaving by its own cell's +y or -x edge hangs on to it facing back:
    // toward +y gives 506, which is 504 with facing 2, and toward -x gives 504 with facing 0.
    if (c.ProbeMove(target, kDirDown, nullptr) && (m == kDirPlusY || m == kDirMinusX) && ProbeSkinEdge(position, m)) {
        // A Monk stops at the edge instead of climbing down onto another Monk, who may be in the
        // next cell or in the one below it.
        if (IsMonk(c) && (RuleCharacterAt(target, kCharacterMonk) != nullptr ||
                          RuleCharacterAt(CellBelow(target), kCharacterMonk) != nullptr)) {
            return 1000 + d;
        }
        return m == kDirPlusY ? 506 : 504;
    }
    return 0;
}

// Asks the step resolver about the climb up: index 0 along y and index 1 along x are the ones it
// answers with BarUpStep. 516 + f means the way up is closed, 0 that it is free.
std::uint32_t BarEndRule(Character& c) {
    const std::uint16_t f = Facing(c);
    const std::uint16_t movementClass = f == 0 ? kMoveBarAlongY : kMoveBarAlongX;
    CellPoint to;
    const std::uint16_t kind =
        CharacterStepTarget(c, c.position, movementClass, movementClass == kMoveBarAlongY ? 0 : 1, to);
    if (kind >= kStepBlocked) {
        return 516 + f;
    }
    if (IsMonk(c) && RuleCharacterAt(to, kCharacterMonk) != nullptr) {
        return 516 + f;
    }
    return 0;
}

std::uint32_t BarDropRule(Character& c) {
    const std::uint16_t f = Facing(c);
    CellProbe probe;
    // With nothing below, the drop is left to the caller by a 0, except that a Monk will not climb
    // down onto another Monk.
    if (!Below(c.position, &probe)) {
        return IsMonk(c) && RuleCharacterAt(CellBelow(c.position), kCharacterMonk) != nullptr ? 516 + f : 0;
    }
    // Something is below but it is no object, so there is nothing to stand on.
    if (probe.object == nullptr) {
        return 0;
    }
    if (MonkData* monk = MonkDataOf(c)) {
        monk->SetWaitCounter(kMonkBarWait);
    }
    // The character steps off facing away from the bar: facing 2 becomes 1 and facing 0 becomes 3.
    return f == 2 ? 1001 : 1003;
}

std::uint32_t BarTurnRule(Character& c, std::uint16_t d) {
    // A turn back from a turn: each of these states has one direction that undoes it.
    struct TurnBack {
        std::uint32_t from;
        std::uint16_t d;
        std::uint32_t to;
    };
    static constexpr TurnBack kTurnBacks[] = {{508, 2, 512}, {510, 3, 514}, {512, 1, 508}, {514, 0, 510}};
    // Asked before the cells, so a turn can be undone whatever lies around: in 508, direction 2
    // gives 512 at once.
    const std::uint32_t s = CharacterResolveState(c, 0, 1);
    for (const TurnBack& t : kTurnBacks) {
        if (s == t.from && d == t.d) {
            return t.to;
        }
    }
    const std::uint8_t m = Bit(d);
    CellProbe probe;
    if (!c.ProbeMove(c.position, m, &probe)) {
        return 0;
    }
    const CellPoint t = CellStepped(c.position, m);
    const std::uint16_t f = Facing(c);
    // Picks the column for the side turned to. With facing 0, d 1 takes the first and d 2 the
    // second; with the other facing, d 3 takes the first and d 0 the second. An edge there thus
    // gives 508, 512, 514 or 510.
    const bool first = f == 0 ? d == 1 : d != 0;
    struct Pair {
        std::uint32_t facing0[2];
        std::uint32_t other[2];
    };
    auto pick = [&](const Pair& p) { return f == 0 ? p.facing0[first ? 0 : 1] : p.other[first ? 0 : 1]; };
    // The order is the priority: a further edge to hang on, a kind-4 volume, nothing below, the
    // limit of the grid below, and last a floor. The grid's limit has to be tested before the
    // floor because Below accepts both.
    if (ProbeSkinEdge(t, CharacterFacingBit(c))) {
        return pick({{508, 512}, {514, 510}});
    }
    if (probe.flagA != 0) {
        return pick({{5437, 5438}, {5439, 5436}});
    }
    CellProbe below;
    if (!Below(t, &below)) {
        return pick({{5420, 5424}, {5426, 5422}});
    }
    if (below.kind == kProbeOutside) {
        return pick({{5444, 5448}, {5450, 5446}});
    }
    return pick({{5428, 5432}, {5434, 5430}});
}

// Looks at the cell in direction d and takes the first that fits: more ladder, a floor to step on,
// a ledge beside the cell, the own cell's edge, and otherwise a plain departure, 5528 + d. A
// refused step gives 0.
std::uint32_t LadderRule(Character& c, std::uint16_t d) {
    const std::uint8_t m = Bit(d);
    CellProbe probe;
    if (!c.ProbeMove(c.position, m, &probe)) {
        return 0;
    }
    std::uint32_t state = 0;
    const CellPoint t = CellStepped(c.position, m);
    if (probe.flagA != 0) {
        state = 400 + d;
    } else if (Below(t)) {
        state = 5524 + d;
    } else if (const std::uint32_t ledge = CharacterLedgeRule(c, t); ledge != 0) {
        state = ledge;
    } else if ((m == kDirPlusY || m == kDirMinusX) && ProbeSkinEdge(c.position, m)) {
        state = m == kDirPlusY ? 506 : 504;
    } else {
        state = 5528 + d;
    }
    // The state already playing is reported as no change, which lets CharacterDirectionAction try
    // its own answer next.
    return state == c.animationId ? 0 : state;
}

std::uint32_t HoleExitRule(Character& c) {
    if (!c.ProbeMove(c.position, kDirUp, nullptr)) {
        return 0;
    }
    const CellPoint above = CellAbove(c.position);
    // The character comes out into the cell above, so nobody may be standing in it.
    if (RuleCharacterAt(above, 0) != nullptr) {
        return 0;
    }
    const std::uint16_t f = Facing(c);
    // A kind-4 volume ahead of the upper cell puts the character straight on it with 404 + f;
    // otherwise it stands.
    return GetKind4VolumeAt(CellStepped(above, Bit(f))) != nullptr ? 404 + f : 1000 + f;
}

// The exit rule of a move: a refused or exiting step, or a ladder met on the way.
std::uint32_t ExitRule(Character& c, std::uint8_t bits) {
    const std::uint16_t f = Facing(c);
    CellPoint from = c.position;
    std::uint8_t step = bits;
    const std::uint8_t vertical = bits & (kDirUp | kDirDown);
    const std::uint8_t horizontal = bits & static_cast<std::uint8_t>(~(kDirUp | kDirDown));
    // A move with both parts is tested from the cell its vertical part leads to: up and +x from x
    // 5, z 2 asks about the step from x 5, z 1 to x 6, z 1.
    if (vertical != 0 && horizontal != 0) {
        from = CellStepped(from, vertical);
        step = horizontal;
    }
    CellProbe probe;
    const bool allowed = c.ProbeMove(from, step, &probe);
    // Only a player on a level move can take a hub exit. The target is stored in the world before
    // the state is returned, and a negative target lets the remaining rules run.
    if (CharacterIsPlayer(c) && probe.flagC != 0 && vertical == 0 && probe.object != nullptr) {
        auto* volume = static_cast<Volume*>(probe.object);
        const int target = VolumeHubTarget(*volume);
        if (target >= 0) {
            if (World* world = GetWorld()) {
                WorldSetHubTarget(*world, target);
            }
            if ((c.statusFlags & kStatusAlternateForm) != 0) {
                if (PlayerData* player = PlayerDataOf(c)) {
                    // The timed action is saved while the present state is still the current one;
                    // the state returned next replaces it.
                    player->SaveTimedAction();
                }
                return 1412 + f;
            }
            return 900 + f;
        }
    }
    if (!allowed && (CharacterStateIn100To199(c) || CharacterStateIn400To403(c))) {
        MonkStopsFollowingPath(c);
        // 204 + f is a stop at the limit of the grid, 200 + f one at a volume.
        // CharacterStateForMove treats this whole range as a move that did not happen.
        return probe.kind == kProbeOutside ? 204 + f : 200 + f;
    }
    if (probe.flagA != 0 && (CharacterStateIn1000To1099(c) || CharacterStateIn100To199(c) ||
                             CharacterStateIn300To399(c) || CharacterStateIs805(c))) {
        return 400 + f;
    }
    return 0;
}

std::uint32_t CellRule(Character& c, std::uint8_t bits) {
    const std::uint16_t f = Facing(c);
    const CellPoint t = CellStepped(c.position, bits);
    if (CharacterIsPlayer(c)) {
        if (CharacterList* actors = RuleActors()) {
            const CellPoint below = CellBelow(t);
            // Walks the whole list instead of using a lookup by cell, so that if one Monk below
            // the target gives no answer, another in the same cell is still asked.
            for (int i = 0; i < actors->count; ++i) {
                Character* other = actors->Get(i);
                if (other != nullptr && other != &c && CharacterIsMonk(*other) && other->position == below) {
                    if (const std::uint32_t s = CharacterLandingRule(c, *other); s != 0) {
                        return s;
                    }
                }
            }
        }
    }
    if (const std::uint32_t s = CharacterHoleRules(c, t); s != 0) {
        return s;
    }
    const bool falling = CharacterStateIn300To399(c) || CharacterStateIs805(c);
    if (CharacterStateIn100To199(c)) {
        // A runner goes on over a floor. Without one it takes a ledge, then falls if
        // CharacterEdgeTest allows it, and otherwise stops at the edge.
        if (Below(t)) {
            return 0;
        }
        if (const std::uint32_t s = CharacterLedgeRule(c, t); s != 0) {
            return s;
        }
        if (CharacterEdgeTest(c, c.position, bits)) {
            return 300 + f;
        }
        MonkStopsFollowingPath(c);
        return 204 + f;
    }
    if (!falling) {
        CellProbe probe;
        // Of the characters that neither run nor fall, only one climbing down a bar matters here,
        // and the cell asked about is its present one, not the target.
        if (!CharacterStateIn504To506(c) || !Below(c.position, &probe)) {
            return 0;
        }
        if (probe.kind == kProbeOutside) {
            // The character leaves the bar turned round, as in BarDropRule: facing 2 gives 712 + 1
            // and facing 0 gives 712 + 3. The announced state must be the one returned.
            const std::uint32_t death = f == 2 ? 713 : 715;
            c.AnnounceDeath(death, nullptr);
            return death;
        }
        return f == 2 ? 1001 : 1003;
    }
    CellProbe probe;
    // A fall goes on while nothing is below the cell it reaches. The limit of the grid there is a
    // death, anything else a landing.
    if (!Below(t, &probe)) {
        return 0;
    }
    if (probe.kind == kProbeOutside) {
        c.AnnounceDeath(712 + f, nullptr);
        return 712 + f;
    }
    return 1000 + f;
}

// Looks from the cell the move reaches toward the facing. A flagB there means the bar goes on and
// nothing changes; without it a climb down turns into a fall.
std::uint32_t BarRule(Character& c, std::uint8_t bits) {
    const std::uint16_t f = Facing(c);
    const CellPoint t = CellStepped(c.position, bits);
    CellProbe probe;
    const bool allowed = c.ProbeMove(t, CharacterFacingBit(c), &probe);
    if (probe.flagB != 0) {
        return 0;
    }
    if (CharacterStateIn504To506(c)) {
        return 300 + f;
    }
    if (CharacterStateIn500To502(c)) {
        // At the top of a climb a closed way leaves the character hanging. An open one lets it
        // over, onto a kind-4 volume or onto its feet.
        if (!allowed) {
            return 516 + f;
        }
        return probe.flagA != 0 ? 404 + f : 1000 + f;
    }
    return 0;
}

void StartLevelIfWaiting() {
    World* world = GetWorld();
    if (world == nullptr || world->level == nullptr || world->level->rulesFlag != 0) {
        return;
    }
    // The flag is set before the hook runs, so the level clock starts once for as long as the flag
    // stays set.
    world->level->rulesFlag = 1;
    GetCharacterRuleHooks().startLevelClock();
}

void ResetLevelFor(Character& c) {
    World* world = GetWorld();
    if (world == nullptr) {
        return;
    }
    char text[96];
    std::snprintf(text, sizeof text, "%s reset the level.", RulePlayerName(c));
    GetCharacterRuleHooks().netSendText(text, 0);
    // The reset is not carried out here: the command is left in the world for the play step to
    // pick up. A text longer than 95 characters is cut by snprintf.
    world->playCommand = '2';
    world->commandArgument = 0;
}

// Inventory choice and the co-operative reset; a state when the player's item use holds it.
std::uint32_t PlayerControls(Character& c, std::uint32_t mask) {
    if (PlayerData* player = PlayerDataOf(c)) {
        // The lowest slot asked for wins and ends the loop, so the next-slot action counts only
        // when no slot was named.
        for (std::uint16_t slot = 1; slot <= kInventorySlots; ++slot) {
            if ((mask & (kActionSlot1 << (slot - 1))) != 0) {
                player->SelectNext(slot);
                break;
            }
            if (slot == kInventorySlots && (mask & kActionNextSlot) != 0) {
                player->SelectNext(17);
            }
        }
    }
    // The latch lets a held button ask once, and releasing it rearms the request. Outside a
    // network game, or in a versus game, nothing is asked and the latch stays clear.
    if ((mask & kActionResetLevel) == 0) {
        c.ruleLatch = static_cast<std::uint8_t>(c.ruleLatch & ~kLatchReset);
    } else if ((c.ruleLatch & kLatchReset) == 0 && RuleNetworkGame() && !RuleVersusGame()) {
        c.ruleLatch |= kLatchReset;
        ResetLevelFor(c);
    }
    return CharacterStateIn1300To1399(c) ? 1304 + Facing(c) : 0;
}

// Later actions overwrite the state chosen by earlier ones, even with 0, so the order from
// direction to self-destruct is a priority. What an earlier rule has already done to the character
// is not taken back.
std::uint32_t Step(Character& c, std::uint32_t mask) {
    if (CharacterStateIs800(c)) {
        if (mask == 0) {
            c.ruleLatch = 0;
            return 0;
        }
        // The first real action starts the level and leaves the entry state. The idle action alone
        // does not, and goes on to the rules below.
        if ((mask & kActionIdle) == 0) {
            StartLevelIfWaiting();
            return CharacterLeaveEntryState(c);
        }
    }
    if (mask == 0) {
        c.ruleLatch = 0;
        return 0;
    }
    if (CharacterIsPlayer(c)) {
        if (const std::uint32_t s = PlayerControls(c, mask); s != 0) {
            return s;
        }
    }
    const bool blocked = (c.statusFlags & kStatusNoLives) != 0;
    if ((mask & kActionsVolume) != 0) {
        // One press gives one volume action. The latch is set only by an action that returned a
        // state, so a held button is tried again until one does.
        if (blocked || (c.ruleLatch & kLatchVolume) != 0) {
            return 0;
        }
        const std::uint32_t s = CharacterVolumeAction(c, Facing(c), mask);
        if (s != 0) {
            c.ruleLatch |= kLatchVolume;
        }
        return s;
    }
    c.ruleLatch = static_cast<std::uint8_t>(c.ruleLatch & ~kLatchVolume);
    std::uint32_t state = 0;
    bool direction = false;
    // The lowest direction bit wins when several are held: bits 1 and 2 together give d 2.
    for (int bit = 0; bit < 4; ++bit) {
        if ((mask & (1u << bit)) != 0) {
            state = CharacterDirectionAction(c, kDirectionOfBit[bit]);
            direction = true;
            break;
        }
    }
    // The idle action counts only without a direction, or it would end a run that is being held.
    if (!direction && (mask & kActionIdle) != 0) {
        state = CharacterIdleAction(c);
    }
    if ((mask & kActionLadderDrop) != 0) {
        state = CharacterLadderDropAction(c);
    }
    if (CharacterIsPlayer(c)) {
        if (!blocked) {
            if ((mask & kActionExchange) != 0) {
                state = PlayerExchangeCarriedItem(c);
            } else if ((mask & kActionUse) != 0) {
                state = PlayerTriggerVolumeAhead(c) ? 0 : PlayerUseCarriedItem(c);
            }
            if ((mask & kActionBomb) != 0) {
                state = PlayerPlaceBomb(c);
            }
        }
        // Stands outside the test of `blocked`, so a player without lives can still use it.
        if ((mask & kActionSelfDestruct) != 0) {
            state = PlayerSelfDestruct(c);
        }
    }
    return state;
}

} // namespace

std::uint32_t CharacterBehaviourStep(Character& character, std::uint32_t actionMask) {
    const std::uint32_t state = Step(character, actionMask);
    // Asking for the state already playing is no change.
    return state == character.animationId ? 0 : state;
}

// Refused downward, the character stands; over a kind-4 volume it gets 301, over an open cell 805.
// 1001 and 301 are fixed, whatever the facing was before.
std::uint32_t CharacterLeaveEntryState(Character& c) {
    CellProbe probe;
    if (!c.ProbeMove(c.position, kDirDown, &probe)) {
        return 1001;
    }
    return probe.flagA != 0 ? 301 : 805;
}

std::uint32_t CharacterDirectionAction(Character& c, std::uint16_t d) {
    const std::uint16_t f = Facing(c);
    const bool hangingStill = CharacterStateIn500To502(c);
    const bool hangingMoving =
        CharacterStateIn504To506(c) || CharacterStateIn516To518(c) || CharacterStateIn520To522(c);
    // Moving on in the direction faced. A character hanging still keeps its state and has just its
    // pause lifted when the way up is free, while one in another hanging state is put into the
    // climb 500 + f.
    if (d == f) {
        if (CharacterStateIn1000To1099(c)) {
            const std::uint32_t s = RunRule(c, c.position, d);
            return s != 0 ? s : 100 + d;
        }
        if ((d == 0 || d == 2) && (hangingStill || hangingMoving)) {
            const std::uint32_t s = BarEndRule(c);
            if (hangingStill) {
                if (s == 0) {
                    LiftPause(c);
                }
                return s;
            }
            return s != 0 ? s : 500 + f;
        }
        if (CharacterStateIn404To407(c)) {
            return LadderRule(c, d);
        }
        if (CharacterStateIn1504To1507(c)) {
            return HoleExitRule(c);
        }
        return 0;
    }
    if (CharacterStateIn1504To1507(c)) {
        return 1504 + d;
    }
    // A standing character first turns toward d and can run on a later request; a running one
    // changes direction without stopping.
    if (CharacterStateIn1000To1099(c)) {
        return 1000 + d;
    }
    if (CharacterStateIn100To199(c)) {
        const std::uint32_t s = RunRule(c, c.position, d);
        return s != 0 ? s : 100 + d;
    }
    std::uint32_t state = 0;
    // Away from the bar means down. If BarDropRule finds no floor, a climb down already under way
    // goes on and the other hanging states start one: state 500 with d 3 becomes 504.
    if ((d == 1 || d == 3) && Opposite(d, f)) {
        if (CharacterStateIn504To506(c)) {
            state = BarDropRule(c);
            if (state == 0) {
                LiftPause(c);
            }
        } else if (hangingStill || CharacterStateIn516To518(c) || CharacterStateIn520To522(c)) {
            state = BarDropRule(c);
            if (state == 0) {
                state = 504 + f;
            }
        }
    }
    // The two directions along the bar: 1 and 2 for facing 0, 0 and 3 for facing 2. The states of
    // a turn are let in too, so that the turn can be reversed.
    if (state == 0 && ((f == 2 && (d == 0 || d == 3)) || (f == 0 && (d == 2 || d == 1))) &&
        (hangingStill || hangingMoving || CharacterStateIn508To514(c))) {
        state = BarTurnRule(c, d);
    }
    if (state == 0) {
        if (CharacterOnLadder(c)) {
            state = LadderRule(c, d);
            // With no way off behind it, the character turns round on the ladder.
            if (state == 0 && Opposite(d, f)) {
                state = 400 + d;
            }
        } else if (CharacterStateIn404To407(c)) {
            state = 404 + d;
        }
    }
    return state;
}

// Takes a moving state to its resting one with the same facing: 102 gives 1002, 500 gives 516 and
// 506 gives 522. States without such a partner give 0.
std::uint32_t CharacterIdleAction(Character& c) {
    const std::uint16_t f = Facing(c);
    if (CharacterStateIn100To199(c)) {
        return 1000 + f;
    }
    if (CharacterStateIn500To502(c)) {
        return 516 + f;
    }
    if (CharacterStateIn504To506(c)) {
        return 520 + f;
    }
    if (CharacterOnLadder(c)) {
        return 404 + f;
    }
    return 0;
}

std::uint32_t CharacterLadderDropAction(Character& c) {
    // Letting go makes sense only with nothing below, and the limit of the grid counts as
    // something.
    if ((CharacterOnLadder(c) || CharacterStateIn404To407(c)) && !Below(c.position)) {
        return 5536 + Facing(c);
    }
    return 0;
}

// Chooses the side to act on, then the state that acts there. Once a side is chosen the answer is
// non-zero even if nothing can be broken, so the attempt also sets the volume latch in Step. The
// result is 0 only when no side was given.
std::uint32_t CharacterVolumeAction(Character& c, std::uint16_t facing, std::uint32_t mask) {
    const bool hanging = CharacterHanging(c);
    int e = -1;
    // A side named by its own action beats the one ahead. When several are named, the order of the
    // tests decides.
    if (!hanging) {
        if ((mask & kActionVolumeMinusY) != 0) {
            e = 2;
        } else if ((mask & kActionVolumePlusY) != 0) {
            e = 1;
        } else if ((mask & kActionVolumePlusX) != 0) {
            e = 0;
        } else if ((mask & kActionVolumeMinusX) != 0) {
            e = 3;
        } else if ((mask & kActionVolumeAhead) != 0) {
            e = facing;
        }
    } else if (facing == 0) {
        if ((mask & kActionVolumeAhead) != 0) {
            e = (mask & kActionMinusY) != 0 ? 2 : ((mask & kActionPlusY) != 0 ? 1 : -1);
        } else {
            e = (mask & kActionVolumeMinusY) != 0 ? 2 : ((mask & kActionVolumePlusY) != 0 ? 1 : -1);
        }
    } else if (facing == 2) {
        if ((mask & kActionVolumeAhead) != 0) {
            e = (mask & kActionPlusX) != 0 ? 0 : ((mask & kActionMinusX) != 0 ? 3 : -1);
        } else {
            e = (mask & kActionVolumePlusX) != 0 ? 0 : ((mask & kActionVolumeMinusX) != 0 ? 3 : -1);
        }
    }
    if (e < 0) {
        return 0;
    }
    const auto ue = static_cast<std::uint32_t>(e);
    const std::uint8_t m = Bit(static_cast<std::uint16_t>(e));
    const CellPoint t = CellStepped(c.position, m);
    const bool ladder = CharacterOnLadder(c) || CharacterStateIn404To407(c);
    bool breakable = false;
    // The volume acted on lies under the cell beside the character, and that cell must be
    // enterable and without a Monk. ProbeMoveAlt is used because a kind-4 volume in the own cell
    // must not hold the action back.
    if (c.ProbeMoveAlt(c.position, m, nullptr) && RuleCharacterAt(t, kCharacterMonk) == nullptr) {
        const GameObject* volume = GetPassableNeighbour(t, kDirDown);
        const CellQuery* query = GetCellQuery();
        breakable = volume != nullptr && query != nullptr && (query->VolumeFlags(*volume) & kVolumePlainBlock) != 0;
    }
    if (breakable) {
        if (ladder) {
            return 640 + ue;
        }
        if (!hanging) {
            return 600 + ue;
        }
        return facing == 0 ? (e == 1 ? 604 : 608) : (e == 0 ? 626 : 630);
    }
    // The same choice of ladder, ground and bar as above, for a side that cannot be broken. For e
    // 2 the pairs are 642 and 646 on a ladder, 602 and 614 on the ground.
    if (ladder) {
        return 644 + ue;
    }
    if (!hanging) {
        return 612 + ue;
    }
    return facing == 0 ? (e == 1 ? 616 : 620) : (e == 0 ? 634 : 638);
}

std::uint32_t CharacterLedgeRule(Character& c, const CellPoint& t) {
    const std::uint16_t f = Facing(c);
    const bool running = CharacterStateIn100To199(c);
    if (running || CharacterStateIn400To499(c)) {
        // A runner or climber catches an edge across its way: -y for the facings along x, +x for
        // those along y. These are the cross edges GroundStep tests at its target.
        const std::uint8_t direction = (f == 0 || f == 3) ? kDirMinusY : kDirPlusX;
        if (ProbeSkinEdge(t, direction)) {
            return running ? 5456 + f : 5460 + f;
        }
        return 0;
    }
    if (CharacterStateIn300To399(c)) {
        // A falling character catches only an edge it faces, and only with facing 0 or 2, since
        // hanging states exist for these two; 0 marks the others.
        const std::uint8_t direction = f == 0 ? kDirPlusX : (f == 2 ? kDirMinusY : 0);
        return direction != 0 && ProbeSkinEdge(t, direction) ? 516 + f : 0;
    }
    return 0;
}

// The run rule comes first because it may turn a step into a climb that the exit rule would
// refuse, and the bar rule last, for climbers nothing else has stopped.
std::uint32_t CharacterStateForMove(Character& c, std::uint8_t bits) {
    std::uint32_t state = 0;
    if (CharacterStateIn100To199(c)) {
        state = RunRule(c, c.position, Facing(c));
    }
    if (state == 0) {
        state = ExitRule(c, bits);
    }
    if (state == 0) {
        state = CellRule(c, bits);
    }
    if (state == 0 && (CharacterStateIn500To502(c) || CharacterStateIn504To506(c))) {
        state = BarRule(c, bits);
    }
    // Items in the target cell override the state found so far. A refused move, 200 to 299, does
    // not reach the cell, and a character without lives picks up nothing.
    if ((c.statusFlags & kStatusNoLives) == 0 && !(state >= 200 && state <= 299)) {
        if (const std::uint32_t touched = CharacterTouchItems(c, CellStepped(c.position, bits)); touched != 0) {
            state = touched;
        }
    }
    return state;
}

// The order is the priority: a player gone from a network game, then being buried, then a meeting,
// and last the loss of the floor.
std::uint32_t CharacterStateWhenIdle(Character& c) {
    if (RuleNetworkGame() && CharacterIsPlayer(c)) {
        if (const std::uint32_t s = CharacterLeftGameRule(c); s != 0) {
            return s;
        }
    }
    if (const std::uint32_t s = CharacterBuriedRule(c); s != 0) {
        return s;
    }
    if (const std::uint32_t s = CharacterMeetingRule(c); s != 0) {
        return s;
    }
    if (CharacterStateIn1000To1099(c) && c.animationId != 5412 && c.animationId != 5414) {
        CellProbe probe;
        // The limit of the grid counts as open here, so a character standing on nothing but the
        // limit falls too. A Monk in the cell below carries the character.
        const bool allowed = c.ProbeMove(c.position, kDirDown, &probe) || probe.kind == kProbeOutside;
        if (allowed && RuleCharacterAt(CellBelow(c.position), kCharacterMonk) == nullptr) {
            return 300 + Facing(c);
        }
    }
    return 0;
}

std::uint32_t CharacterLadderCommand(Character& c) {
    return LadderRule(c, Facing(c));
}

// Each hook set is read, changed and written back, so the entries not named here keep their
// present values. Assigning a fresh set instead would drop what others had installed.
void InstallCharacterBehaviour() {
    CharacterRules rules = GetCharacterRules();
    rules.stateForMove = [](Character& c, std::uint8_t bits) { return CharacterStateForMove(c, bits); };
    rules.stateWhenIdle = [](Character& c) { return CharacterStateWhenIdle(c); };
    rules.stateForActions = [](Character& c, std::uint32_t mask) { return CharacterBehaviourStep(c, mask); };
    rules.ladderRule = [](Character& c) { return CharacterLadderCommand(c); };
    rules.deathEnd = [](Character& c) { return CharacterDeathEnd(c); };
    rules.levelCompleted = [](Character& c) { CharacterLevelCompleted(c); };
    SetCharacterRules(rules);
    InstallAreaEffects();
    ItemHooks items = GetItemHooks();
    items.giveBack = [](std::uint16_t id, Item& item) {
        // The owner is looked up by id at the time of the call. If it is gone or has no player
        // data, the bomb goes to nobody.
        if (Character* owner = RuleCharacterById(id)) {
            if (PlayerData* player = PlayerDataOf(*owner)) {
                player->RefillBomb(item);
            }
        }
    };
    items.characterVariant = [](std::uint16_t id, std::int8_t& variant) {
        Character* owner = RuleCharacterById(id);
        if (owner == nullptr) {
            // With no owner the variant is left untouched, and false tells the item so.
            return false;
        }
        variant = static_cast<std::int8_t>(owner->GetSpriteVariant());
        return true;
    };
    SetItemHooks(items);
    WorldHooks hooks = GetWorldHooks();
    hooks.characterStep = [](const PlayerControlMap* map) { CharacterStep(map); };
    SetWorldHooks(hooks);
}
