/*
 * Implements the player characters on top of Character: inventory, lives, carried item, timed
 * effects, the alternate form, death and the return to play. The clock steps count the effects
 * down and choose idle states, while command events from the animation open volumes, run the
 * refill and finish the change of form. Most virtual methods hand over to the free Player
 * functions, which hold the rules for ranges and selection. Changes are announced either through
 * the hooks, for the display, or as queued net states. The hooks and the kept mask centre are
 * shared by all players, and InstallPlayerCharacters must run before the object factory can build
 * one.
 */
#include "game/world/player.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/core/random.h"
#include "engine/core/resource_manager.h"
#include "game/world/anim_sequence.h"
#include "game/world/area_effects.h"
#include "game/world/character_fates.h"
#include "game/world/character_rules.h"
#include "game/world/character_states.h"
#include "game/world/item.h"
#include "game/world/object_factory.h"
#include "game/world/projection.h"
#include "game/world/sync_record_set.h"
#include "game/world/volume.h"
#include "game/world/world.h"

namespace {

PlayerHooks gHooks;

// The game view's mask centre last kept; (0, 0) before the first.
std::int16_t gMaskX = 0;
std::int16_t gMaskY = 0;
// The mask stays still for movements of up to this many pixels on both axes: kept at x 100, a
// centre at 102 leaves it there and 103 moves it.
constexpr int kMaskSlack = 2;

constexpr std::uint8_t kNetStatePlayer = 1;
constexpr std::uint16_t kStatePlacing = 800;
constexpr std::uint32_t kStateGone = 790;
constexpr std::uint16_t kClassItemUse = 9;
constexpr std::uint16_t kClassTimedAction = 10;
constexpr std::uint32_t kSoundSelect = 28000;
constexpr std::uint16_t kSelectVolume = 1024;
constexpr std::uint32_t kSoundItem18 = 8720;
constexpr std::uint32_t kSoundItem19 = 8800;
constexpr std::uint32_t kSoundEffectEnding = 25020;
constexpr std::uint16_t kWarnBelow = 27;
constexpr std::uint16_t kWarnEvery = 8;
constexpr std::uint32_t kVolumeRefillAnim = 200;
constexpr std::uint32_t kVolumeRefillEndAnim = 201;
constexpr std::uint32_t kPlayerBImagesFrom = 29000;
// The volume kind a Monk does not hunt a player in.
constexpr std::uint16_t kVolumeKindRefuge = 9;

// Command event arguments a player answers itself.
constexpr std::uint32_t kCommandOpenBelow = 1;
constexpr std::uint32_t kCommandRefillStart = 4;
constexpr std::uint32_t kCommandRefillPlay = 5;
constexpr std::uint32_t kCommandRefillEnd = 6;
constexpr std::uint32_t kCommandTimedEnd = 7;

// The game options the player reads.
constexpr int kOptionVersus = 0;
constexpr int kOptionNoLivesLost = 1;
constexpr int kOptionTeams = 2;
constexpr int kOptionRefill = 4;

bool In(std::uint32_t id, std::uint32_t first, std::uint32_t last) {
    return id >= first && id <= last;
}

bool ValidSlot(std::uint16_t slot) {
    return slot >= 1 && slot <= kInventorySlots;
}

bool Alternate(const Character& c) {
    return (c.statusFlags & kStatusAlternateForm) != 0;
}

std::uint16_t Facing(const Character& c) {
    return CharacterGetFacing(c, 0);
}

void SetStatus(Player& p, std::uint8_t flags) {
    CharacterSetStatusFlags(p, flags, 1);
}

// The redraw argument used throughout: 1 tells the display hook about the field, 2 queues a net
// state, and other values do neither.
void Redraw(Player& p, PlayerField field, std::uint16_t redraw) {
    if (redraw == 1) {
        gHooks.redraw(p.id, field);
    } else if (redraw == 2) {
        p.QueueNetState(2, 0);
    }
}

void StartState(Player& p, std::uint32_t state) {
    p.SetAnimation(state, 0, kAnimForward, 1);
}

// Finds the world's own entry for this character by number. Lives are held both there and in the
// Player, so whoever changes one for good must copy it to the other. Null without a world or a
// matching entry.
WorldPlayer* EntryOf(const Character& c) {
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

// The centre of the character's picture on the screen, where Draw puts it.
bool PictureCentre(Player& p, std::int16_t& cx, std::int16_t& cy) {
    // The picture's rectangle is measured from x and y, so they are set to the drawing position
    // for the measurement and put back afterwards. A placed character goes through the
    // level-to-view conversion first; the others are offset only.
    const std::int16_t x = p.x;
    const std::int16_t y = p.y;
    if (p.placed != 0) {
        LevelPixel view;
        LevelToViewPixel(
            {static_cast<std::int16_t>(x + p.screenOffsetX), static_cast<std::int16_t>(y + p.screenOffsetY)}, view);
        p.x = view.x;
        p.y = view.y;
    } else {
        p.x = static_cast<std::int16_t>(x + p.screenOffsetX);
        p.y = static_cast<std::int16_t>(y + p.screenOffsetY);
    }
    Rect16 rect;
    ImageElementGetRect(p, rect);
    p.x = x;
    p.y = y;
    // Refused only when both width and height are empty; otherwise a picture from left 100 to
    // right 140 gives the centre 120.
    if (rect.right <= rect.left && rect.bottom <= rect.top) {
        return false;
    }
    cx = static_cast<std::int16_t>((rect.left + rect.right) / 2);
    cy = static_cast<std::int16_t>((rect.top + rect.bottom) / 2);
    return true;
}

// The picture's top-left corner when the character is drawn at the draw cell: the point the restart of a
// timed action matches.
LevelPixel PictureCorner(Player& p, const CellPoint& drawCell) {
    LevelPixel pixel;
    ProjectCell(drawCell, pixel);
    Rect16 rect;
    ImageElementGetRect(p, rect);
    return {static_cast<std::int16_t>(pixel.x + rect.left), static_cast<std::int16_t>(pixel.y + rect.top)};
}

// The timed action ends: back from the alternate form's own action, or the form switched and the saved
// state restarted at the frame whose picture lies nearest to where the player is drawn now.
bool EndTimedAction(Player& p) {
    // These states belong to the alternate form alone, so there is no interrupted state to resume:
    // the form is dropped and the variant kept in savedVariant comes back.
    if (CharacterAnimationIn(p, 0, 1408, 1415)) {
        PlayerSetAlternateForm(p, false);
        SpriteVariantSet(p, static_cast<std::int8_t>(p.savedVariant));
        p.savedVariant = 0;
        return true;
    }
    // Measured before the form is switched, because the picture depends on the current form and
    // frame, and both change below.
    const LevelPixel now = PictureCorner(p, p.drawCell);
    if (Alternate(p)) {
        PlayerSetAlternateForm(p, false);
        SpriteVariantSet(p, static_cast<std::int8_t>(p.savedVariant));
    } else {
        // Entering the alternate form puts the variant aside, since that form uses variant 0; the
        // branch above restores it on the way back.
        p.savedVariant = static_cast<std::uint8_t>(p.index);
        PlayerSetAlternateForm(p, true);
        SpriteVariantSet(p, 0);
    }
    const CellPoint savedCell = p.savedDrawCell;
    // When the saved state cannot start in the new form, the player falls back to the standing
    // state for its facing, 1000 plus the facing, and no frame is matched.
    if (p.SetAnimation(p.savedState, 0, kAnimForward, 0) == 0) {
        StartState(p, 1000 + Facing(p));
        return true;
    }
    if (savedCell == kUnsetCell || p.sequence == nullptr) {
        return true;
    }
    // Each frame the sequence shows, drawn at the saved draw cell; the one nearest the picture now wins.
    int best = -1;
    long bestDistance = std::numeric_limits<long>::max();
    for (int i = 0; i < p.sequence->keyframeCount; ++i) {
        if (p.sequence->keyframes[i].event.kind != kEventImageFrame) {
            continue;
        }
        // The frame is set only to measure its picture; whichever frame wins is set again after
        // the loop.
        p.imageFrame = static_cast<std::uint8_t>(p.sequence->keyframes[i].event.argument);
        const LevelPixel at = PictureCorner(p, savedCell);
        const long dx = at.x - now.x;
        const long dy = at.y - now.y;
        // Squared distances are enough for comparing: an offset of 3 and -4 counts as 25. The
        // strict comparison keeps the earliest keyframe among equals.
        if (dx * dx + dy * dy < bestDistance) {
            best = i;
            bestDistance = dx * dx + dy * dy;
        }
    }
    if (best >= 0) {
        // As if that keyframe had just fired.
        p.imageFrame = static_cast<std::uint8_t>(p.sequence->keyframes[best].event.argument);
        // Time and index have to agree with the chosen frame: the index points one past it, so
        // that playback goes on with the next keyframe and does not fire this one again.
        p.SetAnimTime(p.sequence->keyframes[best].time);
        p.frameIndex = static_cast<std::uint16_t>(best + 1);
    } else {
        // A sequence without image keyframes has nothing to match, so the frame saved with the
        // state is shown.
        p.imageFrame = static_cast<std::uint8_t>(p.savedFrame);
    }
    CharacterSetDrawCell(p, savedCell, (p.flags & kImageMirrored) != 0 ? 1 : 0);
    return true;
}

// The refilling volume: a copy of the volume under the player put into its cell.
void StartRefill(Player& p) {
    World* world = GetWorld();
    Volume* below = RuleVolumeAt(CellBelow(p.position));
    // The refill needs a volume below to copy and an empty cell to put it in; otherwise nothing
    // starts and the status flag stays off.
    if (world == nullptr || below == nullptr || RuleVolumeAt(p.position) != nullptr) {
        return;
    }
    Volume* copy = below->Clone();
    if (copy == nullptr) {
        return;
    }
    VolumeSetPosition(*copy, p.position);
    // EndRefill recognises the copy by this flag, so it is set before the volume enters the world.
    copy->volumeFlags |= kVolumeRefilling;
    if (WorldAddVolume(*world, copy) != 1) {
        return;
    }
    VolumeQueueAnimation(*copy, kVolumeRefillAnim);
    SetStatus(p, static_cast<std::uint8_t>(p.statusFlags | kStatusInRefill));
}

void EndRefill(Player& p) {
    // The status is cleared even when the volume has gone in the meantime, so the player does not
    // stay in the refill.
    SetStatus(p, static_cast<std::uint8_t>(p.statusFlags & ~kStatusInRefill));
    Volume* volume = RuleVolumeAt(p.position);
    World* world = GetWorld();
    // Only a volume still marked as refilling and not blasted is taken away; an ordinary volume
    // that stands in the cell is left alone.
    if (world != nullptr && volume != nullptr && (volume->volumeFlags & kVolumeRefilling) != 0 &&
        (volume->volumeFlags & kVolumeBlasted) == 0) {
        WorldRemoveVolume(*world, p.position);
    }
}

// The target lies one layer down and one cell aside. Four animations fix the side themselves: 604
// and 608 go to y plus and minus 1, 626 and 630 to x plus and minus 1. All others step by the
// character's facing.
CellPoint OpenedCell(Player& p) {
    CellPoint cell = CellBelow(p.position);
    switch (p.animationId) {
    case 604:
        ++cell.y;
        break;
    case 608:
        --cell.y;
        break;
    case 626:
        ++cell.x;
        break;
    case 630:
        --cell.x;
        break;
    default:
        cell = CellStepped(cell, CharacterFacingBit(p));
        break;
    }
    return cell;
}

// The texts of a death; the first of a pair for PlayerA, the second for PlayerB.
const char* DeathText(const Player& victim, std::uint32_t cause, Character* killer) {
    const bool b = victim.kind == kCharacterPlayerB;
    // Texts in this branch take two names, all later ones take one. The condition must stay the
    // same as byPlayer in AnnounceDeath, which decides how many names are passed to the format.
    if (killer != nullptr && killer != &victim && CharacterIsPlayer(*killer)) {
        if (cause == 8010) {
            return "%s freight trained by %s.";
        }
        if (cause == 8000) {
            return "%s tasted the shrapnel from %s.";
        }
        return "%s blown to bits by %s.";
    }
    // Here the killer is another character but no player. What falls past this branch has no
    // killer, or the victim itself, so the same cause numbers get different texts below.
    if (killer != nullptr && killer != &victim) {
        if (In(cause, 720, 722)) {
            return "%s is feeling a little crispy.";
        }
        if (In(cause, 728, 731)) {
            return "%s hung around too long.";
        }
        if (In(cause, 740, 741)) {
            return "%s was sliced and diced.";
        }
        if (In(cause, 744, 745)) {
            return "%s became a Monk snack.";
        }
        return "%s met a nasty Monk.";
    }
    if (In(cause, 700, 703)) {
        return "%s became one with the world.";
    }
    if (In(cause, 704, 710)) {
        // A null killer is not the victim, so a bomb nobody is credited with gives the neutral
        // text.
        if (killer == &victim) {
            return b ? "%s gave her bomb a hug." : "%s gave his bomb a hug.";
        }
        return "%s go boom.";
    }
    if (In(cause, 712, 715)) {
        switch (RandomRange(0, 4)) {
        case 0:
            return "%s swallowed by the abyss.";
        case 1:
            return b ? "%s leaped before she looked." : "%s leaped before he looked.";
        case 2:
            return "%s was vaporized.";
        default:
            return "%s kissed the sky.";
        }
    }
    if (In(cause, 720, 722)) {
        return b ? "%s didn't watch her rear." : "%s didn't watch his rear.";
    }
    if (In(cause, 728, 731)) {
        return "%s was cleansed by a monk.";
    }
    if (In(cause, 740, 741)) {
        return "%s has a splitting headache.";
    }
    if (In(cause, 744, 745)) {
        return "%s was shredded for easier digestion.";
    }
    if (cause == 8005) {
        return "%s danced the dance of doneness.";
    }
    if (cause == 8000) {
        return "%s stepped in something nasty.";
    }
    return "%s died suddenly.";
}

// Returns null when memory runs out, as the factory's callers expect, where plain new would throw.
template <class T> GameObject* MakePlayer() {
    return new (std::nothrow) T;
}

} // namespace

const PlayerHooks& GetPlayerHooks() {
    return gHooks;
}

void SetPlayerHooks(const PlayerHooks& hooks) {
    gHooks = hooks;
}

// The kept mask centre goes back to (0, 0), meaning none, so the next drawing takes its own centre
// whatever the distance.
void ResetPlayerHooks() {
    gHooks = PlayerHooks{};
    gMaskX = 0;
    gMaskY = 0;
}

Player::Player() = default;

// PlayerData is built afresh and not copied, so its fields have their initial values in the copy.
// A new Player field that a clone must keep has to be added to this list.
Player::Player(const Player& other)
    : Character(other), PlayerData(), itemCounts(other.itemCounts), selectedSlot(other.selectedSlot),
      lives(other.lives), carriedKind(other.carriedKind), carriedCount(other.carriedCount),
      pickedKind(other.pickedKind), pickedCount(other.pickedCount), savedState(other.savedState),
      savedFrame(other.savedFrame), savedDrawCell(other.savedDrawCell), savedVariant(other.savedVariant),
      bombCooldown(other.bombCooldown), refillFlag(other.refillFlag), killTable(other.killTable) {}

Player::~Player() = default;

std::uint16_t Player::TypeId() const {
    return kTypePlayer;
}

void Player::FillNetState(std::uint16_t list, SyncRecord* record) {
    if (record == nullptr) {
        return;
    }
    CharacterFillNetStateHead(*this, *record);
    // Byte 21 has two meanings: the kind for list 0 and the status flags for the other lists. A
    // reader must know the list to interpret it.
    record->bytes[21] = list != 0 ? statusFlags : kind;
    SyncRecordPutU16(*record, 22, gold);
    // The counts start at byte 24 and the selected slot sits at 30, so the record has room for six
    // slots.
    for (std::size_t i = 0; i < kInventorySlots; ++i) {
        record->bytes[24 + i] = itemCounts[i];
    }
    record->bytes[30] = selectedSlot;
    record->bytes[31] = lives;
    record->bytes[32] = carriedKind;
    record->bytes[33] = carriedCount;
}

void Player::Update(std::uint32_t actionMask) {
    // While this effect runs, the variant moves on by one at each update and is queued for the
    // other machines. The player's real variant waits in savedVariant, which GetSpriteVariant
    // returns meanwhile.
    if ((statusFlags & kStatusItem19) != 0) {
        SpriteVariantSet(*this, static_cast<std::int8_t>(index + 1));
        QueueNetState(2, 0);
    }
    Character::Update(actionMask);
}

std::uint16_t Player::HandleEvent(std::uint16_t eventKind, std::uint32_t argument) {
    if (eventKind == kEventCharacterCommand) {
        switch (argument) {
        case kCommandOpenBelow:
            OpenVolumeAt(OpenedCell(*this));
            break;
        case kCommandRefillStart:
            StartRefill(*this);
            break;
        case kCommandRefillPlay:
            if (Volume* volume = RuleVolumeAt(position)) {
                VolumeQueueAnimation(*volume, kVolumeRefillEndAnim);
            }
            break;
        case kCommandRefillEnd:
            EndRefill(*this);
            break;
        // The saved state is cleared only after EndTimedAction has used it. From then on
        // MovementClass no longer looks at it.
        case kCommandTimedEnd:
            if (EndTimedAction(*this)) {
                savedState = 0;
                savedFrame = 0;
                savedDrawCell = kUnsetCell;
                QueueNetState(2, 1);
            }
            break;
        default:
            break;
        }
    }
    // Command events are passed on as well, so Character sees every event the player has already
    // acted on.
    return Character::HandleEvent(eventKind, argument);
}

void Player::AdvanceClock() {
    Character::AdvanceClock();
    // Both counters stop at 0, which AfterClockStep takes as an effect that has run out and
    // PlayerCanPlaceBomb as leave to place the next bomb.
    if (effectCountdown > 0) {
        --effectCountdown;
    }
    if (bombCooldown > 0) {
        --bombCooldown;
    }
}

std::uint16_t Player::AfterClockStep() {
    const std::uint16_t f = Facing(*this);
    if (statusFlags != 0) {
        if (effectCountdown == 0) {
            // Outside the alternate form one effect ends per step: with both flags set, the item
            // 18 effect goes now and the item 19 effect on the next step.
            if (!Alternate(*this)) {
                if ((statusFlags & kStatusItem18) != 0) {
                    PlayerSetItem18Effect(*this, false);
                } else if ((statusFlags & kStatusItem19) != 0) {
                    PlayerSetItem19Effect(*this, false);
                }
            } else if (PlayerCanStartState1404(*this)) {
                SaveTimedAction();
                StartState(*this, 1404 + f);
                return 1;
            }
        } else if (effectCountdown < kWarnBelow &&
                   (statusFlags & (kStatusAlternateForm | kStatusItem18 | kStatusItem19)) != 0 &&
                   effectCountdown % kWarnEvery == 0) {
            HandleEvent(kEventSoundKeep, kSoundEffectEnding);
        }
    }
    // The standing states come in groups of four, one for each facing, so adding f keeps the
    // direction. A next of 0 means that no change is due.
    const std::uint32_t a = animationId;
    const bool alternate = Alternate(*this);
    std::uint32_t next = 0;
    bool reset = true;
    if (In(a, 1000, 1003)) {
        next = 1004 + f;
    } else if (In(a, 1004, 1007)) {
        // With the clock running on, states 1004 to 1007 are interrupted at 180 and 360 and left
        // at 540. The two forms use the groups 1008 and 1012 the other way round.
        if (clock >= 540) {
            next = (alternate ? 1012 : 1008) + f;
        } else if (clock % 180 == 0) {
            next = (alternate ? 1008 : 1012) + f;
            // The clock is not reset for an interruption, as the 540 is counted from the start of
            // the standing phase and not from the last interruption.
            reset = false;
        }
    } else if (In(a, 1008, 1011)) {
        // Entry at 540 has reset the clock, so the 80 are counted from the start of this state. In
        // the alternate form the group is not timed here.
        if (!alternate && clock >= 80) {
            next = 1000 + f;
        }
    } else if (In(a, 1204, 1207) && clock >= 150) {
        next = 1000 + f;
    }
    if (next == 0) {
        return 0;
    }
    StartState(*this, next);
    if (reset) {
        ResetClock();
    }
    return 1;
}

std::uint16_t Player::ImageTable() {
    return Alternate(*this) ? kPlayerAltImageTable : kPlayerImageTable;
}

SpriteDrawFlags Player::GetDrawParams(SpriteDrawOptions* options) {
    SpriteDrawFlags out = Character::GetDrawParams(options);
    if ((statusFlags & (kStatusItem18 | kStatusNoLives)) != 0) {
        out = static_cast<SpriteDrawFlags>(out + 0x100);
    }
    return out;
}

void Player::Draw(const Rect16* clip) {
    if ((flags & kImageHidden) != 0) {
        return;
    }
    const std::uint16_t local = gHooks.localCharacterId();
    if (id == local && gHooks.maskOn()) {
        std::int16_t cx = 0;
        std::int16_t cy = 0;
        if (PictureCentre(*this, cx, cy)) {
            // A new centre is taken when none is kept yet or one axis has moved past the slack.
            // The hook is called either way, so the mask is set at every drawing.
            if ((gMaskX == 0 && gMaskY == 0) || std::abs(cx - gMaskX) > kMaskSlack ||
                std::abs(cy - gMaskY) > kMaskSlack) {
                gMaskX = cx;
                gMaskY = cy;
            }
            gHooks.centreMask(gMaskX, gMaskY);
        }
    } else if (id != local && (statusFlags & kStatusItem18) != 0) {
        // Another player under the item 18 effect is drawn only for someone of the same colour,
        // and only while the teams option reads 0; for everyone else drawing stops here.
        if (gHooks.gameOption(kOptionTeams) != 0 || GetSpriteVariant() != gHooks.localColour()) {
            return;
        }
    }
    Character::Draw(clip);
}

std::uint8_t Player::GetSpriteVariant() {
    return (statusFlags & kStatusItem19) != 0 ? savedVariant : static_cast<std::uint8_t>(index);
}

// Besides choosing the state, this refreshes the flag for standing in a kind 9 volume, which
// PlayerIsMonkTarget reads. The flag therefore dates from the last time an idle state was asked
// for.
std::uint32_t Player::StateWhenIdle() {
    const Volume* volume = RuleVolumeAt(position);
    const bool inKind9 = volume != nullptr && volume->kind == kVolumeKindRefuge;
    CharacterSetStatusFlags(
        *this,
        static_cast<std::uint8_t>(inKind9 ? statusFlags | kStatusInKind9Volume : statusFlags & ~kStatusInKind9Volume),
        1);
    return Character::StateWhenIdle();
}

std::uint16_t Player::StateClass(std::uint32_t id) {
    const std::uint32_t s = CharacterResolveState(*this, id, 1);
    if (In(s, 1300, 1399)) {
        return kClassItemUse;
    }
    if (In(s, 1400, 1415)) {
        return kClassTimedAction;
    }
    return Character::StateClass(id);
}

std::uint32_t Player::TransitionTableId() {
    return Alternate(*this) ? kPlayerAltTransitions : kPlayerTransitions;
}

bool Player::CanCollide() {
    if (Alternate(*this) || (statusFlags & (kStatusItem18 | kStatusNoLives)) != 0) {
        return false;
    }
    // The previous state counts too, so a player that has just left the states 700 to 799 does not
    // collide until its animation changes once more.
    return !CharacterStateIn700To799(*this) && !In(previousState, 700, 799);
}

bool Player::CanBeHurtBy(Character* other) {
    if (!Character::CanBeHurtBy(other) || CharacterStateIn900To903(*this) ||
        (statusFlags & (kStatusItem19 | kStatusNoLives)) != 0) {
        return false;
    }
    // In a network game with the teams option at 0, players of one variant cannot hurt each other.
    // The player itself is excepted, so its own bombs still count.
    if (RuleNetworkGame() && gHooks.gameOption(kOptionTeams) == 0 && other != nullptr && other != this &&
        other->GetSpriteVariant() == GetSpriteVariant()) {
        return false;
    }
    return true;
}

std::uint16_t Player::MovementClass(std::uint32_t state) {
    const std::uint32_t s = CharacterResolveState(*this, state, 1);
    // During a timed action the character still moves by the class of the state it interrupted, as
    // long as one is saved.
    if (In(s, 1400, 1415) && savedState != 0) {
        return Character::MovementClass(savedState);
    }
    return Character::MovementClass(state);
}

void Player::AnnounceDeath(std::uint32_t cause, Character* killer) {
    if (!RuleNetworkGame()) {
        return;
    }
    refillFlag = 0;
    const char* format = DeathText(*this, cause, killer);
    char text[160];
    // Besides choosing the number of names, this decides the scoring: a kill by another player
    // adds 1 to the killer's entry for this victim, while other deaths take 1 from the victim's
    // own entry.
    const bool byPlayer = killer != nullptr && killer != this && CharacterIsPlayer(*killer);
    // The names come from the network: arguments of the fixed texts, never formats of their own.
    if (byPlayer) {
        std::snprintf(text, sizeof text, format, RulePlayerName(*this), RulePlayerName(*killer));
    } else {
        std::snprintf(text, sizeof text, format, RulePlayerName(*this));
    }
    GetCharacterRuleHooks().netSendText(text, 0);
    if (byPlayer) {
        if (Player* k = PlayerOf(killer)) {
            PlayerAddKills(*k, id, 1);
        }
    } else {
        PlayerAddKills(*this, id, -1);
    }
}

std::uint16_t Player::SetAnimation(std::uint32_t state, std::uint16_t label, std::uint16_t direction,
                                   std::uint16_t smooth) {
    const std::uint32_t before = animationId;
    const std::uint16_t started = Character::SetAnimation(state, label, direction, smooth);
    // Restarting the same animation, or failing to start one, leaves previousState alone, so it
    // names the last different animation.
    if (started != 0 && before != animationId) {
        previousState = before;
    }
    return started;
}

std::uint32_t Player::SpriteVariantBaseId() const {
    return Alternate(*this) ? kPlayerAltSpriteBase : kPlayerSpriteBase;
}

std::uint8_t Player::ItemCount(std::uint16_t slot) {
    return PlayerGetItemCount(*this, slot);
}

void Player::SetItemCount(std::uint16_t slot, std::uint8_t count, std::uint16_t redraw) {
    PlayerSetItemCount(*this, slot, count, redraw);
}

std::uint8_t Player::SelectedSlot() {
    return selectedSlot;
}

void Player::SelectNext(std::uint16_t mode) {
    PlayerSelectNext(*this, mode);
}

std::uint8_t Player::CarriedKind() {
    return carriedKind;
}

std::uint8_t Player::CarriedCount() {
    return carriedCount;
}

void Player::SetCarried(std::uint8_t kindValue, std::uint8_t count) {
    PlayerSetCarriedKind(*this, kindValue, 1);
    PlayerSetCarriedCount(*this, count, 1);
}

std::uint8_t Player::BombCooldown() {
    return bombCooldown;
}

void Player::SetBombCooldown(std::uint8_t ticks) {
    bombCooldown = ticks;
}

void Player::SetRefillFlag(std::uint8_t flag) {
    refillFlag = flag;
}

std::uint8_t Player::Lives() {
    return lives;
}

void Player::SetLives(std::uint8_t value, std::uint16_t redraw) {
    PlayerSetLives(*this, value, redraw);
}

// Keeps what EndTimedAction needs to resume: the state, the frame shown and the cell it was drawn
// at. It must run before the timed state starts, since that replaces all of them.
void Player::SaveTimedAction() {
    savedState = animationId;
    savedFrame = imageFrame;
    savedDrawCell = drawCell;
}

void Player::SetItem18Effect(bool on) {
    PlayerSetItem18Effect(*this, on);
}

void Player::SetItem19Effect(bool on) {
    PlayerSetItem19Effect(*this, on);
}

std::uint32_t Player::EndOfDeath() {
    World* world = GetWorld();
    if (!RuleNetworkGame()) {
        // In a single-player game the world's entry is brought up to date before the command is
        // set. With 1 life left the result is 0 and the game ends; with 2 the level restarts.
        PlayerAddLives(*this, -1);
        if (WorldPlayer* entry = EntryOf(*this)) {
            entry->lives = lives;
        }
        if (world != nullptr) {
            world->playCommand = lives > 0 ? '2' : '>';
            world->commandArgument = 0;
        }
        return kStateGone;
    }
    // A player who has left the network game is not brought back: the state is queued and the
    // character marked for removal.
    if (!GetCharacterRuleHooks().playerPresent(id)) {
        QueueNetState(1, 0);
        CharacterSetFlags(*this, kCharacterRemove);
        return kStateGone;
    }
    const bool versus = gHooks.gameOption(kOptionVersus) == 1;
    const bool keepLives = gHooks.gameOption(kOptionNoLivesLost) == 1;
    // Outside versus the lives are shared, so one death sets the reduced number for all players.
    // In versus only this player's number falls, and with the no-loss option nobody's.
    if (!versus) {
        PlayerAddLives(*this, -1);
        SetAllPlayersLives(lives);
    } else if (!keepLives) {
        PlayerAddLives(*this, -1);
        if (WorldPlayer* entry = EntryOf(*this)) {
            entry->lives = lives;
        }
    }
    // A versus game with lives ends when at most one player is left, and the survivor's number
    // goes with the command. A player without lives still passes on to the return below while two
    // or more are living.
    if (versus && !keepLives) {
        std::uint16_t survivor = 0;
        if (CountLivingPlayers(&survivor) <= 1) {
            if (world != nullptr) {
                world->playCommand = '@';
                world->commandArgument = survivor;
            }
            return kStateGone;
        }
    } else if (!versus && TotalPlayerLives() == 0) {
        if (world != nullptr) {
            world->playCommand = '>';
            world->commandArgument = 0;
        }
        return kStateGone;
    }
    // Back in the game.
    if (carriedKind == kCarriedDetonator) {
        PlayerExplodeBombs(*this);
    }
    PlayerSetAlternateForm(*this, false);
    // The variant is restored while the item 19 flag is still set; the status is overwritten a few
    // lines further down, and savedVariant would then be ignored.
    if ((statusFlags & kStatusItem19) != 0) {
        SpriteVariantSet(*this, static_cast<std::int8_t>(savedVariant));
    }
    PlayerSpendCarried(*this);
    PlayerSetAllItemCounts(*this, 0);
    // All effects are dropped at once. With no lives left the single remaining flag makes the
    // player neither collide nor be hurt, and Monks ignore it.
    SetStatus(*this, lives == 0 ? kStatusNoLives : 0);
    // The player's own start point comes first, then the level's entry for its number. With
    // neither there is nowhere to put it, and it stays gone.
    CellPoint cell = startPoint;
    if (cell == kUnsetCell && world != nullptr && world->level != nullptr) {
        StartPosition entry;
        LevelGetStartPositionByNumber(*world->level, kStartPositionKind3, id, entry);
        cell = entry.cell;
    }
    if (cell == kUnsetCell) {
        return kStateGone;
    }
    SetHidden(0, 1);
    CharacterSetPosition(*this, cell);
    meetingChecked = 0;
    return kStatePlacing;
}

void Player::RefillBomb(Item& bomb) {
    PlayerRefillBomb(*this, bomb);
}

PlayerA::PlayerA() {
    kind = kCharacterPlayerA;
}

std::uint16_t PlayerA::TypeId() const {
    return kTypePlayerA;
}

std::uint32_t PlayerA::SequenceId(std::uint32_t animation) {
    return (Alternate(*this) ? kPlayerAltSequenceBase : kPlayerSequenceBase) + animation;
}

Character* PlayerA::Clone() const {
    return CloneCharacterStarted(*this);
}

PlayerB::PlayerB() {
    kind = kCharacterPlayerB;
}

std::uint16_t PlayerB::TypeId() const {
    return kTypePlayerB;
}

std::uint32_t PlayerB::SequenceId(std::uint32_t animation) {
    if (Alternate(*this)) {
        return kPlayerAltSequenceBase + animation;
    }
    const std::uint32_t own = kPlayerBSequenceBase + animation;
    // The sum is tested before it is cut to 16 bits, as a larger one would otherwise name some
    // unrelated resource. Without a sequence of its own, PlayerB uses the shared one.
    if (own <= 0xFFFF && GetResourceSize(ResourceTypeTag("Sdt"), static_cast<std::uint16_t>(own)) != 0) {
        return own;
    }
    return kPlayerSequenceBase + animation;
}

// Tries the given picture first, then the one without PlayerB's offset, so PlayerB need not have a
// picture of its own for everything. Numbers not above the offset have no such counterpart and
// fail.
std::uint16_t PlayerB::LoadImage(std::uint32_t resourceId) {
    if (Player::LoadImage(resourceId) != 0) {
        return 1;
    }
    if (resourceId <= kPlayerBImageOffset) {
        return 0;
    }
    return Player::LoadImage(resourceId - kPlayerBImageOffset);
}

std::uint32_t PlayerB::LookUpImage() {
    const std::uint32_t picture = Player::LookUpImage();
    // The offset is added once only: 0 stays 0 for no picture, and numbers from 29000 up are
    // already PlayerB's own and stay as they are.
    return picture != 0 && picture < kPlayerBImagesFrom ? picture + kPlayerBImageOffset : picture;
}

Character* PlayerB::Clone() const {
    return CloneCharacterStarted(*this);
}

void InstallPlayerCharacters() {
    SetCharacterConstructor(kCharacterPlayerA, MakePlayer<PlayerA>);
    SetCharacterConstructor(kCharacterPlayerB, MakePlayer<PlayerB>);
}

Player* PlayerOf(Character* character) {
    return character != nullptr && CharacterIsPlayer(*character) ? dynamic_cast<Player*>(character) : nullptr;
}

// Monks leave a player alone in the alternate form, under the item 18 effect, in a kind 9 volume
// or without lives. The states 700 to 799, 1300 to 1399, 800, 805 and 808 protect it as well.
bool PlayerIsMonkTarget(Character& character) {
    Player* p = PlayerOf(&character);
    if (p == nullptr) {
        return false;
    }
    if ((p->statusFlags & (kStatusAlternateForm | kStatusItem18 | kStatusInKind9Volume | kStatusNoLives)) != 0) {
        return false;
    }
    const std::uint32_t s = CharacterResolveState(*p, 0, 1);
    return !(s == 800 || s == 805 || s == 808 || In(s, 700, 799) || In(s, 1300, 1399));
}

// Fills bytes 1 to 20 and leaves byte 0 untouched; the player's own data follows from byte 21. The
// fields are cut to the width of their place, so only the low byte of the flags, the number and
// the variant is stored.
void CharacterFillNetStateHead(Character& c, SyncRecord& record) {
    record.bytes[1] = kNetStatePlayer;
    SyncRecordPutU16(record, 2, static_cast<std::uint16_t>(c.position.x));
    SyncRecordPutU16(record, 4, static_cast<std::uint16_t>(c.position.y));
    SyncRecordPutU16(record, 6, static_cast<std::uint16_t>(c.position.z));
    SyncRecordPutU16(record, 8, static_cast<std::uint16_t>(c.animationId));
    record.bytes[10] = c.imageFrame;
    record.bytes[11] = static_cast<std::uint8_t>(c.flags & 0xFF);
    SyncRecordPutU16(record, 12, static_cast<std::uint16_t>(c.drawCell.x));
    SyncRecordPutU16(record, 14, static_cast<std::uint16_t>(c.drawCell.y));
    SyncRecordPutU16(record, 16, static_cast<std::uint16_t>(c.drawCell.z));
    record.bytes[18] = static_cast<std::uint8_t>(c.id);
    record.bytes[19] = c.drawOrder;
    record.bytes[20] = static_cast<std::uint8_t>(c.index);
}

std::uint8_t PlayerGetItemCount(Player& player, std::uint16_t slot) {
    return ValidSlot(slot) ? player.itemCounts[slot - 1] : 0;
}

void PlayerSetItemCount(Player& player, std::uint16_t slot, int count, std::uint16_t redraw) {
    if (!ValidSlot(slot)) {
        return;
    }
    // Clamped before it is narrowed: removing one from an empty slot gives -1, which becomes 0 and
    // not 255.
    const auto value = static_cast<std::uint8_t>(std::clamp<int>(count, 0, kInventoryMax));
    player.itemCounts[slot - 1] = value;
    // The selection follows the stock: the first item to arrive is selected when nothing was, and
    // emptying the selected slot moves on to the next one that has something.
    if (player.selectedSlot == 0 && value > 0) {
        PlayerSelectSlot(player, static_cast<std::uint8_t>(slot), redraw);
    } else if (player.selectedSlot == slot && value == 0) {
        PlayerSelectNext(player, kSelectForward);
    }
    // Anything but 1 is turned into 2 here, so a caller passing 0 still queues a net state.
    Redraw(player, PlayerField::Items, redraw == 1 ? 1 : 2);
}

void PlayerAddItemCount(Player& player, std::uint16_t slot, int delta, std::uint16_t redraw) {
    PlayerSetItemCount(player, slot, PlayerGetItemCount(player, slot) + delta, redraw);
}

// Sets the counts directly, without display or net state; announcing the change is left to the
// caller. Only the value 0 also drops the selection.
void PlayerSetAllItemCounts(Player& player, std::uint8_t value) {
    player.itemCounts.fill(std::min(value, kInventoryMax));
    if (value == 0) {
        player.selectedSlot = 0;
    }
}

void PlayerSetItemCounts(Player& player, const std::uint8_t counts[kInventorySlots], std::uint16_t redraw) {
    for (std::uint16_t slot = 1; slot <= kInventorySlots; ++slot) {
        PlayerSetItemCount(player, slot, counts[slot - 1], redraw);
    }
}

std::uint8_t PlayerGetSelectedSlot(const Player& player) {
    return player.selectedSlot;
}

void PlayerSelectSlot(Player& player, std::uint8_t slot, std::uint16_t redraw) {
    if (slot == player.selectedSlot) {
        return;
    }
    player.selectedSlot = slot;
    if (redraw == 1) {
        gHooks.redraw(player.id, PlayerField::Slot);
        // The sound is played only for the player at this machine, not for the others whose
        // selection is shown here.
        if (player.id == gHooks.localCharacterId()) {
            gHooks.playSound(kSoundSelect, kSelectVolume);
        }
    } else {
        player.QueueNetState(2, 0);
    }
}

void PlayerSelectNext(Player& player, std::uint16_t mode) {
    // A mode in the slot range names a slot outright, and an empty one leaves the selection
    // unchanged.
    if (ValidSlot(mode)) {
        if (player.itemCounts[mode - 1] != 0) {
            PlayerSelectSlot(player, static_cast<std::uint8_t>(mode), 1);
        }
        return;
    }
    if (mode != kSelectForward && mode != kSelectBackward) {
        return;
    }
    const int step = mode == kSelectForward ? 1 : -1;
    int slot = player.selectedSlot;
    // The search wraps at both ends and takes at most one round, which ends on the starting slot.
    // From slot 0 it begins at slot 1 going forward and at the last slot going backward. When all
    // are empty, slot 0 is selected.
    for (int tries = 0; tries < kInventorySlots; ++tries) {
        slot += step;
        if (slot < 1) {
            slot = kInventorySlots;
        } else if (slot > kInventorySlots) {
            slot = 1;
        }
        if (player.itemCounts[slot - 1] != 0) {
            PlayerSelectSlot(player, static_cast<std::uint8_t>(slot), 1);
            return;
        }
    }
    PlayerSelectSlot(player, 0, 1);
}

std::uint8_t PlayerGetLives(const Player& player) {
    return player.lives;
}

void PlayerSetLives(Player& player, std::uint8_t value, std::uint16_t redraw) {
    player.lives = std::min(value, kPlayerMaxLives);
    if (redraw == 1) {
        gHooks.redraw(player.id, PlayerField::Lives);
    }
}

// The clamp works on the int sum, so losing a life at 0 stays at 0. The display is not told; only
// PlayerSetLives with redraw 1 does that.
void PlayerAddLives(Player& player, int delta) {
    PlayerSetLives(player, static_cast<std::uint8_t>(std::clamp<int>(player.lives + delta, 0, kPlayerMaxLives)), 0);
}

std::uint8_t PlayerGetCarriedKind(const Player& player) {
    return player.carriedKind;
}

void PlayerSetCarriedKind(Player& player, std::uint8_t kindValue, std::uint16_t redraw) {
    player.carriedKind = kindValue;
    if (redraw == 1) {
        gHooks.redraw(player.id, PlayerField::Carried);
    }
}

std::uint8_t PlayerGetCarriedCount(const Player& player) {
    return player.carriedCount;
}

void PlayerSetCarriedCount(Player& player, std::uint8_t count, std::uint16_t redraw) {
    player.carriedCount = count;
    if (redraw == 1) {
        gHooks.redraw(player.id, PlayerField::Carried);
    }
}

bool PlayerHasCarried(const Player& player) {
    return player.carriedKind != kNoCarriedKind;
}

std::uint8_t PlayerSpendCarried(Player& player) {
    const std::uint8_t old = player.carriedKind;
    PlayerSetCarriedKind(player, kNoCarriedKind, 1);
    PlayerSetCarriedCount(player, 0, 1);
    return old;
}

void PlayerTakePicked(Player& player) {
    if (player.pickedKind == kNoCarriedKind) {
        PlayerSpendCarried(player);
        return;
    }
    std::uint8_t count = 0;
    // An accumulating kind adds one to the number carried, so 2 becomes 3, and a counted kind
    // brings its own number. Other kinds have no number and get 0.
    if (player.pickedKind == kCarriedAccumulating) {
        count = static_cast<std::uint8_t>(player.carriedCount + 1);
    } else if (player.pickedKind == kCarriedCounted) {
        count = player.pickedCount;
    }
    PlayerSetCarriedKind(player, player.pickedKind, 1);
    PlayerSetCarriedCount(player, count, 1);
    player.pickedKind = kNoCarriedKind;
    player.pickedCount = 0;
    player.QueueNetState(2, 0);
}

void PlayerSetItem18Effect(Player& player, bool on) {
    if (on) {
        // A second pick-up while the effect is running neither extends it nor plays the sound
        // again.
        if ((player.statusFlags & kStatusItem18) == 0) {
            SetStatus(player, static_cast<std::uint8_t>(player.statusFlags | kStatusItem18));
            player.effectCountdown = kPlayerEffectTicks;
            player.HandleEvent(kEventSoundKeep, kSoundItem18);
        }
    } else {
        SetStatus(player, static_cast<std::uint8_t>(player.statusFlags & ~kStatusItem18));
    }
    player.QueueNetState(2, 0);
}

void PlayerSetItem19Effect(Player& player, bool on) {
    if (on) {
        // The variant is saved only when the effect begins; once it runs, Update has already
        // changed the index. Unlike the item 18 effect, a second pick-up starts the countdown
        // again.
        if ((player.statusFlags & kStatusItem19) == 0) {
            player.savedVariant = static_cast<std::uint8_t>(player.index);
        }
        SetStatus(player, static_cast<std::uint8_t>(player.statusFlags | kStatusItem19));
        player.effectCountdown = kPlayerEffectTicks;
        player.HandleEvent(kEventSoundKeep, kSoundItem19);
    } else {
        if ((player.statusFlags & kStatusItem19) != 0) {
            SpriteVariantSet(player, static_cast<std::int8_t>(player.savedVariant));
        }
        SetStatus(player, static_cast<std::uint8_t>(player.statusFlags & ~kStatusItem19));
    }
    player.QueueNetState(2, 0);
}

// Only the flag changes. Image table, sequences, transitions and sprite base are looked up through
// it each time they are asked for, so callers set the form before the variant or a new state.
void PlayerSetAlternateForm(Player& player, bool on) {
    SetStatus(player, static_cast<std::uint8_t>(on ? player.statusFlags | kStatusAlternateForm
                                                   : player.statusFlags & ~kStatusAlternateForm));
}

bool PlayerCanPlaceBomb(const Player& player) {
    // The test for slot 0 has to come before the count is read, since slot 0 would index in front
    // of the array.
    return player.bombCooldown == 0 && player.selectedSlot != 0 && player.itemCounts[player.selectedSlot - 1] != 0;
}

void PlayerSetBombCooldown(Player& player, std::uint8_t ticks) {
    player.bombCooldown = ticks;
}

void PlayerSetRefillFlag(Player& player, std::uint8_t flag) {
    player.refillFlag = flag;
}

void PlayerRefillBomb(Player& player, Item& bomb) {
    const auto* exploded = dynamic_cast<const Bomb*>(&bomb);
    // A bomb is given back only in a network game with the refill option at 1, and while
    // refillFlag is set; AnnounceDeath clears that flag when the player dies.
    if (exploded == nullptr || !RuleNetworkGame() || player.refillFlag == 0 || gHooks.gameOption(kOptionRefill) != 1) {
        return;
    }
    PlayerAddItemCount(player, BombPattern(*exploded), 1, 0);
}

int PlayerGetKills(const Player& player, int slot) {
    // The table is unsigned but holds signed numbers: one death without a killer stores 0xFFFF,
    // which reads back as -1.
    return slot >= 0 && slot < kPlayerKillSlots ? static_cast<std::int16_t>(player.killTable[slot]) : 0;
}

void PlayerAddKills(Player& player, int slot, int delta) {
    if (slot < 0 || slot >= kPlayerKillSlots) {
        return;
    }
    player.killTable[slot] = static_cast<std::uint16_t>(player.killTable[slot] + delta);
}

// The player's own entry holds its deaths without a killer as negative numbers, so three kills and
// one such death give 2.
int PlayerTotalKills(const Player& player) {
    int total = 0;
    for (int slot = 0; slot < kPlayerKillSlots; ++slot) {
        total += PlayerGetKills(player, slot);
    }
    return total;
}

bool PlayerStateIn1300To1399(Player& player, std::uint32_t id) {
    return CharacterStateIn1300To1399(player, id);
}

bool PlayerStateIn1400To1403(Player& player, std::uint32_t id) {
    return CharacterStateIn(player, id, 1400, 1403);
}

bool PlayerStateIn1404To1415(Player& player, std::uint32_t id) {
    return CharacterStateIn(player, id, 1404, 1415);
}

bool PlayerCanStartState1400(Player& player) {
    return !(PlayerStateIn1400To1403(player) || CharacterStateIs800(player) || CharacterStateIs805(player) ||
             CharacterStateIn700To799(player) || CharacterStateIn900To903(player));
}

// Keeps AfterClockStep from saving and starting the return again while it is already running,
// which would overwrite the saved state with the timed one. The states 1500 to 1503 and 1508 to
// 1515 must finish first.
bool PlayerCanStartState1404(Player& player) {
    return !(PlayerStateIn1404To1415(player) || CharacterStateIn(player, 0, 1500, 1503) ||
             CharacterStateIn(player, 0, 1508, 1515));
}
