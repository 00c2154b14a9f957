/*
 * Turns kind numbers and stream records into item objects and gives the kinds their behaviour. The
 * animation id doubles as the state: whether an item can be taken, is coming back or is falling is
 * read from that id, and a change of state means starting or queueing another animation. A record
 * goes through ReadItemRecord to CreateItem and then to the new object's own Read. A bomb goes
 * from ItemOnTaken through AfterClockStep to BombExplode, which ends in Respawn or in removal.
 * Blasts, characters and the network mode are reached through the item hooks, and the simulating
 * side alone runs the fuse and queues the explosion.
 */
#include "game/world/item_kinds.h"

#include <new>

#include "engine/core/byte_stream.h"
#include "game/world/anim_sequence.h"
#include "game/world/sync_record_set.h"
#include "game/world/volume_skin.h"
#include "game/world/world_hooks.h"

namespace {

constexpr std::uint16_t kItemKindUsesTimed = 8;
constexpr std::uint16_t kUsesOfKind14 = 3;
constexpr std::uint32_t kAnimKind14InUse = 1401;
constexpr std::uint32_t kHiddenItemAnimation = 50;
constexpr std::uint32_t kLinkedItemBase = 1584;
constexpr std::uint32_t kLinkedItemLabelled = 1690;
constexpr std::uint32_t kBombVariantBase = 7190;
constexpr std::uint32_t kLinkedVariantLow = 8570;
constexpr std::uint32_t kLinkedVariantHigh = 8580;
constexpr std::uint32_t kCommandTouched = 1;
constexpr std::uint32_t kCommandAreaEffect = 23;
constexpr std::uint32_t kCommandToggleEffect = 24;
constexpr std::int8_t kVariantWithoutCharacter = 2;
constexpr std::int8_t kVariantOfGrades = 1;
// Image flag: the element is drawn in its pack's own colours.
constexpr std::uint16_t kImageOwnColours = 0x10;

std::uint16_t gItemNumber = 0;

bool Simulating() {
    return GetWorldHooks().simulating() != 0;
}

bool SinglePlay() {
    return GetItemHooks().netMode() == 1;
}

// Both airborne states count: 1524 is what ItemOnTaken queues when nothing lies below, 1521 what a
// step over an empty cell starts.
bool Falling(const Item& item) {
    return item.animationId == kBombFalling || item.animationId == kBombSupportOpened;
}

// No character, or one the hook no longer knows, gives variant 2; whatever the hook wrote before
// answering false is dropped.
std::int8_t VariantOf(std::uint16_t characterId) {
    std::int8_t variant = kVariantWithoutCharacter;
    if (characterId == kNoCharacter || !GetItemHooks().characterVariant(characterId, variant)) {
        return kVariantWithoutCharacter;
    }
    return variant;
}

// Bombs and linked items draw in their character's colours unless the image asks for the pack's own.
SpriteDrawFlags VariantDrawParams(const SpriteVariant& variant, std::uint16_t imageFlags, SpriteDrawFlags out,
                                  SpriteDrawOptions* options) {
    // The colours and the flag that announces them are set together or not at all. A null options
    // pointer, pack 0 or missing colours leave the base class's result as it is.
    if (options != nullptr && variant.pack != 0 && variant.colours != nullptr && (imageFlags & kImageOwnColours) == 0) {
        options->colours = variant.colours;
        out |= kSpriteOwnColours;
    }
    return out;
}

struct PathMarkEntry {
    std::uint8_t bits;
    std::uint32_t animation;
};

// Tested in this order: the first entry whose bits are all set wins.
constexpr PathMarkEntry kPathMarks[] = {
    {kDirPlusX | kDirMinusX, 1308},
    {kDirPlusX | kDirMinusY, 1313},
    {kDirPlusX | kDirPlusY, 1310},
    {kDirPlusX, 1301},
    {kDirMinusX | kDirMinusY, 1312},
    {kDirMinusX | kDirPlusY, 1311},
    {kDirMinusX, 1304},
    {kDirPlusY | kDirMinusY, 1307},
    {kDirPlusY, 1302},
    {kDirMinusY, 1303},
    {kDirUp | kDirDown, 1309},
    {kDirUp, 1305},
    {kDirDown, 1306},
};
// The table has an entry for each of the six directions, so the second value is reached only by a
// non-zero mask with none of those bits.
constexpr std::uint32_t kPathMarkNone = 1314;
constexpr std::uint32_t kPathMarkOther = 1;

} // namespace

// The first number after a reset is 1. After 32767 the sum is 32768, negative as a signed 16-bit
// number, so 0 is handed out and the next call gives 1 again. Numbers therefore repeat in a long
// run.
std::uint16_t NextItemNumber() {
    const std::uint16_t next = static_cast<std::uint16_t>(gItemNumber + 1);
    gItemNumber = static_cast<std::int16_t>(next) < 0 ? 0 : next;
    return gItemNumber;
}

void ResetItemNumbers() {
    gItemNumber = 0;
}

// ---- HiddenItem, PlainItem, MarkerItem ----

HiddenItem::HiddenItem() {
    kind = kItemKindHidden;
    SetHidden(1, 0);
}

std::uint16_t HiddenItem::TypeId() const {
    return kTypeItem171;
}

// CloneItemStarted copies by the static type of *this, so the override is repeated in each class.
// A class that merely inherited it would be cloned as its base and lose its own fields.
Item* HiddenItem::Clone() const {
    return CloneItemStarted(*this);
}

std::uint32_t HiddenItem::BaseAnimationId() {
    return kHiddenItemAnimation;
}

std::uint16_t PlainItem::TypeId() const {
    return kTypeItem162;
}

Item* PlainItem::Clone() const {
    return CloneItemStarted(*this);
}

std::uint16_t MarkerItem::TypeId() const {
    return kTypeItem170;
}

Item* MarkerItem::Clone() const {
    return CloneItemStarted(*this);
}

// ---- PickupItem ----

PickupItem::PickupItem(std::uint16_t itemKind) {
    kind = itemKind;
    uses = itemKind == kItemKindUses ? kUsesOfKind14 : 0;
}

// Fields have to be named here by hand: one added to the class but left out would start from its
// default in every clone.
PickupItem::PickupItem(const PickupItem& other) : Item(other), uses(other.uses), owner(other.owner) {}

std::uint16_t PickupItem::TypeId() const {
    return kTypeItem173;
}

// Pickups answer 0 to any touch, and Item::Touch is not reached.
std::uint16_t PickupItem::Touch(std::uint32_t) {
    return 0;
}

Item* PickupItem::Clone() const {
    return CloneItemStarted(*this);
}

// Kind 14 starts at 1400, which puts its in-use animation 1401 right after the base; kind 1 starts
// at 100.
std::uint32_t PickupItem::BaseAnimationId() {
    return static_cast<std::uint32_t>(kind) * 100;
}

std::uint16_t PickupItem::IsTakeable() {
    if (IsRespawning() != 0) {
        return 0;
    }
    switch (kind) {
    case kItemKindUsesTimed:
        // Kind 8 has its base at 800, while 100 and 101 belong to kind 1's range; as long as it
        // shows one of those it can't be taken.
        return animationId == 100 || animationId == 101 ? 0 : 1;
    case kItemKindUses:
        return animationId == kAnimKind14InUse ? 0 : 1;
    case 9:
    case 10:
    case 12:
    case 17:
    case 18:
    case 19:
        return 1;
    default:
        return 0;
    }
}

// Answers 1 when the item is coming back and 0 when it stays used up. Single play and items
// without the comes-back flag are turned away before anything changes.
std::uint16_t PickupItem::Respawn() {
    if (SinglePlay() || (itemFlags & kItemComesBack) == 0) {
        return 0;
    }
    Invalidate();
    SetAnimation(kAnimComingBack, 0, kAnimForward, 1);
    // This also guards the index below: with no keyframes, keyframeCount - 1 would point before
    // the array.
    if (sequence == nullptr || sequence->keyframeCount == 0) {
        // Nothing would ever end the coming back: the item stays used up instead.
        SetAnimation(BaseAnimationId(), 0, kAnimForward, 1);
        return 0;
    }
    // The last keyframe starts the base animation again when the coming back has played.
    sequence->keyframes[sequence->keyframeCount - 1].event.argument = BaseAnimationId();
    QueueNetState(3, 0);
    return 1;
}

std::uint16_t PickupItem::IsRespawning() {
    return animationId == kAnimComingBack ? 1 : 0;
}

// ---- PathMarkItem ----

std::uint32_t PathMarkAnimation(std::uint8_t directions) {
    for (const PathMarkEntry& entry : kPathMarks) {
        // Extra bits don't prevent a match, which is why pairs stand before single directions.
        // With plus x, minus x and plus y set, the first entry already fits and gives 1308; were
        // the plus x entry first, no pair containing plus x could be found.
        if ((directions & entry.bits) == entry.bits) {
            return entry.animation;
        }
    }
    return directions == 0 ? kPathMarkNone : kPathMarkOther;
}

PathMarkItem::PathMarkItem() {
    kind = kItemKindPathMark;
}

PathMarkItem::PathMarkItem(const PathMarkItem& other) : Item(other), directions(other.directions) {}

std::uint16_t PathMarkItem::TypeId() const {
    return kTypeItem172;
}

Item* PathMarkItem::Clone() const {
    return CloneItemStarted(*this);
}

// CloneItemStarted asks for this id on the finished copy, so the copy constructor must have
// carried the directions over by then.
std::uint32_t PathMarkItem::BaseAnimationId() {
    return PathMarkAnimation(directions);
}

// ---- Bomb ----

Bomb::Bomb(std::uint16_t pattern) {
    kind = kItemKindBomb;
    argument = pattern < 1 ? 1 : pattern;
    tag = NextItemNumber();
}

// The owner is copied but the sprite variant starts empty, so a copy has no colours of its own
// until SpriteVariantSet runs for it.
Bomb::Bomb(const Bomb& other)
    : MovableItem(other), SpriteVariant(), grade(other.grade), reach(other.reach), owner(other.owner) {}

// From version 19 the argument came with the header and is already set by the constructor. In
// version 18 the constructor got 0xFFFF and the real pattern is read here. Before version 20 the
// grade keeps its default of 1. The order of the fields must match Write.
std::uint16_t Bomb::Read(ByteStream& stream, std::uint8_t version) {
    if (Item::Read(stream, version) == 0) {
        return 0;
    }
    if (version == kBombArgumentAfterCellIn) {
        // The same rule as a bomb made new: no pattern below 1.
        const std::uint16_t pattern = ByteStreamReadU16(stream);
        argument = pattern < 1 ? 1 : pattern;
    }
    if (version >= kBombGradeFrom) {
        grade = ByteStreamReadU16(stream);
    }
    return ByteStreamFailed(stream) ? 0 : 1;
}

std::uint16_t Bomb::Write(ByteStream& stream, std::uint8_t version) {
    Item::Write(stream, version);
    if (version == kBombArgumentAfterCellIn) {
        ByteStreamWriteU16(stream, argument);
    }
    if (version >= kBombGradeFrom) {
        ByteStreamWriteU16(stream, grade);
    }
    return ByteStreamFailed(stream) ? 0 : 1;
}

std::uint16_t Bomb::TypeId() const {
    return kTypeBomb;
}

void Bomb::FillNetState(std::uint16_t list, SyncRecord* record) {
    Item::FillNetState(list, record);
    if (record != nullptr) {
        // Two values share the byte: the low four bits of the index below, the low four bits of
        // the reach above. Index 3 with reach 5 gives 0x53; a reach of 18 would arrive as 2. It is
        // written after the base call so that nothing there replaces it.
        record->bytes[19] = static_cast<std::uint8_t>((index & 0x0F) | (reach << 4));
    }
}

// Runs the fuse, and answers 1 when the bomb went off in this step. The comparison relies on the
// numbering: armed states are 1520 and up, while lying, coming back and disarmed are below and
// don't burn.
std::uint16_t Bomb::AfterClockStep() {
    if (!Simulating() || animationId < kBombResting) {
        return 0;
    }
    // At or past: an event that set the clock beyond the fuse still sets the bomb off.
    if (clock >= kBombFuseSteps) {
        BombExplode(*this);
        return 1;
    }
    // The fuse sound belongs to the first step alone; a clock that jumps past 1 skips it.
    if (clock == 1) {
        HandleEvent(kEventSoundKeep, kSoundBombFuse);
    }
    return 0;
}

// A touch sets off a bomb that is not armed, whichever state below 1520 it is in; an armed one is
// left to its fuse.
std::uint16_t Bomb::Touch(std::uint32_t value) {
    if (value == kCommandTouched && animationId < kBombResting) {
        BombExplode(*this);
    }
    return 0;
}

void Bomb::Signal(std::uint32_t value) {
    if (value == kCommandTouched) {
        QueueAnimation(kBombDisarmed, 0);
    }
}

std::uint32_t Bomb::LookUpImage() {
    const std::uint32_t picture = MovableItem::LookUpImage();
    // The pictures of the six patterns follow one another: if the animation gives picture 200,
    // pattern 3 shows 202. Picture 0 means none and must stay 0, or the offset would turn it into
    // some other picture.
    return picture == 0 ? 0 : picture + BombPattern(*this) - 1;
}

SpriteDrawFlags Bomb::GetDrawParams(SpriteDrawOptions* options) {
    return VariantDrawParams(*this, flags, MovableItem::GetDrawParams(options), options);
}

Item* Bomb::Clone() const {
    return CloneItemStarted(*this);
}

std::uint32_t Bomb::BaseAnimationId() {
    return kBombLying;
}

std::uint16_t Bomb::IsTakeable() {
    return animationId < kBombResting && animationId != kBombComingBack && animationId != kBombDisarmed ? 1 : 0;
}

void Bomb::ItemOnTaken() {
    // An armed bomb is refused so that a second call can't reset its clock and prolong the fuse.
    if (animationId >= kBombResting || animationId == kBombComingBack) {
        return;
    }
    // With something below it the bomb rests at once; otherwise it takes the state that Falling
    // counts as airborne, and MovableItemBlockedMove later finds the landing.
    const std::uint32_t state = ProbeCell(cell, kDirDown, nullptr) != 0 ? kBombResting : kBombSupportOpened;
    QueueAnimation(state, 0);
    // The fuse counts from here, so AfterClockStep gets its full 30 steps.
    ResetClock();
    Update(0);
}

std::uint16_t Bomb::Respawn() {
    if (SinglePlay() || (itemFlags & kItemComesBack) == 0) {
        return 0;
    }
    // The bomb may have moved or fallen, so it returns to its first cell before the animation
    // starts and the state is queued.
    SetCell(startCell);
    Invalidate();
    SetAnimation(kBombComingBack, 0, kAnimForward, 1);
    QueueNetState(3, 0);
    return 1;
}

std::uint16_t Bomb::IsRespawning() {
    return animationId == kBombComingBack ? 1 : 0;
}

void Bomb::GiveBack() {
    if (owner != kNoCharacter) {
        GetItemHooks().giveBack(owner, *this);
    }
}

// Decides whether gravity changes a step. A falling bomb that meets something in its direction
// rests; one not falling whose target has nothing below starts to fall; a falling one whose target
// has support lands. For example, a resting bomb pushed over an empty cell gets 1521 instead of
// the push. The level's outside doesn't count as support, so a falling bomb isn't stopped by it.
std::uint32_t Bomb::MovableItemBlockedMove(const CellPoint& offset, std::uint8_t direction) {
    CellProbe probe;
    if (ProbeCell(cell, direction, &probe) != 0 && probe.kind != kProbeOutside && Falling(*this)) {
        return kBombResting;
    }
    const CellPoint target{static_cast<std::int16_t>(cell.x + offset.x), static_cast<std::int16_t>(cell.y + offset.y),
                           static_cast<std::int16_t>(cell.z + offset.z)};
    const std::uint16_t below = ProbeCell(target, kDirDown, &probe);
    if (below == 0 && !Falling(*this)) {
        return kBombFalling;
    }
    if (below != 0 && probe.kind != kProbeOutside && Falling(*this)) {
        return kBombLanding;
    }
    return 0;
}

std::uint32_t Bomb::SpriteVariantBaseId() const {
    return kBombVariantBase;
}

std::uint16_t BombPattern(const Bomb& bomb) {
    return bomb.argument >= 1 && bomb.argument <= 6 ? bomb.argument : 1;
}

std::uint32_t BombExplode(Bomb& bomb) {
    const std::uint16_t pattern = BombPattern(bomb);
    // The blast must come before Respawn, which moves the bomb back to its start cell; afterwards
    // the scan would work from the wrong place.
    GetItemHooks().blastScan(bomb);
    if (Simulating()) {
        bomb.HandleEvent(kEventSoundKeep, pattern == 1 ? kSoundBlastSmall : kSoundBlastLarge);
        // A 0 from Respawn means the bomb is finished: it is marked for removal and handed to its
        // owner, if it has one.
        if (bomb.Respawn() == 0) {
            bomb.itemFlags |= kItemRemove;
            bomb.GiveBack();
        }
        // The exploding bit is set just around the queueing and cleared straight after, so it
        // doesn't stay on a bomb that comes back.
        bomb.itemFlags |= kItemExploding;
        bomb.QueueNetState(1, 0);
        bomb.itemFlags &= static_cast<std::uint8_t>(~kItemExploding);
    }
    return kBombLying;
}

void BombSetOwner(Bomb& bomb, std::uint16_t characterId) {
    bomb.owner = characterId;
    // A grade above 1 outranks the owner: such a bomb takes variant 1 whoever holds it.
    SpriteVariantSet(bomb, bomb.grade > 1 ? kVariantOfGrades : VariantOf(characterId));
}

void BombSetGrade(Bomb& bomb, std::uint16_t grade) {
    bomb.grade = grade;
    // Setting grade 1 leaves the current variant alone; the owner's colours are chosen in
    // BombSetOwner.
    if (grade > 1) {
        SpriteVariantSet(bomb, kVariantOfGrades);
    }
}

void BombSetReach(Bomb& bomb, std::uint16_t reach) {
    bomb.reach = reach;
}

// ---- LinkedItem ----

LinkedItem::LinkedItem(std::uint16_t itemArgument) {
    kind = kItemKindLinked;
    argument = itemArgument;
}

LinkedItem::LinkedItem(const LinkedItem& other)
    : Item(other), SpriteVariant(), toggle(other.toggle), label(other.label), character(other.character) {}

std::uint16_t LinkedItem::TypeId() const {
    return kTypeItem168;
}

void LinkedItem::QueueNetState(std::uint16_t list, std::uint8_t value) {
    // Without the script bit in its image kind the item queues no state at all.
    if ((imageKind & kImageKindScript) != 0) {
        Item::QueueNetState(list, value);
    }
}

void LinkedItem::FillNetState(std::uint16_t list, SyncRecord* record) {
    Item::FillNetState(list, record);
    if (record != nullptr) {
        // The whole byte goes to the index here, where a bomb shares it with the reach.
        record->bytes[19] = static_cast<std::uint8_t>(index);
    }
}

std::uint16_t LinkedItem::HandleEvent(std::uint16_t eventKind, std::uint32_t eventArgument) {
    if (eventKind == kEventCommand && Simulating()) {
        if (eventArgument == kCommandAreaEffect) {
            GetItemHooks().areaEffect(*this, kCommandAreaEffect);
        } else if (eventArgument == kCommandToggleEffect) {
            // Every second command 24 has an effect: the first turns the toggle on and fires, the
            // next just turns it off. Command 23 fires each time. Either way the event still goes
            // on to Item below.
            toggle = toggle == 0 ? 1 : 0;
            if (toggle != 0) {
                GetItemHooks().areaEffect(*this, kCommandToggleEffect);
            }
        }
    }
    return Item::HandleEvent(eventKind, eventArgument);
}

std::uint16_t LinkedItem::SetAnimation(std::uint32_t animation, std::uint16_t requestedLabel, std::uint16_t direction,
                                       std::uint16_t useTransitions) {
    // The test looks at the animation being left, not the one requested: while 1690 is current, a
    // non-zero label of the item's own replaces the caller's.
    if (animationId == kLinkedItemLabelled && label != 0) {
        requestedLabel = label;
    }
    return Item::SetAnimation(animation, requestedLabel, direction, useTransitions);
}

SpriteDrawFlags LinkedItem::GetDrawParams(SpriteDrawOptions* options) {
    return VariantDrawParams(*this, flags, Item::GetDrawParams(options), options);
}

Item* LinkedItem::Clone() const {
    return CloneItemStarted(*this);
}

std::uint32_t LinkedItem::BaseAnimationId() {
    // Argument 16 gives 1600, and argument 106 gives 1690, the animation for which SetAnimation
    // applies the item's label.
    return argument + kLinkedItemBase;
}

std::uint32_t LinkedItem::SpriteVariantBaseId() const {
    // Both ends belong to the low range: 16 and 42 give 8570, 15 and 43 give 8580.
    return argument >= 16 && argument <= 42 ? kLinkedVariantLow : kLinkedVariantHigh;
}

void LinkedItemSetCharacter(LinkedItem& item, std::uint16_t characterId) {
    item.character = characterId;
    SpriteVariantSet(item, VariantOf(characterId));
}

// ---- making and reading ----

Item* CreateItem(std::int16_t kind, std::uint16_t argument) {
    switch (kind) {
    case kItemKindHidden:
        return new (std::nothrow) HiddenItem;
    case 2:
    case 3: {
        auto* item = new (std::nothrow) PlainItem;
        if (item != nullptr) {
            // PlainItem serves two kinds and its constructor takes none, so the kind is filled in
            // afterwards.
            item->kind = static_cast<std::uint16_t>(kind);
        }
        return item;
    }
    case kItemKindMarker: {
        auto* item = new (std::nothrow) MarkerItem;
        if (item != nullptr) {
            item->kind = kItemKindMarker;
        }
        return item;
    }
    case kItemKindPathMark:
        return new (std::nothrow) PathMarkItem;
    case kItemKindBomb:
        return new (std::nothrow) Bomb(argument);
    case kItemKindLinked:
        return new (std::nothrow) LinkedItem(argument);
    default:
        if (kind < 0 || kind > kItemKindLast) {
            return nullptr;
        }
        return new (std::nothrow) PickupItem(static_cast<std::uint16_t>(kind));
    }
}

Item* ReadItemRecord(ByteStream& stream, std::uint8_t version) {
    if (version >= kStreamVersionTypeId) {
        // The value is dropped, but it has to be read so that the stream stands at the kind.
        ByteStreamReadU16(stream); // the kind decides the class
    }
    const std::uint16_t kind = ByteStreamReadU16(stream);
    const std::uint16_t argument = version >= kItemArgumentInHeaderFrom ? ByteStreamReadU16(stream) : kItemNoArgument;
    // Checked before anything is made, so a kind from a short header is not used.
    if (ByteStreamFailed(stream)) {
        return nullptr;
    }
    // The cast lets CreateItem refuse large kinds: 40000 becomes negative and gives null. Making a
    // bomb takes a number from NextItemNumber even if its record then proves too short.
    Item* item = CreateItem(static_cast<std::int16_t>(kind), argument);
    if (item != nullptr && item->Read(stream, version) == 0) {
        DeleteItemRef(item);
    }
    return item;
}
