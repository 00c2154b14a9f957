/*
 * Decides what happens when a character shares a cell with another character, an item or a closed
 * volume, and runs the play step that updates the whole list. A rule returns the state the
 * character it was asked about should start, 0 for none; a state for the other party goes out
 * through ImposeState, and sounds, counts and removals happen at once. CharacterStep first updates
 * everyone, then puts the list in order, then lets ResolveMeetings undo Monks' moves that collide,
 * and only then handles counters and landing markers. Updates and touched items can change the
 * lists, so loops walk snapshots and check that an entry is still listed.
 */
#include "game/world/character_fates.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/core/random.h"
#include "engine/display/geometry.h"
#include "game/world/area_effects.h"
#include "game/world/character.h"
#include "game/world/character_list.h"
#include "game/world/character_move.h"
#include "game/world/character_roles.h"
#include "game/world/character_rules.h"
#include "game/world/character_states.h"
#include "game/world/image_element.h"
#include "game/world/item_kinds.h"
#include "game/world/item_list.h"
#include "game/world/level.h"
#include "game/world/sound_emitter.h"
#include "game/world/volume.h"
#include "game/world/volume_skin.h"
#include "game/world/world.h"
#include "game/world/world_hooks.h"

namespace {

CharacterRuleHooks gHooks;

// Stands in for kVolumePlainBlock while a kItemKindUses item lies on the volume; SwapVolumeBits
// exchanges the two.
constexpr std::uint32_t kVolumeTrap = 0x40000;
constexpr std::uint16_t kEventSignal = 8;
constexpr std::uint16_t kEventSoundSignal = 6;
constexpr std::uint32_t kSoundGrumble = 4200;
constexpr std::uint16_t kStepCounterWrap = 675;
constexpr std::uint16_t kCountersEvery = 30;
constexpr std::uint16_t kLivesMax = 99;
constexpr std::uint8_t kBombCooldownTicks = 10;
constexpr std::uint16_t kTimedActionTicks = 150;
// The smaller order is drawn first within a cell, so 200 ends up beneath 202. Both are temporary:
// CharacterDeathEnd gives the character an order from its id again.
constexpr std::uint8_t kDrawUnder = 200;
constexpr std::uint8_t kDrawOver = 202;
constexpr std::uint16_t kHoleLabel = 30;

std::uint16_t Facing(const Character& c) {
    return CharacterGetFacing(c, 0);
}

// The refined class also answers values past the header's kStateClass constants: 10 and 11 are
// tested below, and both lead to the 1504 states of a Monk in a hole.
std::uint16_t Class(Character& c) {
    return c.RefinedStateClass(0);
}

bool Standing(Character& c) {
    return CharacterStateIn1000To1099(c);
}

bool StandingRunningOrHeld(Character& c) {
    return Standing(c) || CharacterStateIn100To199(c) || CharacterStateIn1508To1511(c);
}

void Signal(Character& c, std::uint32_t sound) {
    c.HandleEvent(kEventSignal, sound);
}

bool Simulating() {
    return GetWorldHooks().simulating() != 0;
}

// The items of a cell as they lie now; taking one may change the list.
std::vector<Item*> ItemsIn(const CellPoint& cell) {
    std::vector<Item*> out;
    World* world = GetWorld();
    if (world != nullptr && world->items != nullptr) {
        for (int i = 0; i < world->items->count; ++i) {
            Item* item = world->items->Get(i);
            if (item != nullptr && item->cell == cell) {
                out.push_back(item);
            }
        }
    }
    return out;
}

// Looks the pointer up in the current list. A loop over a snapshot asks this before it uses an
// entry, because handling an earlier item may have removed this one.
bool StillItem(const Item* item) {
    World* world = GetWorld();
    return world != nullptr && world->items != nullptr && ItemListIndexOf(*world->items, item) >= 0;
}

// Updates, deaths and imposed states may change the list during a walk. Loops that run such code
// also ask RuleIsActor before they use a pointer from here.
std::vector<Character*> ActorsSnapshot() {
    std::vector<Character*> out;
    if (CharacterList* actors = RuleActors()) {
        for (int i = 0; i < actors->count; ++i) {
            out.push_back(actors->Get(i));
        }
    }
    return out;
}

WorldPlayer* RosterEntryOf(const Character& c) {
    World* world = GetWorld();
    if (world == nullptr) {
        return nullptr;
    }
    for (WorldPlayer* entry : world->players) {
        if (entry != nullptr && entry->number == c.id) {
            return entry;
        }
    }
    return nullptr;
}

// A real change of cell clears meetingChecked, so that ResolveMeetings looks at the character
// again in this step; staying in the same cell leaves the mark as it was.
void MoveInto(Character& c, const CellPoint& cell) {
    if (c.position != cell) {
        CharacterSetPosition(c, cell);
        c.meetingChecked = 0;
    }
}

// Linked items and bombs are told by kind, pickup items by type id, and the cast follows from that
// test. RemoveCharacter repeats the same split when it clears owners, so a new item class with an
// owner has to be added in both places.
std::uint16_t OwnerOf(Item& item) {
    if (item.kind == kItemKindLinked) {
        return static_cast<LinkedItem&>(item).character;
    }
    if (item.kind == kItemKindBomb) {
        return static_cast<Bomb&>(item).owner;
    }
    if (item.TypeId() == kTypeItem173) {
        return static_cast<PickupItem&>(item).owner;
    }
    return kNoCharacter;
}

// The facing is taken from the state that is about to start, not from the Monk's present one.
// Facings 0 and 2 put the Monk on top of the player, 1 and 3 put the player on top.
void SetDrawOrder(Character& monk, Character& player, std::uint32_t state) {
    const std::uint16_t f = CharacterGetFacing(monk, state);
    const bool under = f == 0 || f == 2;
    player.drawOrder = under ? kDrawUnder : kDrawOver;
    monk.drawOrder = under ? kDrawOver : kDrawUnder;
}

Item* CreateInCell(const CellPoint& cell, std::uint16_t kind, std::uint32_t animation) {
    World* world = GetWorld();
    return world != nullptr ? WorldCreateItem(*world, cell, kind, kItemNoArgument, 0, animation, 0) : nullptr;
}

// A blocked volume under the cell swaps its breakable bit for the trap bit, or back.
void SwapVolumeBits(const CellPoint& cell, std::uint32_t from, std::uint32_t to) {
    // Nothing happens unless the volume below carries the from bit, so a swap back is harmless
    // when the first swap never took place.
    if (Volume* volume = RuleVolumeAt(CellBelow(cell)); volume != nullptr && (volume->volumeFlags & from) != 0) {
        volume->volumeFlags = (volume->volumeFlags & ~from) | to;
    }
}

// The selected bombs' pattern: a slot outside 1-6 counts as 1, so it never indexes past the counts.
std::uint16_t SlotPattern(std::uint16_t slot) {
    return slot >= 1 && slot <= kInventorySlots ? slot : 1;
}

// Carries out the item's effect on the spot and answers the state the character must start, or 0
// when it keeps its present one. Facing is read once at the top, before anything moves or is
// removed.
std::uint32_t TouchItem(Character& c, Item& item) {
    const std::uint16_t f = Facing(c);
    const bool player = CharacterIsPlayer(c);
    switch (item.kind) {
    case kItemKindGold: {
        if (!player) {
            return 0;
        }
        World* world = GetWorld();
        ItemRemove(item);
        c.gold = static_cast<std::uint16_t>(c.gold + 1);
        // Starts at 1 so that without a level the touch counts as ordinary gold; only a level
        // whose remaining count has reached 0 raises event 18.
        std::uint16_t left = 1;
        if (world != nullptr && world->level != nullptr) {
            LevelTakeGold(*world->level, -1);
            left = world->level->remainingGold;
        }
        if (left == 0) {
            c.HandleEvent(18, 25100);
        } else {
            Signal(c, 25300);
        }
        return 0;
    }
    case 8:
        if (StandingRunningOrHeld(c) && item.IsTakeable() != 0) {
            ItemRemove(item);
            MoveInto(c, item.cell);
            return 1200 + f;
        }
        return 0;
    case 11:
        if (!player) {
            return 0;
        }
        // In a versus game only the character that touched the item gains the life; otherwise
        // every player does.
        if (RuleVersusGame()) {
            GiveLives(c, 1);
        } else {
            GiveLivesToAllPlayers(1);
        }
        ItemRemove(item);
        Signal(c, 7340);
        return 0;
    case kItemKindUses:
        // Animation 1401 is the one PlayerUseCarriedItem lays the item with, so a kItemKindUses
        // item lying in another animation does nothing here.
        if (StandingRunningOrHeld(c) && item.animationId == 1401) {
            Character* owner = RuleCharacterById(OwnerOf(item));
            ItemRemove(item);
            MoveInto(c, item.cell);
            c.AnnounceDeath(8000, owner);
            // Undoes the swap made when the item was laid: the volume below gets its plain block
            // bit back.
            SwapVolumeBits(item.cell, kVolumeTrap, kVolumePlainBlock);
            return 704 + f;
        }
        return 0;
    case kItemKindBomb: {
        PlayerData* data = player ? PlayerDataOf(c) : nullptr;
        if (data == nullptr) {
            return 0;
        }
        auto& bomb = static_cast<Bomb&>(item);
        if (bomb.IsTakeable() != 0) {
            const std::uint16_t pattern = BombPattern(bomb);
            const std::uint8_t held = data->ItemCount(pattern);
            // A full slot leaves the bomb lying and makes no sound. Below the limit the grade is
            // added and the sum capped, so with one place left a bomb of grade 3 still adds only
            // 1.
            if (held < kInventoryMax) {
                const int sum = std::min<int>(held + bomb.grade, kInventoryMax);
                data->SetItemCount(pattern, static_cast<std::uint8_t>(sum), 1);
                data->SetRefillFlag(1);
                // Respawn answering 0 means the item does not come back, and only then is it taken
                // off the list; otherwise it stays there to return.
                if (bomb.Respawn() == 0) {
                    ItemRemove(bomb);
                }
                Signal(c, 7100);
            }
            return 0;
        }
        // A bomb that can't be taken and isn't waiting to return blocks the way in network games,
        // but only on the character's own level: it gets state 200 + f, as a Monk put back on the
        // ground does.
        if (RuleNetworkGame() && bomb.IsRespawning() == 0 && bomb.cell.z == c.position.z) {
            return 200 + f;
        }
        return 0;
    }
    case kItemKindLinked: {
        Character* owner = RuleCharacterById(OwnerOf(item));
        // A character already in a dying state is passed over, so one death is not announced
        // twice. The cause announced here is the death state itself, not a separate code such as
        // 8000.
        if (!CharacterStateIn700To799(c) && c.CanBeHurtBy(owner) && static_cast<LinkedItem&>(item).toggle != 0) {
            MoveInto(c, item.cell);
            c.AnnounceDeath(704 + f, owner);
            return 704 + f;
        }
        return 0;
    }
    case 20:
        if (player) {
            ItemRemove(item);
            Signal(c, 8900);
        }
        return 0;
    default:
        return 0;
    }
}

} // namespace

const CharacterRuleHooks& GetCharacterRuleHooks() {
    return gHooks;
}

void SetCharacterRuleHooks(const CharacterRuleHooks& hooks) {
    gHooks = hooks;
}

void ResetCharacterRuleHooks() {
    gHooks = CharacterRuleHooks{};
}

// The kind is tested first and the cast second, so a character whose class lacks the player data
// gives null even if its kind says player. Callers use that null as their test for a Monk.
PlayerData* PlayerDataOf(Character& character) {
    return CharacterIsPlayer(character) ? dynamic_cast<PlayerData*>(&character) : nullptr;
}

MonkData* MonkDataOf(Character& character) {
    return CharacterIsMonk(character) ? dynamic_cast<MonkData*>(&character) : nullptr;
}

// Picks a state for each side from the two refined classes. The side that stepped, named by mode,
// gets its state as the return value, and the other side's is imposed here. A ground Monk facing 1
// that meets a falling player gives Monk 1101 and player 740; facing 0 it gives 1104 and 745.
std::uint32_t MonkMeetsPlayer(Character& monk, Character& player, std::uint16_t mode) {
    const std::uint16_t mf = Facing(monk);
    // Under the item 19 effect the meeting turns round: the Monk gets 704 plus its facing and the
    // player is left alone, whichever of them stepped.
    if ((player.statusFlags & kStatusItem19) != 0) {
        if (mode == kMeetPlayerStepped) {
            ImposeState(monk, 704 + mf);
            return 0;
        }
        return 704 + mf;
    }
    const std::uint16_t mc = Class(monk);
    const std::uint16_t pc = Class(player);
    std::uint32_t monkState = 0;
    std::uint32_t playerState = 0;
    const bool across = mf == 1 || mf == 3;
    if ((mc == 2 || mc == 10) && (pc == 2 || pc == 3 || pc == 5)) {
        monkState = across ? 1100 + mf : 1104 + mf;
        playerState = across ? 740 : 745;
    } else if (mc == 3 && pc == 3) {
        // Two falling characters do not hurt each other. The one that stepped is turned back in
        // its transition, and both states stay 0, so nothing is announced or imposed.
        Character& stepped = mode == kMeetMonkStepped ? monk : player;
        if (stepped.IsTransitionState(0)) {
            GameObjectReverseDirection(stepped);
        }
    } else if (mc == 4 && (pc == 4 || pc == 5)) {
        playerState = 728 + Facing(player);
    } else if (mc == 5 && pc >= 2 && pc <= 5) {
        playerState = 720 + mf;
    }
    // The death is announced before either state is started, while both characters are still in
    // the states they met in.
    if (playerState != 0) {
        player.AnnounceDeath(playerState, nullptr);
    }
    if (monkState != 0 || playerState != 0) {
        SetDrawOrder(monk, player, monkState != 0 ? monkState : playerState);
    }
    if (mode == kMeetMonkStepped) {
        if (playerState != 0) {
            ImposeState(player, playerState);
        }
        return monkState;
    }
    if (monkState != 0) {
        ImposeState(monk, monkState);
    }
    return playerState;
}

// Compares the drawn rectangles, each moved by its character's screen offset. The tests are
// strict, so edges that only touch do not count: a right edge at 40 and a left edge at 40 give
// false.
bool CharactersOverlap(Character& a, Character& b) {
    if (a.id == b.id) {
        return false;
    }
    Rect16 ra;
    Rect16 rb;
    ImageElementGetRect(a, ra);
    ImageElementGetRect(b, rb);
    const auto shift = [](Rect16& r, const Character& c) {
        r.left = static_cast<std::int16_t>(r.left + c.screenOffsetX);
        r.right = static_cast<std::int16_t>(r.right + c.screenOffsetX);
        r.top = static_cast<std::int16_t>(r.top + c.screenOffsetY);
        r.bottom = static_cast<std::int16_t>(r.bottom + c.screenOffsetY);
    };
    shift(ra, a);
    shift(rb, b);
    return ra.left < rb.right && rb.left < ra.right && ra.top < rb.bottom && rb.top < ra.bottom;
}

// The state a character takes when its step is undone, by its class: ground 200, falling 1000,
// ladder 404, bar 500, hole 1504, each plus the facing. A Monk on a ladder facing 1 gets 405. 0
// means its present state goes on, which is also the answer when the other one is dying.
std::uint32_t CharacterReleasedState(Character& c, Character* other) {
    if (other != nullptr && CharacterStateIn700To799(*other)) {
        return 0;
    }
    // A transition normally takes the facing of the state it leads to; those from 5420 to 5450
    // take it from their own id.
    const std::uint16_t f =
        CharacterAnimationIn(c, 0, 5420, 5450) ? Facing(c) : CharacterGetFacing(c, CharacterResolveState(c, 0, 1));
    std::uint32_t state = 0;
    switch (Class(c)) {
    case 2:
        state = 200 + f;
        break;
    case 3:
        state = 1000 + f;
        break;
    case 4:
        state = 404 + f;
        break;
    case 5:
        state = 500 + f;
        break;
    case 10:
    case 11:
        state = 1504 + f;
        break;
    default:
        return 0;
    }
    // Reached only when a state was found, so a release that changes nothing does not count
    // towards being stuck.
    if (MonkData* monk = MonkDataOf(c)) {
        monk->AddStuck();
    }
    return state;
}

// Finds the first character that keeps this Monk from settling in its new cell. sameCell means the
// cell is lost: a settled Monk stands there, or a colliding character swapped cells with this one.
// leaving means an unsettled Monk came from that cell and might still be put back into it, so the
// answer has to wait.
Character* FindMeeting(Character& monk, CharacterList& list, bool& sameCell, bool& leaving) {
    sameCell = false;
    leaving = false;
    for (int i = 0; i < list.count; ++i) {
        Character* other = list.Get(i);
        if (other == nullptr || other == &monk) {
            continue;
        }
        if (CharacterIsMonk(*other)) {
            if (other->meetingChecked != 0 && other->position == monk.position) {
                sameCell = true;
                return other;
            }
            if (other->meetingChecked == 0 && other->previousPosition == monk.position) {
                leaving = true;
                return other;
            }
        }
        if (other->CanCollide() && other->meetingChecked == 0 && other->previousPosition == monk.position &&
            other->position == monk.previousPosition && other->position != other->previousPosition) {
            sameCell = true;
            return other;
        }
    }
    return nullptr;
}

// Settles Monks round by round until a round settles nobody. If A enters the cell B left and B's
// new cell is free, A waits, B settles, and A settles after it. Each repeated round marks at least
// one Monk, so the loop ends.
void ResolveMeetings(CharacterList& list) {
    const auto putBack = [](Character& monk, Character* other) {
        // The position is written directly, without regard to the list's order, which is why the
        // order is checked at the end. Marking the Monk as settled makes it an obstacle for anyone
        // who moved into the cell it returns to.
        monk.position = monk.previousPosition;
        const std::uint32_t state = CharacterReleasedState(monk, other);
        if (state != 0) {
            monk.SetAnimation(state, 0, kAnimForward, 0);
        }
        // This happens after the Monk's own update, which alone queues its state: without a record here the
        // others' copies would walk on in the cell it left until its animation next changes.
        monk.QueueNetState(3, 0);
        monk.meetingChecked = 1;
    };
    for (bool marked = true; marked;) {
        marked = false;
        for (int i = 0; i < list.count; ++i) {
            Character* monk = list.Get(i);
            if (monk == nullptr || !CharacterIsMonk(*monk) || monk->meetingChecked != 0) {
                continue;
            }
            bool sameCell = false;
            bool leaving = false;
            Character* other = FindMeeting(*monk, list, sameCell, leaving);
            if (other == nullptr) {
                monk->meetingChecked = 1;
                marked = true;
            } else if (sameCell) {
                // Only a Monk is handed on, so the test for a dying opponent in
                // CharacterReleasedState doesn't apply when the Monk swapped cells with a player.
                putBack(*monk, CharacterIsMonk(*other) ? other : nullptr);
                marked = true;
            }
        }
    }
    // Monks still unmarked are waiting for one another, for instance two that swapped cells. No
    // order of settling would free them, so all go back.
    for (int i = 0; i < list.count; ++i) {
        Character* monk = list.Get(i);
        if (monk != nullptr && CharacterIsMonk(*monk) && monk->meetingChecked == 0) {
            putBack(*monk, nullptr);
        }
    }
    // One misplaced entry is enough to sort the whole list, so the search stops there.
    for (int i = 0; i < list.count; ++i) {
        if (CharacterListIsOutOfOrder(list, i, *list.Get(i))) {
            CharacterListSortByPosition(list);
            break;
        }
    }
}

// Meets c with everyone else in its cell. When several meetings give c a state the last one wins,
// while states for the others are imposed as they come up.
std::uint32_t CharacterMeetingRule(Character& c) {
    std::uint32_t answer = 0;
    for (Character* other : ActorsSnapshot()) {
        if (other == &c || !RuleIsActor(other) || other->position != c.position) {
            continue;
        }
        const bool cMonk = CharacterIsMonk(c);
        const bool oMonk = CharacterIsMonk(*other);
        if (cMonk && oMonk) {
            continue;
        }
        if (!cMonk && !oMonk) {
            if (!CharactersOverlap(c, *other) || !c.CanCollide() || !other->CanCollide()) {
                continue;
            }
            const bool cEffect = (c.statusFlags & kStatusItem19) != 0;
            const bool oEffect = (other->statusFlags & kStatusItem19) != 0;
            // Two players hurt each other only when exactly one has the item 19 effect; that one
            // is the killer. With both or neither, they pass through each other.
            if (cEffect == oEffect) {
                continue;
            }
            Character& victim = cEffect ? *other : c;
            Character& killer = cEffect ? c : *other;
            if (CharacterStateIn900To903(victim)) {
                continue;
            }
            victim.AnnounceDeath(8010, &killer);
            const std::uint32_t state = 704 + Facing(victim);
            if (&victim == &c) {
                answer = state;
            } else {
                ImposeState(victim, state);
            }
            continue;
        }
        Character& monk = cMonk ? c : *other;
        Character& player = cMonk ? *other : c;
        if (player.CanCollide() && CharactersOverlap(monk, player)) {
            const std::uint32_t s = MonkMeetsPlayer(monk, player, cMonk ? kMeetMonkStepped : kMeetPlayerStepped);
            if (s != 0) {
                answer = s;
            }
        }
    }
    return answer;
}

std::uint32_t CharacterBuriedRule(Character& c) {
    if (CharacterStateIn700To799(c) || (c.statusFlags & kStatusInRefill) != 0) {
        return 0;
    }
    const std::uint16_t f = Facing(c);
    const bool monkInHole = CharacterIsMonk(c) && CharacterStateIn1504To1507(c);
    const Volume* volume = RuleVolumeAt(c.position);
    // A volume that is neither open nor held open has closed on the character. A non-zero pass
    // mask spares players and Monks, except a Monk that is still in the hole states 1504 to 1507.
    if (volume != nullptr && (volume->volumeFlags & (kVolumeHeldOpen | kVolumeOpen)) == 0) {
        const bool spared = volume->passMask != 0 && (CharacterIsPlayer(c) || (CharacterIsMonk(c) && !monkInHole));
        if (!spared) {
            c.AnnounceDeath(700, nullptr);
            return 700 + f;
        }
    }
    if (volume != nullptr && (volume->volumeFlags & kVolumeOpen) != 0) {
        return 0;
    }
    // Reached with no volume in the cell, or with one that is held open without the open bit. A
    // Monk in state 1505 then stands up in 1001.
    return monkInHole ? 1000 + f : 0;
}

// Once the 704 state runs, the dying test answers 0, so the message goes out once and not on every
// step. A long name is cut to fit the buffer.
std::uint32_t CharacterLeftGameRule(Character& c) {
    if (gHooks.playerPresent(c.id) || CharacterStateIn700To799(c)) {
        return 0;
    }
    char text[96];
    std::snprintf(text, sizeof text, "%s has left the game.", RulePlayerName(c));
    gHooks.netSendText(text, 0);
    return 704 + Facing(c);
}

// An answer of 0 does not mean nothing happened: a player on the ground keeps its state, yet the
// Monk below is still set back to 1504 from states 1508 to 1515. A falling player, or one in 504
// to 506, lands in 1000 plus its facing.
std::uint32_t CharacterLandingRule(Character& player, Character& monk) {
    if (Class(monk) != 10) {
        return 0;
    }
    std::uint32_t state = 0;
    const std::uint16_t pc = Class(player);
    if (pc == 3 || (pc == 5 && CharacterStateIn504To506(player))) {
        state = 1000 + Facing(player);
    } else if (pc != 2) {
        return 0;
    }
    if (CharacterStateIn1508To1515(monk)) {
        ImposeState(monk, 1504 + Facing(monk));
    }
    return state;
}

// Applies to Monks and to players in the alternate form. While falling, the character is caught by
// an open volume below only if that is not held open, can be passed downwards and has no Monk in
// it yet.
std::uint32_t CharacterHoleRules(Character& c, const CellPoint& target) {
    if (!CharacterIsMonk(c) && (c.statusFlags & kStatusAlternateForm) == 0) {
        return 0;
    }
    const std::uint16_t f = Facing(c);
    if (CharacterStateIn300To399(c)) {
        const CellPoint below = CellBelow(c.position);
        const Volume* volume = RuleVolumeAt(below);
        if (volume != nullptr && (volume->volumeFlags & kVolumeOpen) != 0 &&
            (volume->volumeFlags & kVolumeHeldOpen) == 0 && VolumePassable(*volume, kDirDown) != 0 &&
            RuleCharacterAt(below, kCharacterMonk) == nullptr) {
            return 1504 + f;
        }
        return 0;
    }
    // Climbing out counts only after frame label 30. If nothing lies beneath the target, the
    // character is moved there first and falls from that cell.
    if (CharacterStateIn1508To1511(c) && GameObjectFrameLabel(c, 0) > kHoleLabel && ProbeBelow(target, nullptr) == 0) {
        MoveInto(c, target);
        return 300 + f;
    }
    return 0;
}

// Every item in the cell has its effect, but only the last non-zero state is answered.
std::uint32_t CharacterTouchItems(Character& c, const CellPoint& cell) {
    std::uint32_t state = 0;
    for (Item* item : ItemsIn(cell)) {
        if (!StillItem(item) || item->ItemIsExcluded() != 0) {
            continue;
        }
        if (const std::uint32_t s = TouchItem(c, *item); s != 0) {
            state = s;
        }
    }
    return state;
}

// Collects the player's bombs before setting off any, because one explosion may remove others from
// the list. The answer tells PlayerExchangeCarriedItem whether anything went off.
bool PlayerExplodeBombs(Character& player) {
    bool any = false;
    World* world = GetWorld();
    if (world == nullptr || world->items == nullptr) {
        return false;
    }
    std::vector<Bomb*> live;
    for (int i = 0; i < world->items->count; ++i) {
        Item* item = world->items->Get(i);
        if (item != nullptr && item->kind == kItemKindBomb) {
            auto* bomb = static_cast<Bomb*>(item);
            if (bomb->owner == player.id && bomb->animationId < kBombResting) {
                live.push_back(bomb);
            }
        }
    }
    for (Bomb* bomb : live) {
        if (StillItem(bomb)) {
            BombExplode(*bomb);
            any = true;
        }
    }
    return any;
}

// Works only for facings 0 and 2: from x 4, y 7, facing 0 looks at x 5 and facing 2 at y 6.
bool PlayerTriggerVolumeAhead(Character& player) {
    const std::uint16_t f = Facing(player);
    if (f != 0 && f != 2) {
        return false;
    }
    CellPoint ahead = player.position;
    if (f == 0) {
        ahead.x = static_cast<std::int16_t>(ahead.x + 1);
    } else {
        ahead.y = static_cast<std::int16_t>(ahead.y - 1);
    }
    Volume* volume = RuleVolumeAt(ahead);
    if (volume == nullptr || VolumeFindPathSkin(*volume, 255) == nullptr) {
        return false;
    }
    volume->Touch(1);
    return true;
}

// Acts by the carried kind and answers a state, or 0. A kind whose conditions are not met is kept,
// since spend runs only in the branches that use it.
std::uint32_t PlayerUseCarriedItem(Character& c) {
    PlayerData* player = PlayerDataOf(c);
    if (player == nullptr) {
        return 0;
    }
    const std::uint16_t f = Facing(c);
    const bool groundMove = Standing(c) || CharacterStateIn100To199(c);
    const auto spend = [&] { player->SetCarried(kNoCarriedKind, 0); };
    switch (player->CarriedKind()) {
    case 8:
        if (groundMove) {
            CreateInCell(c.position, 8, 100);
            spend();
            Signal(c, 24005);
        }
        return 0;
    case 9:
        if (RuleVolumeAt(c.position) == nullptr && ProbeBelow(c.position, nullptr) != 0) {
            spend();
            return 1300 + f;
        }
        return 0;
    case 10:
        if (CharacterStateIn(c, 0, 1400, 1403) || CharacterStateIs800(c) || CharacterStateIs805(c) ||
            CharacterStateIn700To799(c) || CharacterStateIn900To903(c)) {
            return 0;
        }
        // Has to come before the countdown is overwritten with 150; PlayerSelfDestruct keeps the
        // same order before it clears the countdown.
        player->SaveTimedAction();
        c.effectCountdown = kTimedActionTicks;
        spend();
        return 1400 + f;
    case kItemKindUses:
        if (groundMove) {
            if (Item* item = CreateInCell(c.position, kItemKindUses, 1401); item != nullptr) {
                static_cast<PickupItem*>(item)->owner = c.id;
            }
            Signal(c, 24010);
            SwapVolumeBits(c.position, kVolumePlainBlock, kVolumeTrap);
            // Laying one of three leaves a count of two; the last one empties the hand.
            const std::uint8_t count = player->CarriedCount();
            if (count <= 1) {
                spend();
            } else {
                player->SetCarried(kItemKindUses, static_cast<std::uint8_t>(count - 1));
            }
        }
        return 0;
    case 17:
        PlayerExplodeBombs(c);
        spend();
        return 0;
    case 18:
        player->SetItem18Effect(true);
        spend();
        return 0;
    case 19:
        player->SetItem19Effect(true);
        spend();
        return 0;
    default:
        return 0;
    }
}

// Picks up at most one item, the first that can be taken, and puts the carried one down in its
// place. With nothing to take it only drops; with nothing carried it only takes. Refused during
// the alternate form or an item effect, and where nothing lies below.
std::uint32_t PlayerExchangeCarriedItem(Character& c) {
    PlayerData* player = PlayerDataOf(c);
    if (player == nullptr || (c.statusFlags & (kStatusAlternateForm | kStatusItem18 | kStatusItem19)) != 0 ||
        ProbeBelow(c.position, nullptr) == 0) {
        return 0;
    }
    std::uint8_t picked = kNoCarriedKind;
    std::uint8_t pickedCount = 0;
    for (Item* item : ItemsIn(c.position)) {
        if (!StillItem(item) || item->IsTakeable() == 0 || item->ItemIsExcluded() != 0) {
            continue;
        }
        picked = static_cast<std::uint8_t>(item->kind);
        if (item->TypeId() == kTypeItem173) {
            pickedCount = static_cast<std::uint8_t>(std::min<int>(static_cast<PickupItem*>(item)->uses, 255));
        }
        if (item->Respawn() == 0) {
            ItemRemove(*item);
        }
        Signal(c, 25200);
        break;
    }
    const std::uint8_t old = player->CarriedKind();
    const std::uint8_t oldCount = player->CarriedCount();
    // Kind 12 on kind 12 stacks instead of being swapped, so nothing is dropped. A carried kind 17
    // whose bombs went off is used up and not laid down either.
    bool drop = old != kNoCarriedKind && !(old == 12 && picked == 12);
    if (old == 17 && PlayerExplodeBombs(c)) {
        drop = false;
    }
    if (drop) {
        // If an item of the same kind that comes back belongs to this cell, the dropped one comes
        // back too. Otherwise a kItemKindUses item keeps the uses it had left.
        Item* neighbour = nullptr;
        for (Item* item : ItemsIn(c.position)) {
            if (item->kind == old && ItemTestFlags(*item, kItemComesBack)) {
                neighbour = item;
            }
        }
        if (Item* dropped = CreateInCell(c.position, old, 0)) {
            if (neighbour != nullptr) {
                ItemAddFlags(*dropped, kItemComesBack);
            } else if (old == kItemKindUses) {
                static_cast<PickupItem*>(dropped)->uses = oldCount;
            }
        }
        if (picked == kNoCarriedKind) {
            Signal(c, 25210);
        }
    }
    if (picked == kNoCarriedKind) {
        player->SetCarried(kNoCarriedKind, 0);
    } else if (picked == 12) {
        // Two carried plus one picked up gives three; the count stops at 255 so that it cannot
        // wrap in its byte.
        player->SetCarried(picked, static_cast<std::uint8_t>(std::min<int>(old == 12 ? oldCount + 1 : 1, 255)));
    } else {
        player->SetCarried(picked, picked == kItemKindUses ? pickedCount : 0);
    }
    return 0;
}

// A standing player lays the bomb in the cell ahead and is answered 1000 plus its facing even when
// no bomb is laid; in states 400 to 407 it goes into the player's own cell and the answer is 0.
std::uint32_t PlayerPlaceBomb(Character& c) {
    PlayerData* player = PlayerDataOf(c);
    if (player == nullptr) {
        return 0;
    }
    const std::uint16_t slot = SlotPattern(player->SelectedSlot());
    const std::uint8_t held = player->ItemCount(slot);
    if (player->BombCooldown() != 0 || held == 0) {
        return 0;
    }
    const std::uint16_t f = Facing(c);
    std::uint32_t answer = 0;
    CellPoint cell;
    if (Standing(c)) {
        answer = 1000 + f;
        if (!c.ProbeMove(c.position, CharacterFacingBit(c), nullptr)) {
            return answer;
        }
        cell = CellStepped(c.position, CharacterFacingBit(c));
    } else if (CharacterStateIn(c, 0, 400, 407)) {
        cell = c.position;
    } else {
        return 0;
    }
    std::uint32_t state = ProbeBelow(cell, nullptr) != 0 ? kBombResting : kBombFalling;
    // Carrying kind 17 lays the bomb disarmed, and only where something lies beneath the cell;
    // over a drop none is laid.
    if (player->CarriedKind() == 17) {
        if (state == kBombFalling) {
            return answer;
        }
        state = kBombDisarmed;
    }
    auto* bomb = static_cast<Bomb*>(CreateItem(kItemKindBomb, slot));
    if (bomb == nullptr) {
        return answer;
    }
    // The stock and the cooldown change only once the bomb exists, so a failed creation costs
    // nothing. The stock was tested above, so it can't go below 0.
    player->SetItemCount(slot, static_cast<std::uint8_t>(held - 1), 1);
    player->SetBombCooldown(kBombCooldownTicks);
    BombSetOwner(*bomb, c.id);
    // The number of kind 12 items carried becomes the bomb's reach, up to kBlastReachLimit; laying
    // the bomb does not use them up.
    if (player->CarriedKind() == 12) {
        BombSetReach(*bomb, std::min<std::uint16_t>(player->CarriedCount(), kBlastReachLimit));
    }
    ItemPlace(*bomb, cell, state, 0);
    if (World* world = GetWorld()) {
        WorldAddItem(*world, bomb);
    } else {
        delete bomb;
    }
    return answer;
}

// In the alternate form this only ends that form, with state 1408 plus the facing, and no death is
// announced. Otherwise it is a death: on a bar facing 2 it gives 710, in other classes 706.
std::uint32_t PlayerSelfDestruct(Character& c) {
    const std::uint16_t f = Facing(c);
    if ((c.statusFlags & kStatusAlternateForm) != 0) {
        if (PlayerData* player = PlayerDataOf(c)) {
            player->SaveTimedAction();
        }
        c.effectCountdown = 0;
        return 1408 + f;
    }
    c.AnnounceDeath(8005, nullptr);
    return c.StateClass(0) == kStateClassBar && (f == 0 || f == 2) ? 708 + f : 704 + f;
}

// A negative count takes lives away. The result stays within 0 and 99, so 98 plus 3 gives 99, and
// the roster entry gets the same number to keep both in step.
void GiveLives(Character& c, int count) {
    PlayerData* player = PlayerDataOf(c);
    if (player == nullptr) {
        return;
    }
    const int lives = std::clamp<int>(player->Lives() + count, 0, kLivesMax);
    player->SetLives(static_cast<std::uint8_t>(lives), 1);
    if (WorldPlayer* entry = RosterEntryOf(c)) {
        entry->lives = static_cast<std::uint8_t>(lives);
    }
}

void GiveLivesToAllPlayers(int count) {
    for (Character* c : ActorsSnapshot()) {
        GiveLives(*c, count);
    }
}

void SetAllPlayersLives(std::uint8_t count) {
    for (Character* c : ActorsSnapshot()) {
        if (PlayerData* player = PlayerDataOf(*c)) {
            player->SetLives(count, 0);
        }
    }
    // The roster is set as a whole, so entries without a character on the list get the count too.
    if (World* world = GetWorld()) {
        for (WorldPlayer* entry : world->players) {
            if (entry != nullptr) {
                entry->lives = count;
            }
        }
    }
}

std::uint16_t TotalPlayerLives() {
    std::uint16_t total = 0;
    for (Character* c : ActorsSnapshot()) {
        if (PlayerData* player = PlayerDataOf(*c)) {
            total = static_cast<std::uint16_t>(total + player->Lives());
        }
    }
    return total;
}

// firstId receives the first living player in list order; it may be null, and is left untouched
// when nobody has lives.
std::uint16_t CountLivingPlayers(std::uint16_t* firstId) {
    std::uint16_t count = 0;
    for (Character* c : ActorsSnapshot()) {
        PlayerData* player = PlayerDataOf(*c);
        if (player != nullptr && player->Lives() > 0) {
            if (count == 0 && firstId != nullptr) {
                *firstId = c->id;
            }
            ++count;
        }
    }
    return count;
}

std::uint32_t CharacterDeathEnd(Character& c) {
    // Takes back the order SetDrawOrder may have given: the low byte of the id, so id 300 gives
    // 44.
    c.drawOrder = static_cast<std::uint8_t>(c.id & 0xFF);
    if (PlayerData* player = PlayerDataOf(c)) {
        return player->EndOfDeath();
    }
    if (MonkData* monk = MonkDataOf(c)) {
        return monk->Respawn();
    }
    return 0;
}

void CharacterLevelCompleted(Character&) {
    if (World* world = GetWorld()) {
        world->playCommand = '(';
        world->commandArgument = 0;
    }
}

// Clears the id from every item it owns, because the id counter can go back and a later character
// could be taken for the owner. The marker link is cut before the marker itself is removed, and
// the list entry goes last, so callers must not use the character afterwards.
void RemoveCharacter(Character& character) {
    CharacterList* actors = RuleActors();
    World* world = GetWorld();
    if (world != nullptr && world->items != nullptr) {
        for (int i = 0; i < world->items->count; ++i) {
            Item* item = world->items->Get(i);
            if (item == nullptr || OwnerOf(*item) != character.id) {
                continue;
            }
            if (item->kind == kItemKindLinked) {
                static_cast<LinkedItem*>(item)->character = kNoCharacter;
            } else if (item->kind == kItemKindBomb) {
                static_cast<Bomb*>(item)->owner = kNoCharacter;
            } else {
                static_cast<PickupItem*>(item)->owner = kNoCharacter;
            }
        }
    }
    if (Item* marker = character.marker) {
        character.marker = nullptr;
        if (Simulating() && StillItem(marker)) {
            ItemRemove(*marker);
        }
    }
    if (actors != nullptr) {
        CharacterListRemoveCharacter(*actors, &character);
    }
}

void CharacterStep(const PlayerControlMap* controlMap) {
    World* world = GetWorld();
    CharacterList* actors = RuleActors();
    if (world == nullptr || actors == nullptr) {
        return;
    }
    Level* level = world->level;
    // Until the level's rulesFlag is set only players are updated; the Monks wait.
    const bool started = level != nullptr && level->rulesFlag != 0;
    const std::uint16_t goldBefore = level != nullptr ? level->remainingGold : 0;
    bool resort = false;
    for (Character* c : ActorsSnapshot()) {
        if (!RuleIsActor(c)) {
            continue;
        }
        if (started || CharacterIsPlayer(*c)) {
            c->Update(gHooks.actionMask(controlMap, *c));
        }
        // The update may itself have taken the character off the list, so it is looked up again
        // before its flags are read.
        if (!RuleIsActor(c)) {
            continue;
        }
        if (CharacterTestFlags(*c, kCharacterRemove)) {
            RemoveCharacter(*c);
            continue;
        }
        const int index = CharacterListIndexOf(*actors, c);
        // A greater key than the entry before it means the list is out of order. The sort waits
        // until everyone has moved, so indices stay steady during the loop.
        if (index > 0 && CharacterOrderGreater(CharacterKeyOf(*c), CharacterKeyOf(*actors->Get(index - 1)))) {
            resort = true;
        }
    }
    if (resort) {
        CharacterListSortByPosition(*actors);
    }
    // Has to follow all updates, since it compares where every character came from with where it
    // now stands.
    ResolveMeetings(*actors);

    int grumbler = -1;
    std::uint16_t counter = CharacterStepCounter();
    // The counter runs from 0 to 676 and then starts again, so a Monk is picked to grumble once in
    // 677 steps.
    if (counter > kStepCounterWrap) {
        counter = 0;
        const int monks = CharacterListCountMonks(*actors);
        if (monks > 0) {
            grumbler = RandomRange(0, static_cast<std::int16_t>(monks));
        }
    } else {
        ++counter;
    }
    SetCharacterStepCounter(counter);
    // The level's state is queued as soon as the gold has changed, and otherwise when the counter
    // is a multiple of 30.
    if (level != nullptr && (level->remainingGold != goldBefore || counter % kCountersEvery == 0)) {
        LevelQueueState(*level, 2, 0);
    }

    bool markers = false;
    int monkIndex = 0;
    for (int i = 0; i < actors->count; ++i) {
        Character* c = actors->Get(i);
        if (CharacterIsPlayer(*c)) {
            // The call stands before the || so that each player's marker is updated even after an
            // earlier one has already asked for the sort.
            markers = UpdateLandingMarker(*c) || markers;
        } else if (CharacterIsMonk(*c)) {
            // If the chosen Monk already makes a sound, is dying or is in a state that rules it
            // out, the next suitable one in the list takes over; setting -1 limits it to one
            // grumble.
            if (grumbler >= 0 && monkIndex >= grumbler) {
                if (SoundEmitterCount(*c) == 0 && c->animationId != 808 && !CharacterStateIn700To799(*c) &&
                    !CharacterStateIn(*c, 0, 1500, 1599)) {
                    c->HandleEvent(kEventSoundSignal, kSoundGrumble);
                    grumbler = -1;
                }
            }
            ++monkIndex;
        }
    }
    if (markers) {
        WorldSortItems();
    }
}
