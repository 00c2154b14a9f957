/*
 * Animated pictures attached to map cells, from plain ones to those that send commands to a set of
 * other cells. CreateSkin picks the class from flags, while ReadSkinRecord picks it from a stored
 * type id and lets Read fill the object. VolumeSkinSetFlags carries the saved visible flag over to
 * the hidden state used for drawing, and SetPlaced must run after a cell change because drawing
 * starts from the level pixel it stores. A path skin must first be armed by an event; PathSkinStep
 * then moves it through its animation cycle, and a command event makes it touch its cells. The
 * draw masks are shared by the skins.
 */
#include "game/world/volume_skin.h"

#include <algorithm>
#include <new>

#include "engine/core/byte_stream.h"
#include "game/world/anim_sequence.h"
#include "game/world/change_record.h"
#include "game/world/image_info.h"
#include "game/world/sync_record_set.h"
#include "game/world/world_hooks.h"

namespace {

// From this version on skin flags take 32 bits; older records hold 16 bits and two extra fields at
// the end. Read and Write must branch on it alike.
constexpr std::uint8_t kWideFlagsFrom = 23;
constexpr std::uint16_t kPathCapacity = 4;
constexpr std::uint16_t kPathGrowth = 4;
constexpr std::int16_t kItemKindBomb = 15;
constexpr std::uint32_t kVolumeHasPath = 0x4000;
// Keyframe times are 16 bits wide. A duration of 4369 gives exactly 65535 ticks, and anything
// longer is capped here instead of wrapping.
constexpr std::uint16_t kMaxStretch = 0xFFFF;

// Borrowed, and null while no masks are in force.
const SkinDrawMasks* gDrawMasks = nullptr;

bool Hidden(const VolumeSkin& skin) {
    return (skin.flags & kImageHidden) != 0;
}

// The element is drawn and invalidated at its view point, which moves with the view.
void PlaceInView(VolumeSkin& skin) {
    // An unplaced skin keeps cell numbers in x and y (see SetPlaced), so they must not be
    // overwritten with pixels.
    if (skin.placed != 0) {
        LevelPixel view;
        LevelToViewPixel(skin.levelPixel, view);
        skin.x = view.x;
        skin.y = view.y;
    }
}

// The offset inside the cycle: animation 123 with base 120 is phase 3. The subtraction is
// unsigned, so an animation below the base gives a huge number that matches no phase.
std::uint32_t PathPhase(const PathSkin& skin) {
    return skin.animationId - PathSkinCycleBase(skin);
}

// T must be the exact class of the source, which is why each class has its own Clone. The
// animation is started after construction, when calls already reach T's own overrides. Null when
// memory runs out.
template <class T> VolumeSkin* CloneStarted(const T& source) {
    auto* copy = new (std::nothrow) T(source);
    if (copy != nullptr) {
        copy->SetAnimation(source.animationId, 0, kAnimForward, 1);
    }
    return copy;
}

} // namespace

// ---- VolumeSkin ----

VolumeSkin::VolumeSkin() = default;

VolumeSkin::VolumeSkin(const VolumeSkin& other)
    : ImageElement(other), slot(other.slot), key(other.key), baseAnimation(other.baseAnimation) {
    // Set through the helper so that the copy's hidden state follows the visible bit.
    VolumeSkinSetFlags(*this, other.skinFlags);
}

VolumeSkin::~VolumeSkin() = default;

// Expects the type id to have been consumed by ReadSkinRecord. Values go into locals first, so a
// failed read leaves the skin's fields as they were.
std::uint16_t VolumeSkin::Read(ByteStream& stream, std::uint8_t version) {
    const std::int8_t storedSlot = ByteStreamReadI8(stream);
    const std::uint32_t storedFlags = version >= kWideFlagsFrom ? ByteStreamReadU32(stream) : ByteStreamReadU16(stream);
    const std::uint8_t storedKey = ByteStreamReadU8(stream);
    const std::uint32_t storedBase = ByteStreamReadU32(stream);
    if (version < kWideFlagsFrom) {
        // Two fields older records carried and nothing reads.
        ByteStreamReadU16(stream);
        ByteStreamReadU32(stream);
    }
    // A slot outside the volume's three would index past them.
    if (ByteStreamFailed(stream) || storedSlot < 0 || storedSlot >= kVolumeSlots) {
        return 0;
    }
    slot = storedSlot;
    key = storedKey;
    baseAnimation = storedBase;
    VolumeSkinSetFlags(*this, storedFlags);
    return 1;
}

std::uint16_t VolumeSkin::Write(ByteStream& stream, std::uint8_t version) {
    GameObject::Write(stream, version);
    ByteStreamWriteU8(stream, static_cast<std::uint8_t>(slot));
    if (version >= kWideFlagsFrom) {
        ByteStreamWriteU32(stream, skinFlags);
    } else {
        // Flags above bit 15 are lost when writing for an older version.
        ByteStreamWriteU16(stream, static_cast<std::uint16_t>(skinFlags));
    }
    ByteStreamWriteU8(stream, key);
    ByteStreamWriteU32(stream, baseAnimation);
    // Zeros stand in for the two unused fields, keeping the record as long as Read expects.
    if (version < kWideFlagsFrom) {
        ByteStreamWriteU16(stream, 0);
        ByteStreamWriteU32(stream, 0);
    }
    return ByteStreamFailed(stream) ? 0 : 1;
}

std::uint16_t VolumeSkin::TypeId() const {
    return kTypeVolumeSkin;
}

std::uint16_t VolumeSkin::Category() const {
    return kCategorySkin;
}

// Fills bytes 1 to 14 and leaves byte 0 alone. The animation id is cut to its low 16 bits.
void VolumeSkin::FillNetState(std::uint16_t, SyncRecord* record) {
    if (record == nullptr) {
        return;
    }
    record->bytes[1] = 4;
    SyncRecordPutU16(*record, 2, static_cast<std::uint16_t>(cell.x));
    SyncRecordPutU16(*record, 4, static_cast<std::uint16_t>(cell.y));
    SyncRecordPutU16(*record, 6, static_cast<std::uint16_t>(cell.z));
    SyncRecordPutU16(*record, 8, static_cast<std::uint16_t>(animationId));
    record->bytes[10] = static_cast<std::uint8_t>(slot);
    record->bytes[11] = imageFrame;
    SyncRecordPutU16(*record, 12, flags);
    record->bytes[14] = key;
}

// For a neighbour sync the argument is a packed cell offset. The clock is taken over just when the
// neighbour's is ahead: 10 beside 25 becomes 25, while the reverse request changes nothing, so two
// skins syncing to each other settle on the later time.
std::uint16_t VolumeSkin::HandleEvent(std::uint16_t kind, std::uint32_t argument) {
    if (kind == kEventSyncNeighbour) {
        CellPoint offset;
        UnpackCellOffset(offset, argument);
        const CellPoint neighbour{static_cast<std::int16_t>(cell.x + offset.x),
                                  static_cast<std::int16_t>(cell.y + offset.y),
                                  static_cast<std::int16_t>(cell.z + offset.z)};
        VolumeSkin* base = GetWorldHooks().baseSkinAt(neighbour);
        if (base != nullptr && base != this && base->clock > clock) {
            return ImageElement::HandleEvent(kEventSetClock, base->clock);
        }
    }
    return ImageElement::HandleEvent(kind, argument);
}

std::uint32_t VolumeSkin::SequenceId(std::uint32_t animation) {
    return animation;
}

std::uint16_t VolumeSkin::Touch(std::uint32_t) {
    return 0;
}

// Id 0 means there is no picture, so the base loader is not asked.
std::uint16_t VolumeSkin::LoadImage(std::uint32_t resourceId) {
    return resourceId == 0 ? 0 : ImageElement::LoadImage(resourceId);
}

std::uint16_t VolumeSkin::ImageTable() {
    return kImageTableSkins;
}

// Derives the position from the cell, so it has to be called again, even with the same value,
// whenever the cell changes.
void VolumeSkin::SetPlaced(std::uint8_t value) {
    ImageElement::SetPlaced(value);
    if (placed != 0) {
        ProjectCell(cell, levelPixel);
    } else {
        x = cell.x;
        y = cell.y;
    }
}

// Each mask needs both its rectangle and its bits; the returned flag tells the drawing code which
// option fields were filled. Without options there is nowhere to put them, so the base flags go
// back unchanged.
SpriteDrawFlags VolumeSkin::GetDrawParams(SpriteDrawOptions* options) {
    SpriteDrawFlags out = ImageElement::GetDrawParams(options);
    if (options == nullptr || gDrawMasks == nullptr) {
        return out;
    }
    if (gDrawMasks->playerRect != nullptr && gDrawMasks->playerMask != nullptr) {
        options->hideRect = *gDrawMasks->playerRect;
        options->hideMask = gDrawMasks->playerMask;
        out |= kSpriteHideMask;
    }
    if (gDrawMasks->overlayRect != nullptr && gDrawMasks->overlayMask != nullptr) {
        options->shadeRect = *gDrawMasks->overlayRect;
        options->shadeMask = gDrawMasks->overlayMask;
        out |= kSpriteShadeMask;
    }
    return out;
}

void VolumeSkin::Draw(const Rect16* clip) {
    PlaceInView(*this);
    ImageElement::Draw(clip);
}

void VolumeSkin::Invalidate() {
    if (Hidden(*this)) {
        return;
    }
    PlaceInView(*this);
    ImageElement::Invalidate();
}

VolumeSkin* VolumeSkin::Clone() const {
    return CloneStarted(*this);
}

// ---- EmitterSkin ----

EmitterSkin::EmitterSkin() {
    skinFlags = kSkinEmitter;
}

// The sound part starts fresh, so the copy does not take over a sound state of the source.
EmitterSkin::EmitterSkin(const EmitterSkin& other) : VolumeSkin(other), SoundEmitter() {}

std::uint16_t EmitterSkin::TypeId() const {
    return kTypeEmitterSkin;
}

void EmitterSkin::QueueChange(ChangeRecordList* changes, std::uint32_t value, std::uint8_t mode) {
    // Slot in the low byte and key in the high byte, which together with the cell tell the skins
    // apart: slot 1 with key 3 gives 0x0301.
    const auto objectWord = static_cast<std::uint16_t>(static_cast<std::uint8_t>(slot) | (key << 8));
    QueueChangeRecord(changes, kChangeOwnerSkin, cell, static_cast<std::uint16_t>(value), mode, objectWord);
}

VolumeSkin* EmitterSkin::Clone() const {
    return CloneStarted(*this);
}

// ---- VariantSkin ----

VariantSkin::VariantSkin(const VariantSkin& other) : EmitterSkin(other), variant(other.variant) {}

std::uint16_t VariantSkin::TypeId() const {
    return kTypeVariantSkin;
}

std::uint32_t VariantSkin::LookUpImage() {
    const std::uint32_t picture = EmitterSkin::LookUpImage();
    // A failed lookup must stay 0; adding variant 2 to it would name picture 2.
    return picture == 0 ? 0 : picture + variant;
}

VolumeSkin* VariantSkin::Clone() const {
    return CloneStarted(*this);
}

// Stores the number alone; it takes effect at the next LookUpImage.
void VariantSkinSetVariant(VariantSkin& skin, std::uint16_t variant) {
    skin.variant = variant;
}

std::uint16_t VariantSkinVariant(const VariantSkin& skin) {
    return skin.variant;
}

// ---- PathSkin ----

PathSkin::PathSkin(const PathSkin& other)
    : EmitterSkin(other), path(PointSetClone(other.path)), kind(other.kind), command(other.command),
      countdown(other.countdown), duration(other.duration) {}

// The path belongs to the skin, and copying clones it, so each skin frees its own set.
PathSkin::~PathSkin() {
    PointSetDestroy(path);
}

// The old path is replaced before the remaining fields are known to be good, so a skin whose read
// failed is to be discarded, as ReadSkinRecord does.
std::uint16_t PathSkin::Read(ByteStream& stream, std::uint8_t version) {
    if (EmitterSkin::Read(stream, version) == 0) {
        return 0;
    }
    PointSetDestroy(path);
    path = PointSetRead(stream, version);
    const std::uint8_t storedKind = ByteStreamReadU8(stream);
    const std::uint16_t storedCommand = ByteStreamReadU16(stream);
    const std::uint8_t storedCountdown = ByteStreamReadU8(stream);
    const std::uint16_t storedDuration = ByteStreamReadU16(stream);
    if (ByteStreamFailed(stream)) {
        return 0;
    }
    kind = storedKind;
    command = storedCommand;
    countdown = storedCountdown;
    duration = storedDuration;
    return 1;
}

std::uint16_t PathSkin::Write(ByteStream& stream, std::uint8_t version) {
    // Without the World's level every cell would look unusable and the path would be lost.
    if (GetWorldHooks().skinInWorld(*this)) {
        PathSkinValidate(*this);
    }
    // Base fields, path, kind, command, countdown, duration: the order Read takes them in.
    EmitterSkin::Write(stream, version);
    PointSetWrite(path, stream, version);
    ByteStreamWriteU8(stream, kind);
    ByteStreamWriteU16(stream, command);
    ByteStreamWriteU8(stream, countdown);
    ByteStreamWriteU16(stream, duration);
    return ByteStreamFailed(stream) ? 0 : 1;
}

std::uint16_t PathSkin::TypeId() const {
    return kTypePathSkin;
}

std::uint16_t PathSkin::HandleEvent(std::uint16_t eventKind, std::uint32_t argument) {
    // Phases are named relative to the cycle; a smaller argument (0 stops) is taken as it stands.
    if (eventKind == kEventStartAnimation && argument >= kPathPhaseBase) {
        // With a cycle base of 120, kPathPhaseBase + 3 starts animation 123.
        return EmitterSkin::HandleEvent(eventKind, argument - kPathPhaseBase + PathSkinCycleBase(*this));
    }
    if (eventKind == kEventCommand && argument == kCommandTouchPath) {
        PathSkinTouchAll(*this);
        return 0;
    }
    if (eventKind == kEventCommand && argument == kCommandArm) {
        // Arming is not part of the stream record. PathSkinStep does nothing until this is set.
        armed = 1;
        return 0;
    }
    return EmitterSkin::HandleEvent(eventKind, argument);
}

// Kinds 13 and 14 step by themselves when a character is present, but just from phase 0.
// PathSkinStep may call Update again, and that phase test stops the nested call from stepping once
// the animation has moved on.
void PathSkin::Update(std::uint32_t context) {
    EmitterSkin::Update(context);
    if ((kind != 13 && kind != 14) || animationId != PathSkinCycleBase(*this)) {
        return;
    }
    const CellQuery* level = GetCellQuery();
    if (level == nullptr) {
        return;
    }
    CellPoint at = cell;
    if (kind == 13) {
        // Kind 13 looks for the character one layer below its own cell, kind 14 in the cell
        // itself.
        at.z = static_cast<std::int16_t>(at.z - 1);
    }
    GameObject* character = level->CharacterAt(at);
    if (character == nullptr) {
        return;
    }
    const WorldHooks& hooks = GetWorldHooks();
    // Kind 13 needs a character of state class 2. Kind 14 accepts any character, except a monk
    // while the skin is hidden.
    if (kind == 13 ? hooks.stateClass(*character) == 2 : !(hooks.isMonk(*character) && Hidden(*this))) {
        PathSkinStep(*this);
    }
}

VolumeSkin* PathSkin::Clone() const {
    return CloneStarted(*this);
}

// A cycle spans ten ids, so base animations 120 and 122 both belong to cycle 120.
std::uint32_t PathSkinCycleBase(const PathSkin& skin) {
    return skin.baseAnimation - skin.baseAnimation % 10;
}

std::uint16_t PathSkinArmed(const PathSkin& skin) {
    return skin.countdown != 0 && skin.armed == 1 ? 1 : 0;
}

// Swaps 1 and 2; any other command gives 1.
std::uint16_t PathSkinOtherCommand(std::uint16_t command) {
    return command == 1 ? 2 : 1;
}

// Leaves a resting phase, 0 or 2, for the transition out of it. Without a duration 0 goes to 1 and
// 2 to 3; with one 0 goes to 4 and 2 to 5, and the keyframes are then retimed to the duration.
void PathSkinStep(PathSkin& skin) {
    if (PathSkinArmed(skin) == 0) {
        return;
    }
    // 0xFF means unlimited steps. Otherwise each armed call uses one up, whatever the phase, and
    // at 0 the skin no longer counts as armed.
    if (skin.countdown != 0xFF) {
        --skin.countdown;
    }
    const std::uint32_t base = PathSkinCycleBase(skin);
    const std::uint32_t phase = PathPhase(skin);
    if (skin.duration == 0) {
        if (phase == 0) {
            skin.QueueAnimation(base + 1, 0);
        } else if (phase == 2) {
            skin.QueueAnimation(base + 3, 0);
        }
        return;
    }
    if (phase == 0 || phase == 2) {
        skin.QueueAnimation(base + (phase == 0 ? 4 : 5), 0);
        // Lets the queued animation take over before its keyframes are retimed below.
        skin.Update(0);
    }
    AnimSequence* sequence = skin.sequence;
    // The stretch moves the last five keyframes; a shorter cycle is left as it is.
    if (sequence == nullptr || sequence->keyframeCount < 5) {
        return;
    }
    // Fifteen ticks per unit of duration, computed in 32 bits so the cap sees the full product.
    // Duration 10 gives 150: the last two keyframes land on 150 and the three before them on 142,
    // 134 and 126.
    const std::uint32_t u = std::min<std::uint32_t>(std::uint32_t{skin.duration} * 15, kMaxStretch);
    AnimKeyframe* frames = sequence->keyframes.get();
    const int last = sequence->keyframeCount - 1;
    frames[last].time = frames[last - 1].time = static_cast<std::uint16_t>(u);
    for (int i = 0; i < 3; ++i) {
        AnimKeyframe& f = frames[last - 2 - i];
        // Durations 1 and 2 are too short for the spacing (15 - 24 would wrap), so the five
        // keyframes share one time and the three earlier ones lose their events.
        if (u < 45) {
            f.time = static_cast<std::uint16_t>(u);
            f.event.kind = 0;
        } else {
            f.time = static_cast<std::uint16_t>(u - 8 * (i + 1));
        }
    }
}

void PathSkinTouchAll(PathSkin& skin) {
    const std::uint32_t phase = PathPhase(skin);
    // Phases 1 and 4 lead out of rest phase 0, and 3 and 5 out of 2. A skin sends its own command
    // while leaving its base animation and the opposite one otherwise: base 120 at 124 sends its
    // own, at 122 the other.
    const bool own = skin.baseAnimation % 10 == 2 ? (phase == 3 || phase == 5) : (phase == 1 || phase == 4);
    const std::uint16_t command = own ? skin.command : PathSkinOtherCommand(skin.command);
    if (skin.path == nullptr) {
        return;
    }
    for (int i = 0; i < skin.path->count; ++i) {
        GetWorldHooks().touchCell(*skin.path->At(i), command);
    }
}

// Unlike PathSkinTouchAll, sends the skin's own command whatever the phase.
void PathSkinSignalAll(PathSkin& skin) {
    if (skin.path == nullptr) {
        return;
    }
    for (int i = 0; i < skin.path->count; ++i) {
        GetWorldHooks().signalCell(*skin.path->At(i), skin.command);
    }
}

PointSet* PathSkinGetPoints(PathSkin& skin) {
    return skin.path;
}

// The set is made on first need. A cell already in it is ignored, and so is the request when the
// set cannot be allocated.
void PathSkinAddPoint(PathSkin& skin, const CellPoint& cell) {
    if (skin.path == nullptr) {
        skin.path = PointSetCreate(kPathCapacity, kPathGrowth);
    }
    if (skin.path != nullptr && !skin.path->Contains(cell)) {
        skin.path->InsertPoint(cell);
    }
}

void PathSkinRemovePoint(PathSkin& skin, const CellPoint& cell) {
    if (skin.path != nullptr) {
        skin.path->Remove(cell);
    }
}

void PathSkinDropPoints(PathSkin& skin) {
    PointSetDestroy(skin.path);
}

// A bomb item makes the cell usable even without a volume. Otherwise it needs a volume that does
// not carry the path flag.
bool PathCellUsable(const CellPoint& cell) {
    if (GetWorldHooks().findItem(cell, kItemKindBomb) != nullptr) {
        return true;
    }
    const CellQuery* level = GetCellQuery();
    GameObject* volume = level == nullptr ? nullptr : level->VolumeAt(cell);
    return volume != nullptr && (level->VolumeFlags(*volume) & kVolumeHasPath) == 0;
}

void PathSkinValidate(PathSkin& skin) {
    for (int i = 0; skin.path != nullptr && i < skin.path->count;) {
        // A copy, because Remove changes the storage that At points into.
        const CellPoint c = *skin.path->At(i);
        if (PathCellUsable(c)) {
            ++i;
        } else {
            skin.path->Remove(c);
            // Positions may have shifted, so the check starts over from the first point.
            i = 0;
        }
    }
}

// ---- creation and reading ----

VolumeSkin* CreateSkin(std::int8_t slot, std::uint32_t baseAnimation, std::uint8_t key, std::uint32_t flags) {
    VolumeSkin* skin = nullptr;
    if ((flags & kSkinVariant) != 0) {
        skin = new (std::nothrow) VariantSkin();
    } else if ((flags & kSkinEmitter) != 0) {
        skin = new (std::nothrow) EmitterSkin();
    } else if ((flags & kSkinPath) != 0) {
        skin = new (std::nothrow) PathSkin();
    } else {
        skin = new (std::nothrow) VolumeSkin();
    }
    if (skin == nullptr) {
        return nullptr;
    }
    skin->slot = slot;
    skin->baseAnimation = baseAnimation;
    skin->key = key;
    // Replaces the flags the constructor set and applies visibility at the same time.
    VolumeSkinSetFlags(*skin, flags);
    return skin;
}

VolumeSkin* CreateSkinById(std::uint16_t typeId) {
    switch (typeId) {
    case kTypeVolumeSkin:
    // A plain skin's id also makes an EmitterSkin, so the object then reports the emitter type id.
    case kTypeEmitterSkin:
        return new (std::nothrow) EmitterSkin();
    case kTypePathSkin:
        return new (std::nothrow) PathSkin();
    case kTypeVariantSkin:
        return new (std::nothrow) VariantSkin();
    default:
        return nullptr;
    }
}

void DeleteSkinRef(VolumeSkin*& skin) {
    delete skin;
    skin = nullptr;
}

// Records from before type ids are taken as plain skins. An unknown id returns null with the rest
// of the record unread, so the stream is not at the next record. The caller owns the result.
VolumeSkin* ReadSkinRecord(ByteStream& stream, std::uint8_t version) {
    std::uint16_t typeId = kTypeVolumeSkin;
    if (version >= kStreamVersionTypeId) {
        typeId = ByteStreamReadU16(stream);
        if (ByteStreamFailed(stream)) {
            return nullptr;
        }
    }
    VolumeSkin* skin = CreateSkinById(typeId);
    if (skin != nullptr && skin->Read(stream, version) == 0) {
        // Also nulls the pointer, which makes the return below report the failure.
        DeleteSkinRef(skin);
    }
    return skin;
}

// ---- skin fields ----

void VolumeSkinSetFlags(VolumeSkin& skin, std::uint32_t flags) {
    skin.skinFlags = flags;
    skin.SetHidden((flags & kSkinVisible) == 0 ? 1 : 0, 0);
}

// Looked up by the base animation, not the running one, so the table values stay the same while
// the skin animates.
const ImageInfoRecord* VolumeSkinRecord(const VolumeSkin& skin) {
    return ImageInfoFindRecord(skin.baseAnimation, kImageTableSkins);
}

// Without a table record the skin is left unchanged and 0 is returned. The visible bit is added
// whatever the table says.
std::uint16_t VolumeSkinInitFromTable(VolumeSkin& skin) {
    const ImageInfoRecord* record = VolumeSkinRecord(skin);
    if (record == nullptr) {
        return 0;
    }
    VolumeSkinSetFlags(skin, ImageInfoSkinFlags(record) | kSkinVisible);
    return 1;
}

// Cell, slot and key form the sort key of the skin lists, so changing one while the skin is listed
// calls for sorting that list again.
void VolumeSkinSetKey(VolumeSkin& skin, std::uint8_t key) {
    skin.key = key;
}

void VolumeSkinSetCell(VolumeSkin& skin, const CellPoint& cell) {
    skin.cell = cell;
    // Passing the current value keeps the state and recomputes the position from the new cell.
    skin.SetPlaced(skin.placed);
}

void VolumeSkinReleaseImages(VolumeSkin& skin) {
    ImageElementReleaseImage(skin);
    ReleaseAnimSequence(skin.sequence);
}

// The reverse of VolumeSkinSetFlags. Write stores skinFlags, so a skin hidden during play needs
// this first for the change to be saved.
void VolumeSkinSyncVisible(VolumeSkin& skin) {
    skin.skinFlags = Hidden(skin) ? skin.skinFlags & ~kSkinVisible : skin.skinFlags | kSkinVisible;
}

std::uint8_t VolumeSkinOverlayLow(const VolumeSkin& skin) {
    return ImageInfoSkinOverlayLow(VolumeSkinRecord(skin));
}

std::uint8_t VolumeSkinOverlayHigh(const VolumeSkin& skin) {
    return ImageInfoSkinOverlayHigh(VolumeSkinRecord(skin));
}

std::uint8_t VolumeSkinOverlayValue(const VolumeSkin& skin) {
    return ImageInfoSkinOverlayValue(VolumeSkinRecord(skin));
}

std::uint8_t VolumeSkinPassByte(const VolumeSkin& skin) {
    return ImageInfoSkinPassByte(VolumeSkinRecord(skin));
}

// Keeps just the pointer: the masks must outlive their use, and later edits to them show in the
// next draw. Null turns both off.
void SkinSetDrawMasks(const SkinDrawMasks* masks) {
    gDrawMasks = masks;
}

// ---- the skin lists ----

SkinList::SkinList(std::uint16_t capacity, std::uint16_t growth) : SortedPtrList(capacity, growth) {
    // Removing a skin or destroying the list leaves the skin itself alive.
    notOwner = 1;
}

// Must agree with Same, so that neither of two keys precedes the other just when they are equal.
// In one cell, slot 0 with key 9 comes before slot 1 with key 2.
bool SkinList::Precedes(const SkinKey& a, const SkinKey& b) const {
    if (!(a.cell == b.cell)) {
        return CellPointPrecedes(a.cell, b.cell);
    }
    if (a.slot != b.slot) {
        return a.slot < b.slot;
    }
    return a.key < b.key;
}

bool SkinList::Same(const SkinKey& a, const SkinKey& b) const {
    return a.cell == b.cell && a.slot == b.slot && a.key == b.key;
}
