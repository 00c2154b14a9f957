/*
 * Drives a grid character through its animations: the state id in animationId says what it is
 * doing, and keyframe events step it to another cell, start states or place its picture. PreUpdate
 * turns the permitted action bits into a new state, and HandleEvent lets the rules answer a step
 * with a state before the cell changes. Ids from kFirstTransitionState on are transitions;
 * resolvedState caches the state they lead to and is refreshed by SetAnimation, SeekFrame and
 * AdvanceFrame. Drawing and hit tests shift the element by a screen offset projected from the draw
 * cell.
 */
#include "game/world/character.h"

#include "engine/core/byte_stream.h"
#include "engine/core/error_handler.h"
#include "engine/core/program.h"
#include "game/world/anim_transitions.h"
#include "game/world/change_record.h"
#include "game/world/item.h"
#include "game/world/projection.h"

namespace {

// One set serves all characters, so SetCharacterRules also changes those already alive. The
// methods below call its members without testing for an empty one, so a replacement has to fill in
// those they use.
CharacterRules gRules;
std::uint16_t gNextId = 0;

constexpr std::uint16_t kLastCharacterId = 32767;
constexpr std::uint16_t kIdsRestartAt = 2000;
constexpr std::uint16_t kErrorIdsUsedUp = 1;
constexpr std::int16_t kShiftPixels = 40;

// Action bits a keyframe's mask gives: bit 6 also lets the four aimed volume actions through, and the
// inventory choices are never held back.
constexpr std::uint32_t kActionVolumeAhead = 1u << 6;
constexpr std::uint32_t kActionsAimedVolume = 0xFu << 13;
constexpr std::uint32_t kActionsInventory = 0xFFu << 17;

// The running and turning states from which a change onto a bar turns first.
constexpr std::uint32_t kBarLinkAlongX = 5400;
constexpr std::uint32_t kBarLinkAlongXTurned = 5402;
constexpr std::uint32_t kBarLinkAlongY = 5412;
constexpr std::uint32_t kBarLinkAlongYTurned = 5414;
constexpr std::uint32_t kTurnBase = 1000;

bool In(std::uint32_t id, std::uint32_t first, std::uint32_t last) {
    return id >= first && id <= last;
}

bool Running(std::uint32_t id) {
    return In(id, 100, 199) || In(id, 5000, 5004);
}

bool NamesAnimation(std::uint16_t eventKind) {
    return eventKind == kEventStartAnimation || eventKind == kEventStartWithTransition;
}

// The next animation a sequence names, met walking its keyframes from the index in the step's direction.
std::uint32_t WalkToLink(const AnimSequence* sequence, int index, int step) {
    if (sequence == nullptr || sequence->keyframeCount == 0) {
        return 0;
    }
    const int count = sequence->keyframeCount;
    // The index is pulled into range first: with 8 keyframes, index 9 and step 1 look at keyframe
    // 7 alone. Index 3 with step -1 looks at 3, 2, 1 and 0, so a link on keyframe 5 is passed
    // over, as reverse play will not reach it. A step of 0 counts as forward.
    index = index < 0 ? 0 : (index >= count ? count - 1 : index);
    step = step < 0 ? -1 : 1;
    for (int i = index; i >= 0 && i < count; i += step) {
        if (NamesAnimation(sequence->keyframes[i].event.kind)) {
            return sequence->keyframes[i].event.argument;
        }
    }
    return 0;
}

// The keyframe whose event carries a sequence's next animation: the last one when it names one, else the
// first that does; a sequence whose events name none gets its last keyframe made into the start.
void SetNextAnimation(AnimSequence* sequence, std::uint32_t next) {
    if (sequence == nullptr || sequence->keyframeCount == 0) {
        return;
    }
    AnimKeyframe* frames = sequence->keyframes.get();
    AnimKeyframe& last = frames[sequence->keyframeCount - 1];
    AnimKeyframe* target = NamesAnimation(last.event.kind) ? &last : nullptr;
    for (int i = 0; target == nullptr && i < sequence->keyframeCount; ++i) {
        if (NamesAnimation(frames[i].event.kind)) {
            target = &frames[i];
        }
    }
    if (target == nullptr) {
        target = &last;
        target->event.kind = kEventStartAnimation;
    }
    // A link that was found keeps its kind, so a kEventStartWithTransition stays one and only its
    // argument changes. A last keyframe made into a link above loses the event it had.
    target->event.argument = next;
}

// The link a change from a running state onto a bar turns through first; 0 for none.
std::uint32_t BarLink(std::uint32_t current, std::uint32_t next) {
    const std::uint16_t from = StateFacing(current);
    const std::uint16_t to = StateFacing(next);
    if (In(next, 500, 502)) {
        if (to == from) {
            return 0;
        }
        // From 101 (facing 1) to 500 (facing 0) this gives 5400, and to 502 (facing 2) it gives
        // 5402; 501 has facing 1 as well and needs no turn.
        return to == 0 ? kBarLinkAlongX : kBarLinkAlongXTurned;
    }
    if (In(next, 504, 506)) {
        // For 504 to 506 the pairs that need no turn are not the equal facings but 1 to 2 and 3 to
        // 0: 103 goes straight into 504, while 100 turns through 5412 first.
        if ((from == 1 && to == 2) || (from == 3 && to == 0)) {
            return 0;
        }
        return to == 0 ? kBarLinkAlongY : kBarLinkAlongYTurned;
    }
    return 0;
}

// Zero means nothing is cached, and CharacterResolveState then walks the links itself. The answer
// depends on the keyframe and the play direction as well as the animation, so this has to run
// after any of them changes.
void RefreshResolvedState(Character& character) {
    character.resolvedState =
        character.IsTransitionState(character.animationId) ? CharacterLinkedState(character, character.animationId) : 0;
}

// The element's point moved by the screen offset for one call: added for good, every draw would move the
// sprite further.
template <class F> auto WithScreenOffset(Character& character, F&& call) {
    // The call sees the shifted point in x and y and must return a value, which is why callers
    // with nothing to report return 0. A placed character's point goes through the conversion from
    // level to view pixels; an unplaced one's is used as it stands.
    const std::int16_t x = character.x;
    const std::int16_t y = character.y;
    if (character.placed != 0) {
        LevelPixel view;
        LevelToViewPixel({static_cast<std::int16_t>(x + character.screenOffsetX),
                          static_cast<std::int16_t>(y + character.screenOffsetY)},
                         view);
        character.x = view.x;
        character.y = view.y;
    } else {
        character.x = static_cast<std::int16_t>(x + character.screenOffsetX);
        character.y = static_cast<std::int16_t>(y + character.screenOffsetY);
    }
    auto result = call();
    character.x = x;
    character.y = y;
    return result;
}

} // namespace

const CharacterRules& GetCharacterRules() {
    return gRules;
}

void SetCharacterRules(const CharacterRules& rules) {
    gRules = rules;
}

void ResetCharacterRules() {
    gRules = CharacterRules{};
}

Character::Character() = default;

// The copy is a character in its own right: it takes a fresh id, its sound part starts anew, and
// its previous cell equals its cell, so it does not look as if it had just moved.
Character::Character(const Character& other)
    : ImageElement(other), SoundEmitter(), SpriteVariant(), position(other.position), id(AllocCharacterId()),
      kind(other.kind), startAnimation(other.startAnimation), startPoint(other.startPoint),
      previousPosition(other.position), statusFlags(other.statusFlags), effectCountdown(other.effectCountdown) {
    index = other.index;
}

Character::~Character() = default;

std::uint16_t Character::Read(ByteStream& stream, std::uint8_t version) {
    const std::uint16_t base = ImageElement::Read(stream, version);
    if (base != 1) {
        return base;
    }
    // Read into locals so that a stream that runs out leaves the cells and the start animation as
    // they were. Older versions carry no start animation and get the default; Write makes the same
    // version test, and the two must agree or whatever follows in the stream is read from the
    // wrong place.
    CellPoint cell;
    CellPoint start;
    CellPointRead(cell, stream, version);
    CellPointRead(start, stream, version);
    std::uint32_t animation = kCharacterDefaultStart;
    if (version >= kCharacterStartAnimationFrom) {
        animation = ByteStreamReadU32(stream);
    }
    if (ByteStreamFailed(stream)) {
        return 0;
    }
    position = cell;
    previousPosition = cell;
    startPoint = start;
    startAnimation = animation;
    return 1;
}

std::uint16_t Character::Write(ByteStream& stream, std::uint8_t version) {
    const std::uint16_t base = ImageElement::Write(stream, version);
    if (base != 1) {
        return base;
    }
    ByteStreamWriteU16(stream, kind);
    CellPointWrite(position, stream, version);
    CellPointWrite(startPoint, stream, version);
    if (version >= kCharacterStartAnimationFrom) {
        ByteStreamWriteU32(stream, startAnimation);
    }
    return ByteStreamFailed(stream) ? 0 : 1;
}

std::uint16_t Character::TypeId() const {
    return kTypeCharacter;
}

std::uint16_t Character::Category() const {
    return kCategoryCharacter;
}

std::uint16_t Character::PreUpdate(std::uint32_t actionMask) {
    if (sequence != nullptr && sequence->keyframeCount > 0) {
        const int count = sequence->keyframeCount;
        // Read as signed, so an index of 0xFFFF counts as -1 and is held to keyframe 0 instead of
        // the last one.
        const int at = static_cast<std::int16_t>(frameIndex);
        const std::uint32_t accepted = sequence->keyframes[at < 0 ? 0 : (at >= count ? count - 1 : at)].actions;
        // A keyframe that accepts only bit 6 lets through bit 6, bits 13 to 16 and the inventory
        // bits 17 to 24; a request on bit 3 is dropped. Without keyframes the actions reach the
        // rules unfiltered.
        std::uint32_t allowed = accepted | kActionsInventory;
        if ((accepted & kActionVolumeAhead) != 0) {
            allowed |= kActionsAimedVolume;
        }
        actionMask &= allowed;
    }
    const std::uint32_t state = gRules.stateForActions(*this, actionMask);
    if (state == 0) {
        return 0;
    }
    SetAnimation(state, 0, kAnimForward, 1);
    return 1;
}

void Character::SeekFrame(std::uint16_t time) {
    ImageElement::SeekFrame(time);
    RefreshResolvedState(*this);
}

void Character::QueueChange(ChangeRecordList* changes, std::uint32_t value, std::uint8_t mode) {
    // The id goes into the record but is not part of the list's key. Two characters asking for the
    // same sound in the same cell during one step therefore share one entry, and the later request
    // replaces the earlier.
    QueueChangeRecord(changes, kChangeOwnerCharacter, position, static_cast<std::uint16_t>(value), mode, id);
}

void Character::AdvanceFrame() {
    ImageElement::AdvanceFrame();
    RefreshResolvedState(*this);
}

std::uint16_t Character::HandleEvent(std::uint16_t eventKind, std::uint32_t argument) {
    switch (eventKind) {
    case kEventCharacterPlace: {
        CellPoint offset;
        // Without a sequence the packed offset is 0, so a placed character is drawn at its own
        // cell.
        UnpackCellOffset(offset, sequence != nullptr ? sequence->move : 0);
        CharacterSetDrawOffset(*this, offset, (flags & kImageMirrored) != 0 ? 1 : 0);
        return 0;
    }
    case kEventCharacterMove: {
        CellPoint delta;
        UnpackCellOffset(delta, argument);
        // Reverse play takes the step back: a packed +1 in x becomes -1, and the rules are asked
        // about kDirMinusX.
        if (frameStep == -1) {
            delta = {static_cast<std::int16_t>(-delta.x), static_cast<std::int16_t>(-delta.y),
                     static_cast<std::int16_t>(-delta.z)};
        }
        std::uint8_t bits = 0;
        bits |= delta.x > 0 ? kDirPlusX : (delta.x < 0 ? kDirMinusX : 0);
        bits |= delta.y > 0 ? kDirPlusY : (delta.y < 0 ? kDirMinusY : 0);
        bits |= delta.z > 0 ? kDirDown : (delta.z < 0 ? kDirUp : 0);
        // Set before the rules are asked and left at 1 when they answer with a state, which then
        // starts instead of the step while the cell stays. Only a real change of cell clears it
        // and returns 1; a delta of zero leaves it set and returns 0.
        movePending = 1;
        const std::uint32_t state = StateForMove(bits);
        if (state != 0) {
            SetAnimation(state, 0, kAnimForward, 1);
            return 0;
        }
        const CellPoint old = position;
        CharacterSetPosition(*this, {static_cast<std::int16_t>(position.x + delta.x),
                                     static_cast<std::int16_t>(position.y + delta.y),
                                     static_cast<std::int16_t>(position.z + delta.z)});
        if (position != old) {
            meetingChecked = 0;
            movePending = 0;
        }
        return movePending == 0 ? 1 : 0;
    }
    case kEventCharacterCommand: {
        std::uint32_t state = 0;
        if (argument == kCharacterCommandLadder) {
            state = gRules.ladderRule(*this);
        } else if (argument == kCharacterCommandDeathEnd) {
            state = gRules.deathEnd(*this);
        } else {
            // Level completion is reported to the rules and then, like the commands not named
            // above, still handed to the base class.
            if (argument == kCharacterCommandLevelDone) {
                gRules.levelCompleted(*this);
            }
            return ImageElement::HandleEvent(eventKind, argument);
        }
        if (state != 0) {
            SetAnimation(state, 0, kAnimForward, 1);
        }
        return 0;
    }
    default:
        return ImageElement::HandleEvent(eventKind, argument);
    }
}

std::uint16_t Character::LookupTransition(std::uint32_t* animation, std::uint16_t* label) {
    // There is nothing to join when no animation is playing, none is wanted, or the wanted one is
    // already playing. The caller's animation and label stay untouched on these early returns.
    if (animation == nullptr || label == nullptr || animationId == 0 || *animation == 0 || *animation == animationId) {
        return 0;
    }
    const std::uint32_t table = TransitionTableId();
    if (table == 0) {
        return 0;
    }
    return AnimTransitionsLookup(TransitionCacheGet(table), animationId, GameObjectFrameLabel(*this, 0), *animation,
                                 *label, animation, label);
}

std::uint16_t Character::SetAnimation(std::uint32_t state, std::uint16_t label, std::uint16_t direction,
                                      std::uint16_t smooth) {
    std::uint32_t link = 0;
    std::uint32_t started = state;
    // Running in 101 toward bar state 500 gives link 5400, so the turn 1001 (1000 plus facing 1)
    // is started in its place. Both are worked out before the base call because they depend on the
    // animation being left.
    if (smooth != 0 && Running(animationId)) {
        link = BarLink(animationId, state);
        if (link != 0) {
            started = kTurnBase + StateFacing(animationId);
        }
    }
    if (ImageElement::SetAnimation(started, label, direction, smooth) == 0) {
        return 0;
    }
    // The link is written after the base call so that it lands in the turn's sequence and not in
    // the running one. The state asked for is not stored: the link's own keyframes have to lead on
    // to it.
    if (link != 0) {
        SetNextAnimation(sequence, link);
    }
    RefreshResolvedState(*this);
    return 1;
}

std::uint16_t Character::LoadImage(std::uint32_t resourceId) {
    const std::uint16_t r = ImageElement::LoadImage(resourceId);
    // CharacterSetPosition leaves the draw cell alone, so it is brought up to the present cell,
    // sequence and mirror flag here. Without this a character that has stepped would still be
    // drawn where it was.
    if (placed != 0) {
        HandleEvent(kEventCharacterPlace, 0);
    }
    return r;
}

void Character::SetPlaced(std::uint8_t value) {
    ImageElement::SetPlaced(value);
    // Comes after the base call because the draw offset depends on placed, and it runs in both
    // directions: taking a character off the level also changes how its offset is projected.
    HandleEvent(kEventCharacterPlace, 0);
}

SpriteDrawFlags Character::GetDrawParams(SpriteDrawOptions* options) {
    SpriteDrawFlags out = ImageElement::GetDrawParams(options);
    // Records that mark their pictures as drawn in their own colours keep them.
    if (options != nullptr && pack != 0 && (flags & 0x10) == 0) {
        options->colours = colours;
        out |= kSpriteOwnColours;
    }
    return out;
}

void Character::Draw(const Rect16* clip) {
    if ((flags & kImageHidden) != 0) {
        return;
    }
    WithScreenOffset(*this, [&] {
        ImageElement::Draw(clip);
        return 0;
    });
}

void Character::Invalidate() {
    if ((flags & kImageHidden) != 0) {
        return;
    }
    WithScreenOffset(*this, [&] {
        ImageElement::Invalidate();
        return 0;
    });
}

std::uint16_t Character::HitTest(const Point16* point) {
    if ((flags & kImageHidden) != 0) {
        return 0;
    }
    // Uses the same shifted point as Draw, so a hit agrees with the picture on screen.
    return WithScreenOffset(*this, [&] { return ImageElement::HitTest(point); });
}

Character* Character::Clone() const {
    return CloneCharacterStarted(*this);
}

std::uint8_t Character::GetSpriteVariant() {
    return static_cast<std::uint8_t>(index);
}

std::uint32_t Character::StateForMove(std::uint8_t directionBits) {
    return gRules.stateForMove(*this, directionBits);
}

std::uint32_t Character::StateWhenIdle() {
    return gRules.stateWhenIdle(*this);
}

bool Character::IsTransitionState(std::uint32_t state) {
    return (state == 0 ? animationId : state) >= kFirstTransitionState;
}

std::uint16_t Character::StateClass(std::uint32_t state) {
    // Resolving first gives a transition the class of the state it leads to. The 600s are split:
    // 600 to 603 and 612 to 615 are ground, 604 to 608 and 616 to 638 bar, 640 to 647 ladder. Ids
    // in the gaps, such as 610 or 639, end as kStateClassNone, so a new state needs its range
    // added here.
    const std::uint32_t s = CharacterResolveState(*this, state, 1);
    if (In(s, 1000, 1099) || Running(s) || In(s, 200, 299) || In(s, 600, 603) || In(s, 612, 615)) {
        return kStateClassGround;
    }
    if (In(s, 300, 399)) {
        return kStateClassFalling;
    }
    if (In(s, 400, 499) || In(s, 640, 647)) {
        return kStateClassLadder;
    }
    if (In(s, 500, 599) || In(s, 604, 608) || In(s, 616, 638)) {
        return kStateClassBar;
    }
    if (s == 800 || s == 805 || s == 808) {
        return kStateClassEntering;
    }
    if (In(s, 900, 903)) {
        return kStateClassLeaving;
    }
    if (In(s, 1200, 1207)) {
        return kStateClassHeld;
    }
    if (In(s, 700, 799)) {
        return kStateClassDying;
    }
    return kStateClassNone;
}

std::uint16_t Character::RefinedStateClass(std::uint32_t state) {
    return StateClass(state);
}

std::uint32_t Character::TransitionTableId() {
    // Zero stands for no table: LookupTransition then gives up before it asks the cache.
    return 0;
}

bool Character::CanCollide() {
    return true;
}

bool Character::CanBeHurtBy(Character*) {
    // The resolved state counts, so a transition that leads into 700 to 799 already protects the
    // character. State 800 does too, but 805 and 808 of the same class do not. Who does the
    // hurting makes no difference here.
    const std::uint32_t s = CharacterResolveState(*this, 0, 1);
    return !In(s, 700, 799) && s != 800;
}

void Character::AnnounceDeath(std::uint32_t, Character*) {}

Character* NewCharacter() {
    return new (std::nothrow) Character;
}

void DeleteCharacterRef(Character*& character) {
    delete character;
    character = nullptr;
}

std::uint16_t AllocCharacterId() {
    const std::uint16_t id = gNextId++;
    // Id 32767 is still handed out, with the warning raised in that same call; the next call
    // returns 2000. Ids 0 to 1999 are not given again until ResetCharacterIds.
    if (gNextId > kLastCharacterId) {
        ReportErrorCode(kErrorProcess, kErrorWarning, kErrorIdsUsedUp, "All character ids have been used!");
        gNextId = kIdsRestartAt;
    }
    return id;
}

void ResetCharacterIds() {
    gNextId = 0;
}

std::uint16_t StateFacing(std::uint32_t state) {
    // Ids come in groups of four, one per facing: 5402 gives 2 and 107 gives 3. States within a
    // hundred must keep this order, as facings are read from the number alone.
    return static_cast<std::uint16_t>(state % 100 % 4);
}

std::uint8_t FacingToDirectionBit(std::uint16_t facing) {
    static constexpr std::uint8_t kBits[4] = {kDirPlusX, kDirPlusY, kDirMinusY, kDirMinusX};
    // The mask keeps the index inside the table, but it also turns 4, the "no facing" answer of
    // DirectionBitToFacing, into +x. Test for 4 before passing it on.
    return kBits[facing & 3];
}

std::uint16_t DirectionBitToFacing(std::uint8_t bit) {
    switch (bit) {
    case kDirPlusX:
        return 0;
    case kDirPlusY:
        return 1;
    case kDirMinusY:
        return 2;
    case kDirMinusX:
        return 3;
    // Masks with several bits, the vertical bits and 0 all end here; kDirPlusX and kDirPlusY
    // together (3) give 4, not one of the two.
    default:
        return 4;
    }
}

void CharacterPlace(Character& character, const CellPoint& cell, std::uint32_t startAnimation, std::uint16_t id) {
    CharacterSetPosition(character, cell);
    // Cell and id are settled before the animation starts, because changes queued by a state are
    // recorded under both.
    character.id = id == kCharacterNoId ? AllocCharacterId() : id;
    character.startAnimation = startAnimation;
    if constexpr (program::kEditor) {
        character.SetAnimation(startAnimation, 0, kAnimForward, 1);
    } else {
        character.QueueAnimation(startAnimation, 0);
        character.Update(0);
    }
}

void CharacterSetPosition(Character& character, const CellPoint& cell) {
    // Only one earlier cell is remembered, so setting the same cell twice makes the two equal.
    // CharacterMoveBy shifts the cell without touching the previous one.
    character.previousPosition = character.position;
    character.position = cell;
}

void CharacterMoveBy(Character& character, std::int16_t dx, std::int16_t dy, std::int16_t dz) {
    character.position.x = static_cast<std::int16_t>(character.position.x + dx);
    character.position.y = static_cast<std::int16_t>(character.position.y + dy);
    character.position.z = static_cast<std::int16_t>(character.position.z + dz);
}

void CharacterSetStartPoint(Character& character, const CellPoint& cell) {
    character.startPoint = cell;
}

void CharacterSetDrawCell(Character& character, const CellPoint& cell, std::uint16_t shift) {
    character.drawCell = cell;
    LevelPixel pixel;
    ProjectCell(cell, pixel);
    // The shift moves the picture 40 pixels along screen x only; HandleEvent asks for it when the
    // image is mirrored.
    character.screenOffsetX = static_cast<std::int16_t>(pixel.x + (shift != 0 ? kShiftPixels : 0));
    character.screenOffsetY = pixel.y;
}

void CharacterSetDrawOffset(Character& character, const CellPoint& offset, std::uint16_t shift) {
    // A placed character at (5, 3, 2) with offset (-1, 0, 0) is drawn at cell (4, 3, 2). An
    // unplaced one has no cell to add, so drawCell holds the bare offset (-1, 0, 0).
    CellPoint cell = offset;
    if (character.placed != 0) {
        cell = {static_cast<std::int16_t>(character.position.x + offset.x),
                static_cast<std::int16_t>(character.position.y + offset.y),
                static_cast<std::int16_t>(character.position.z + offset.z)};
    }
    CharacterSetDrawCell(character, cell, shift);
}

void CharacterSetStartAnimation(Character& character, std::uint32_t id) {
    if (id == character.startAnimation) {
        return;
    }
    character.startAnimation = id;
    character.SetAnimation(id, 0, kAnimForward, 1);
}

std::uint32_t CharacterGetStartAnimation(const Character& character) {
    return character.startAnimation;
}

void CharacterSetFlags(Character& character, std::uint16_t bits) {
    character.characterFlags = static_cast<std::uint16_t>(character.characterFlags | bits);
}

void CharacterClearFlags(Character& character, std::uint16_t bits) {
    character.characterFlags = static_cast<std::uint16_t>(character.characterFlags & ~bits);
}

bool CharacterTestFlags(const Character& character, std::uint16_t bits) {
    return (character.characterFlags & bits) != 0;
}

std::uint16_t CharacterGetGold(const Character& character) {
    return character.gold;
}

void CharacterSetGold(Character& character, std::uint16_t count) {
    character.gold = count;
}

Item* CharacterGetMarker(const Character& character) {
    return character.marker;
}

void CharacterSetMarker(Character& character, Item* marker) {
    // The former marker is replaced but not freed here, and null takes the marker away.
    character.marker = marker;
    if (marker != nullptr) {
        marker->Invalidate();
    }
}

std::uint16_t CharacterGetMarkerEnabled(const Character& character) {
    return character.markerEnabled;
}

void CharacterSetMarkerEnabled(Character& character, std::uint16_t enabled) {
    character.markerEnabled = enabled;
}

void CharacterSetStatusFlags(Character& character, std::uint8_t flags, std::uint16_t notify) {
    if (flags == character.statusFlags) {
        // An unchanged value returns before the notice, so statusChanged hears of real changes
        // only. The flags are replaced as a whole, not merged as in CharacterSetFlags, and any
        // notify value other than 1 keeps the change quiet.
        return;
    }
    character.statusFlags = flags;
    if (notify == 1) {
        gRules.statusChanged(character.id);
    }
}

bool CharacterIsPlayer(const Character& character) {
    return character.kind == kCharacterPlayerA || character.kind == kCharacterPlayerB;
}

bool CharacterIsMonk(const Character& character) {
    return character.kind == kCharacterMonk;
}

std::uint16_t CharacterGetFacing(const Character& character, std::uint32_t id) {
    return StateFacing(id == 0 ? character.animationId : id);
}

bool CharacterFacesPlusX(const Character& character) {
    return CharacterGetFacing(character, 0) == 0;
}

bool CharacterFacesPlusY(const Character& character) {
    return CharacterGetFacing(character, 0) == 1;
}

bool CharacterFacesMinusY(const Character& character) {
    return CharacterGetFacing(character, 0) == 2;
}

bool CharacterFacesMinusX(const Character& character) {
    return CharacterGetFacing(character, 0) == 3;
}

std::uint8_t CharacterFacingBit(const Character& character) {
    return FacingToDirectionBit(CharacterGetFacing(character, 0));
}

std::uint32_t CharacterResolveState(Character& character, std::uint32_t id, std::uint16_t resolve) {
    const std::uint32_t state = id == 0 ? character.animationId : id;
    if (resolve == 0 || !character.IsTransitionState(state)) {
        return state;
    }
    // The cache belongs to the animation now playing; asking about another transition has to walk
    // that one's links, which loads its sequence.
    if (state == character.animationId && character.resolvedState != 0) {
        return character.resolvedState;
    }
    return CharacterLinkedState(character, state);
}

std::uint32_t CharacterLinkedState(Character& character, std::uint32_t id) {
    std::uint32_t state = id;
    // The depth limit ends the walk when transitions lead round in a circle. The result can
    // therefore still be a transition, either at the limit or when a sequence names no next
    // animation; callers must not take a plain state for granted.
    for (int depth = 0; depth < kCharacterLinkDepth && character.IsTransitionState(state); ++depth) {
        std::uint32_t next = 0;
        if (state == character.animationId && character.sequence != nullptr) {
            // The playing animation is searched from its present keyframe in its play direction,
            // since links already passed no longer count. Another animation is searched from its
            // start, and its sequence is released as soon as the id has been read.
            next = WalkToLink(character.sequence, static_cast<std::int16_t>(character.frameIndex), character.frameStep);
        } else {
            AnimSequence* other = LoadAnimSequence(character.SequenceId(state));
            next = WalkToLink(other, 0, 1);
            ReleaseAnimSequence(other);
        }
        if (next == 0) {
            break;
        }
        state = next;
    }
    return state;
}

bool CharacterDrawsLayerAbove(Character& character) {
    const std::uint32_t a = character.animationId;
    // The playing animation is tested before the resolved state, so links such as 5404 count
    // whatever they lead to. 5400 is not in this list and counts only when it resolves to a state
    // named below, such as 500.
    if (In(a, 5204, 5207) || In(a, 5420, 5450) || In(a, 516, 518) || In(a, 520, 522) || a == 5404 || a == 5406 ||
        a == 5508 || a == 5510) {
        return true;
    }
    const std::uint32_t s = CharacterResolveState(character, 0, 1);
    return In(s, 500, 502) || In(s, 504, 506) || In(s, 704, 710) || In(s, 720, 722);
}

bool CharacterDrawsLayerBelow(Character& character) {
    const std::uint32_t a = character.animationId;
    // These links count by their own id, as in CharacterDrawsLayerAbove. Otherwise the resolved
    // state decides: the falling states 300 to 399, and 805 alone of the entering ones.
    if (In(a, 5504, 5507) || a == 5408 || a == 5410) {
        return true;
    }
    const std::uint32_t s = CharacterResolveState(character, 0, 1);
    return In(s, 300, 399) || s == 805;
}
